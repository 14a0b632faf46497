/*
 * Checks the glyphs that GLDataContainer draws for each feature kind by counting and matching the
 * segments, points and bitmaps GL produces, not the pixels. record() switches GL to feedback mode,
 * runs the drawing callback, and parses the feedback buffer into a Recording. near, hasLine and
 * arcSegments then match that recording against expected geometry within kTolerance. The fixture
 * makes the offscreen context before the container and calls initGL in SetUp; drawOne adds one
 * feature and records drawFeature over the whole feature list. Parameterised suites cover the
 * glyphs made only of lines and the point tags.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/render/gl_api.h"
#include "app/render/gl_data_container.h"
#include "app/unit_system.h"
#include "feature/feat_corner.h"
#include "feature/feat_cylinder.h"
#include "feature/feat_edge.h"
#include "feature/feat_fixture_edge.h"
#include "feature/feat_gap_flush.h"
#include "feature/feat_hex_hole.h"
#include "feature/feat_hole.h"
#include "feature/feat_line_range.h"
#include "feature/feat_min_range.h"
#include "feature/feat_patch.h"
#include "feature/feat_round_slot.h"
#include "feature/feat_s_type_corner.h"
#include "feature/feat_sphere.h"
#include "feature/feat_square_slot.h"
#include "feature/feat_vertex_corner.h"
#include "tests/app/render/offscreen_context.h"

// Glyphs are recorded in GL feedback mode with a projection that maps scene coordinates back exactly
// (up to float precision), so each glyph's segments can be compared with what its record describes.

namespace {

using namespace ZELM;
using Feature = _FeatCommon<double>;

// Every expected coordinate must lie inside this cube; anything outside is clipped and never
// reaches the feedback buffer.
constexpr double kHalf = 50000.0; // the recorded cube: [-kHalf, kHalf] on every axis
constexpr double kTolerance = 0.05;

// One feedback line; its colour is taken from the first vertex only.
struct Segment {
    MathVector from;
    MathVector to;
    std::array<float, 3> colour;
};

// Bitmaps hold the raster position of each glBitmap call, so text shows up as one entry per drawn
// character.
struct Recording {
    std::vector<Segment> lines;
    std::vector<MathVector> points;
    std::vector<MathVector> bitmaps;
};

// For example, window x 1.5 gives (1.5 - 1) * 50000 = 25000, and window z 0.5 gives scene z 0.
MathVector sceneOf(const GLfloat* v) {
    // Viewport (0, 0, 2, 2) and glOrtho(-h, h, -h, h, -h, h): window x = X/h + 1, window z = (1 - Z/h) / 2.
    return {(v[0] - 1.0) * kHalf, (v[1] - 1.0) * kHalf, (1.0 - 2.0 * v[2]) * kHalf};
}

Recording record(const std::function<void()>& drawing) {
    glViewport(0, 0, 2, 2);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-kHalf, kHalf, -kHalf, kHalf, -kHalf, kHalf);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Each line takes 15 floats (a token and two 7-float vertices), so about 13300 lines fit. On
    // overflow glRenderMode returns a negative count, the loop never runs and the recording is
    // empty.
    std::vector<GLfloat> buffer(200000);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    // GL requires the feedback buffer to be set before feedback mode is entered.
    glRenderMode(GL_FEEDBACK);
    drawing();
    // Leaving feedback mode returns the number of floats that were written.
    const GLint used = glRenderMode(GL_RENDER);
    Recording r;
    // GL_3D_COLOR in RGBA mode gives three coordinates and four colour components per vertex.
    constexpr int vertexSize = 7; // x, y, z, r, g, b, a
    for (GLint i = 0; i < used;) {
        const auto token = static_cast<GLint>(buffer[i++]);
        const GLfloat* v = &buffer[i];
        switch (token) {
        case GL_LINE_TOKEN:
        // A reset token starts a new line strip but has the same layout as a plain line token.
        case GL_LINE_RESET_TOKEN:
            r.lines.push_back({sceneOf(v), sceneOf(v + vertexSize), {v[3], v[4], v[5]}});
            i += 2 * vertexSize;
            break;
        case GL_POINT_TOKEN:
            r.points.push_back(sceneOf(v));
            i += vertexSize;
            break;
        // Written once per glBitmap call, holding the current raster position.
        case GL_BITMAP_TOKEN:
            r.bitmaps.push_back(sceneOf(v));
            i += vertexSize;
            break;
        // The size of other tokens, such as polygons, is not handled here, so parsing cannot go on
        // past them.
        default:
            ADD_FAILURE() << "unexpected feedback token " << token;
            return r;
        }
    }
    return r;
}

bool near(const MathVector& a, const MathVector& b) {
    return (a - b).length() < kTolerance;
}

// Matches the segment in either direction.
bool hasLine(const Recording& r, const MathVector& a, const MathVector& b) {
    for (const Segment& s : r.lines) {
        if ((near(s.from, a) && near(s.to, b)) || (near(s.from, b) && near(s.to, a))) {
            return true;
        }
    }
    return false;
}

// Line segments of the arcs: those whose both ends lie at `radius` from `centre` in the plane through it
// normal to `normal`.
int arcSegments(const Recording& r, const MathVector& centre, const MathVector& normal, double radius) {
    // Any chord with both ends on the circle counts, not only short arc pieces. The normal is
    // expected to be of unit length for the plane test.
    int count = 0;
    for (const Segment& s : r.lines) {
        bool on = true;
        for (const MathVector& p : {s.from, s.to}) {
            on = on && std::abs((p - centre).length() - radius) < kTolerance &&
                 std::abs((p - centre).dot(normal)) < kTolerance;
        }
        // A bool adds 0 or 1.
        count += on;
    }
    return count;
}

class GLFeatureDrawing : public ::testing::Test {
protected:
    // The context member already exists by now, so initGL runs with a current GL context.
    void SetUp() override { gl.initGL(); }

    // Adds to whatever the container already holds, so tests that call this more than once clear
    // the features first.
    Recording drawOne(std::unique_ptr<Feature> feature) {
        gl.addFeature(std::move(feature));
        return record([&] { gl.drawFeature(gl.getFeatures()); });
    }

    // Declared before gl, so it is constructed first and destroyed last, and GL stays current for
    // the container's whole life.
    OffscreenContext context{16, 16};
    GLDataContainer gl;
};

// Kept well inside the recorded cube, including after marker and radius offsets are added.
const _GeoPoint<double> P(1000, 2000, 3000);
const MathVector X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

// Both hole kinds are expected to give the same glyph.
TEST_F(GLFeatureDrawing, HoleIsACircleWithALabelledMarker) {
    for (bool hex : {false, true}) {
        // Without this the second pass would draw both holes.
        gl.clearFeatures();
        gl.markerLength = 2500.0;
        auto hole = hex ? std::make_unique<_FeatHexHole<double>>(P, Z, 4000.0)
                        : std::make_unique<_FeatHole<double>>(P, Z, 4000.0);
        const Recording r = drawOne(std::move(hole));
        ASSERT_EQ(r.points.size(), 1u);
        EXPECT_TRUE(near(r.points[0], P.getCoordinates()));
        EXPECT_EQ(arcSegments(r, P.getCoordinates(), Z, 4000.0), 32);
        EXPECT_TRUE(hasLine(r, P.getCoordinates(), P.getCoordinates() + 2500.0 * Z));
        // 32 circle segments plus the marker line.
        EXPECT_EQ(r.lines.size(), 33u);
        // The first character sits at the tip of the marker.
        ASSERT_EQ(r.bitmaps.size(), 4u); // "Hole"
        EXPECT_TRUE(near(r.bitmaps[0], P.getCoordinates() + 2500.0 * Z));
        EXPECT_EQ(r.lines[0].colour, (std::array<float, 3>{0, 1, 0}));
    }
}

// A normal opposite to +z must still give a circle in the plane normal to -x.
TEST_F(GLFeatureDrawing, HoleFacingAgainstItsReferenceIsStillACircle) {
    const MathVector minusX(-1, 0, 0);
    const Recording r = drawOne(std::make_unique<_FeatHole<double>>(P, minusX, 4000.0));
    EXPECT_EQ(arcSegments(r, P.getCoordinates(), minusX, 4000.0), 32);
}

TEST_F(GLFeatureDrawing, SphereIsThreeCirclesTheFirstRedAndThreeAxisLines) {
    auto sphere = std::make_unique<_FeatSphere<double>>();
    sphere->setLocation(P);
    sphere->setRadius(3000.0);
    const Recording r = drawOne(std::move(sphere));
    const MathVector c = P.getCoordinates();
    // A sphere has no marker line; 99 lines are three circles of 32 (96) plus three axis lines.
    EXPECT_EQ(r.points.size(), 3u);
    EXPECT_EQ(arcSegments(r, c, X, 3000.0), 32);
    EXPECT_EQ(arcSegments(r, c, Y, 3000.0), 32);
    EXPECT_EQ(arcSegments(r, c, Z, 3000.0), 32);
    EXPECT_EQ(r.lines[0].colour, (std::array<float, 3>{1, 0, 0}));
    // Index 40 falls in the second circle (indices 32 to 63), which is green while the first is
    // red.
    EXPECT_EQ(r.lines[40].colour, (std::array<float, 3>{0, 1, 0}));
    for (const MathVector& axis : {X, Y, Z}) {
        // The axis lines reach 2000 each way, shorter than the radius, so arcSegments does not
        // count them.
        EXPECT_TRUE(hasLine(r, c + 2000.0 * axis, c - 2000.0 * axis));
    }
    EXPECT_EQ(r.lines.size(), 99u);
}

TEST_F(GLFeatureDrawing, RoundSlotIsTwoHalfCirclesAndTwoSides) {
    // Length 20000, width 6000 and radius 3000 put the end centres at 20000 / 2 - 3000 = 7000
    // either side of P along X.
    const Recording r = drawOne(std::make_unique<_FeatRoundSlot<double>>(P, Z, X, 20000.0, 6000.0, 3000.0));
    const MathVector c1 = P.getCoordinates() + 7000.0 * X;
    const MathVector c2 = P.getCoordinates() - 7000.0 * X;
    EXPECT_EQ(arcSegments(r, c1, Z, 3000.0), 32);
    EXPECT_EQ(arcSegments(r, c2, Z, 3000.0), 32);
    for (const Segment& s : r.lines) {
        // The end arcs bulge outwards: the first towards +x of its centre, the second towards -x.
        if (arcSegments(Recording{{s}, {}, {}}, c1, Z, 3000.0)) {
            EXPECT_GT(s.from.x, c1.x - kTolerance);
        }
        if (arcSegments(Recording{{s}, {}, {}}, c2, Z, 3000.0)) {
            EXPECT_LT(s.from.x, c2.x + kTolerance);
        }
    }
    EXPECT_TRUE(hasLine(r, c1 + 3000.0 * Y, c2 + 3000.0 * Y));
    EXPECT_TRUE(hasLine(r, c1 - 3000.0 * Y, c2 - 3000.0 * Y));
}

TEST_F(GLFeatureDrawing, SquareSlotIsARectangle) {
    // Half-length 10000 and half-width 3000 give exactly the four sides.
    const Recording r = drawOne(std::make_unique<_FeatSquareSlot<double>>(P, Z, X, 20000.0, 6000.0));
    const MathVector p = P.getCoordinates();
    const MathVector a = p + 10000.0 * X, b = p - 10000.0 * X, w = 3000.0 * Y;
    EXPECT_EQ(r.lines.size(), 4u);
    EXPECT_TRUE(hasLine(r, a + w, a - w));
    EXPECT_TRUE(hasLine(r, a - w, b - w));
    EXPECT_TRUE(hasLine(r, b - w, b + w));
    EXPECT_TRUE(hasLine(r, b + w, a + w));
}

TEST_F(GLFeatureDrawing, CylinderIsACircleAboutItsAxisAndTheAxis) {
    const Recording r = drawOne(std::make_unique<_FeatCylinder<double>>(P, Y, 2500.0, 8000.0));
    const MathVector p = P.getCoordinates();
    EXPECT_EQ(arcSegments(r, p, Y, 2500.0), 32);
    EXPECT_TRUE(hasLine(r, p, p + 10000.0 * Y));
}

TEST_F(GLFeatureDrawing, GapFlushMarksBothSidesOfTheGap) {
    // A gap of 800 puts its sides at 400 either side of P along X. Each side gets a 10000-long
    // tick along Z × X = +y, and a 5000-long line runs along Z.
    const Recording r = drawOne(std::make_unique<_FeatGapFlush<double>>(P, Z, X, 800.0, 100.0));
    const MathVector p = P.getCoordinates();
    const MathVector b = p + 400.0 * X, c = p - 400.0 * X;
    const MathVector e = 5000.0 * Z.cross(X); // +y
    EXPECT_EQ(r.lines.size(), 4u);
    EXPECT_TRUE(hasLine(r, p, p + 5000.0 * Z));
    EXPECT_TRUE(hasLine(r, b, c));
    EXPECT_TRUE(hasLine(r, b + e, b - e));
    EXPECT_TRUE(hasLine(r, c + e, c - e));
}

// make builds a fresh feature for each run. lines lists segments without regard to direction, and
// the count must match exactly.
struct LineGlyphCase {
    const char* name;
    std::function<std::unique_ptr<Feature>()> make;
    std::vector<std::pair<MathVector, MathVector>> lines;
};

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const LineGlyphCase& c, std::ostream* os) {
    *os << c.name;
}

class GLLineGlyphs : public GLFeatureDrawing, public ::testing::WithParamInterface<LineGlyphCase> {};

TEST_P(GLLineGlyphs, SegmentsOfTheGlyph) {
    const Recording r = drawOne(GetParam().make());
    EXPECT_EQ(r.lines.size(), GetParam().lines.size());
    for (const auto& [a, b] : GetParam().lines) {
        EXPECT_TRUE(hasLine(r, a, b))
            << a.x << " " << a.y << " " << a.z << " to " << b.x << " " << b.y << " " << b.z;
    }
}

// Dynamic initialisation in one translation unit follows definition order, so P is ready here;
// this must stay below P.
const MathVector p0 = P.getCoordinates();

// Each glyph has a 5000-long line from p0 along its orientation, and some add a second line. The
// name generator turns each case name into the test name, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Glyphs, GLLineGlyphs,
    ::testing::Values(LineGlyphCase{"Corner",
                                    [] { return std::make_unique<_FeatCorner<double>>(P, Z, X); },
                                    {{p0, p0 + 5000.0 * Z}, {p0 + 2500.0 * X, p0 - 2500.0 * X}}},
                      LineGlyphCase{"STypeCorner",
                                    [] {
                                        // These kinds are set through setters rather than a
                                        // constructor.
                                        auto c = std::make_unique<_FeatSTypeCorner<double>>();
                                        c->setLocation(P);
                                        c->setOrientation(Z);
                                        c->setDirection(Y);
                                        return c;
                                    },
                                    {{p0, p0 + 5000.0 * Z}, {p0 + 2500.0 * Y, p0 - 2500.0 * Y}}},
                      LineGlyphCase{"Edge",
                                    [] { return std::make_unique<_FeatEdge<double>>(P, Z, X); },
                                    {{p0, p0 + 5000.0 * Z}, {p0, p0 + 5000.0 * X}}},
                      LineGlyphCase{"FixtureEdge",
                                    [] {
                                        auto e = std::make_unique<_FeatFixtureEdge<double>>();
                                        e->setLocation(P);
                                        e->setOrientation(Z);
                                        e->setDirection(Y);
                                        return e;
                                    },
                                    {{p0, p0 + 5000.0 * Z}, {p0, p0 + 5000.0 * Y}}},
                      LineGlyphCase{"MinRange",
                                    [] { return std::make_unique<_FeatMinRange<double>>(P, Y); },
                                    {{p0, p0 + 5000.0 * Y}}},
                      LineGlyphCase{"LineRange",
                                    [] {
                                        return std::make_unique<_FeatLineRange<double>>(
                                            P, _GeoLine<double>(_GeoPoint<double>(0, 0, 0),
                                                                MathVector(0, 0, 1)));
                                    },
                                    {{p0, p0 + 5000.0 * Z}, {MathVector(0, 0, 0), MathVector(0, 0, 5000)}}},
                      LineGlyphCase{"Patch",
                                    [] { return std::make_unique<_FeatPatch<double>>(P, X); },
                                    {{p0, p0 + 5000.0 * X}}},
                      LineGlyphCase{"VertexCorner",
                                    [] { return std::make_unique<_FeatVertexCorner<double>>(P, Y); },
                                    {{p0, p0 + 5000.0 * Y}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GLFeatureDrawing, LineRangeDrawsItsLineInMagenta) {
    const Recording r = drawOne(std::make_unique<_FeatLineRange<double>>(
        P, _GeoLine<double>(_GeoPoint<double>(0, 0, 0), MathVector(0, 0, 1))));
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].colour, (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(r.lines[1].colour, (std::array<float, 3>{1, 0, 1}));
}

// A direction along the orientation leaves no side vector: the glyph collapses but still draws.
TEST_F(GLFeatureDrawing, DirectionAlongTheOrientationStillDraws) {
    // Direction equals orientation for all three kinds.
    gl.addFeature(std::make_unique<_FeatRoundSlot<double>>(P, Z, Z, 20000.0, 6000.0, 3000.0));
    gl.addFeature(std::make_unique<_FeatSquareSlot<double>>(P, Z, Z, 20000.0, 6000.0));
    gl.addFeature(std::make_unique<_FeatGapFlush<double>>(P, Z, Z, 800.0, 100.0));
    Recording r;
    // Assigned inside the lambda so that the throw check wraps the whole recording.
    ASSERT_NO_THROW(r = record([&] { gl.drawFeature(gl.getFeatures()); }));
    EXPECT_GT(r.lines.size(), 10u);
    for (const Segment& s : r.lines) {
        // NaN or infinite coordinates from a zero side vector would fail here.
        EXPECT_TRUE(std::isfinite(s.from.x) && std::isfinite(s.to.z));
    }
}

// Places a small sphere on the x axis, so its link end is easy to predict.
std::unique_ptr<Feature> sphereAt(double x) {
    auto sphere = std::make_unique<_FeatSphere<double>>();
    sphere->setLocation(_GeoPoint<double>(x, 0, 0));
    sphere->setRadius(100.0);
    return sphere;
}

TEST_F(GLFeatureDrawing, LinksJoinConsecutivePairs) {
    const struct {
        int count;
        std::size_t links;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}};
    for (const auto& c : cases) {
        gl.clearFeatures();
        for (int i = 0; i < c.count; ++i) {
            gl.addFeature(sphereAt(1000.0 * (i + 1)));
        }
        const Recording r = record([&] { gl.drawFeatureLinks(); });
        EXPECT_EQ(r.lines.size(), c.links) << c.count;
    }
    // Relies on the last case, with four spheres at 1000 to 4000, still being loaded.
    const Recording r = record([&] { gl.drawFeatureLinks(); });
    EXPECT_TRUE(hasLine(r, MathVector(1000, 0, 0), MathVector(2000, 0, 0)));
    EXPECT_TRUE(hasLine(r, MathVector(3000, 0, 0), MathVector(4000, 0, 0)));
}

TEST_F(GLFeatureDrawing, LinksUseTheOriginForKindsWithoutACentre) {
    // Pairs are (vertex corner, corner) and (hole, sphere). In the first pair one end maps to the
    // origin. The hole links from its location and the sphere from its centre.
    gl.addFeature(std::make_unique<_FeatVertexCorner<double>>(P, Z));
    gl.addFeature(std::make_unique<_FeatCorner<double>>(P, Z, X));
    gl.addFeature(std::make_unique<_FeatHole<double>>(P, Z, 100.0));
    gl.addFeature(sphereAt(500.0));
    const Recording r = record([&] { gl.drawFeatureLinks(); });
    EXPECT_TRUE(hasLine(r, P.getCoordinates(), MathVector(0, 0, 0)));
    EXPECT_TRUE(hasLine(r, P.getCoordinates(), MathVector(500, 0, 0)));
}

struct TagCase {
    const char* name;
    MathVector point;
    int unit;
    MathVector lineEnd;
    // Expected number of bitmaps, one per character of the coordinate text.
    std::size_t characters;
};

void PrintTo(const TagCase& c, std::ostream* os) {
    *os << c.name;
}

class GLPointTags : public GLFeatureDrawing, public ::testing::WithParamInterface<TagCase> {
protected:
    // UnitSystem is a singleton, so a unit set by one case would otherwise leak into later tests.
    void TearDown() override {
        UnitSystem::instance().setUnit(UnitSystem::Millimetre);
        UnitSystem::instance().updateLabel();
    }
};

// Scene centre at the origin, marker length 3000: the line runs away from the centre by the marker
// length, the text starts 1.1 marker lengths out, one bitmap per character of "x, y, z" in the unit.
TEST_P(GLPointTags, LineAwayFromTheCentreAndCoordinatesInTheDisplayUnit) {
    const TagCase& c = GetParam();
    UnitSystem::instance().setUnit(c.unit);
    UnitSystem::instance().updateLabel();
    gl.markerLength = 3000.0;
    // setPointTags takes a pointer, so this list must stay alive through the recording below.
    const GLDataContainer::PointTagList tags{MeasuredPoint(_GeoPoint<double>(c.point), MathVector(0, 0, 1))};
    gl.setPointTags(&tags);
    const Recording r = record([&] { gl.drawPointTags(); });
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_TRUE(hasLine(r, c.point, c.lineEnd));
    // Compares as an exact float, so the colour must come from 240 scaled by 1/255.
    EXPECT_EQ(r.lines[0].colour[0], 240.0f / 255.0f);
    ASSERT_EQ(r.bitmaps.size(), c.characters);
    // For FiveMillimetres this is 5000 + 1.1 * 3000 = 8300 on x.
    EXPECT_TRUE(near(r.bitmaps[0], c.point + 1.1 * (c.lineEnd - c.point)));
}

INSTANTIATE_TEST_SUITE_P(
    Tags, GLPointTags,
    ::testing::Values(TagCase{"FiveMillimetres", {5000, 0, 0}, UnitSystem::Millimetre, {8000, 0, 0}, 19},
                      TagCase{"InMicrons", {5000, 0, 0}, UnitSystem::Micrometre, {8000, 0, 0}, 22},
                      TagCase{"Negative", {0, -5000, 0}, UnitSystem::Millimetre, {0, -8000, 0}, 20},
                      TagCase{"AtTheCentre", {0, 0, 0}, UnitSystem::Millimetre, {0, 0, 3000}, 19}),
    [](const auto& info) { return std::string(info.param.name); });

// No tag list was ever set on this container.
TEST_F(GLFeatureDrawing, NoPointTagListDrawsNothing) {
    const Recording r = record([&] { gl.drawPointTags(); });
    EXPECT_TRUE(r.lines.empty());
    EXPECT_TRUE(r.bitmaps.empty());
}

// A record that counts its deletion, to see that the renderer owns what it is given.
int deletedSpheres = 0;
// Counts every destruction through the virtual destructor of the feature base.
struct CountedSphere : _FeatSphere<double> {
    ~CountedSphere() override { ++deletedSpheres; }
};

// Needs no GL context, since nothing is drawn.
TEST(GLFeatureOwnership, ClearFeaturesAndTheRendererDeleteTheRecords) {
    deletedSpheres = 0;
    {
        GLDataContainer gl;
        gl.addFeature(std::make_unique<CountedSphere>());
        gl.addFeature(std::make_unique<CountedSphere>());
        EXPECT_EQ(gl.getFeatures().size(), 2u);
        gl.clearFeatures();
        EXPECT_EQ(deletedSpheres, 2);
        EXPECT_TRUE(gl.getFeatures().empty());
        // This one is freed only by the container's destructor at the end of the scope.
        gl.addFeature(std::make_unique<CountedSphere>());
    }
    EXPECT_EQ(deletedSpheres, 3);
}

TEST_F(GLFeatureDrawing, EmptyListAndTemporaryPointsDrawNothing) {
    // No features are added, and a temporary point is drawn by neither call.
    gl.addTemporaryPoint(MathVector(1, 2, 3), 3, rgbColor(255, 0, 0));
    const Recording r = record([&] {
        gl.drawFeature(gl.getFeatures());
        gl.drawFeatureLinks();
    });
    EXPECT_TRUE(r.lines.empty());
    EXPECT_TRUE(r.points.empty());
}

} // namespace
