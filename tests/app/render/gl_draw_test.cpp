#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/render/gl_api.h"
#include "app/render/gl_data_container.h"
#include "feature/feat_sphere.h"
#include "tests/app/render/offscreen_context.h"
#include "tests/app/render/render_scans.h"

// The renderer draws a known scene into an OSMesa buffer; pixels are read back where the projection of
// the frame puts the scene's points.

namespace {

using ZELM::MathVector;
using Rgb = std::array<int, 3>;

constexpr int kSize = 200;
const Rgb kBackground{0, 0, 100};
const Rgb kSetOne{127, 193, 53};
const Rgb kSetTwo{254, 130, 106};
const Rgb kRed{255, 0, 0};
const Rgb kGreen{0, 255, 0};
const Rgb kTag{240, 0, 120};

// The scene: x and y span 20000, z 6000, so the scene size is 15000 and the centre (0, 0, 3000).
const MathVector A(-10000, -10000, 0); // first vertex: drawn red
const MathVector B(10000, 10000, 0);
const MathVector C(-10000, 10000, 0);
const MathVector D(5000, -5000, 6000); // second set
const MathVector kCentre(0, 0, 3000);
constexpr double kSceneSize = 15000.0;

struct WindowPoint {
    double x;
    double y;
};

// Where the frame's projection puts a point seen from +z with y up (zoom z): orthographic volume of half
// height d = size x zoom; perspective frustum of half height d k at the near plane max(0.2 d, 1000), the
// eye 1.2 d from the centre.
WindowPoint project(const MathVector& p, bool perspective, double zoom = 1.0) {
    const double d = kSceneSize * zoom;
    const double r = 1.2 * d;
    const MathVector e = p - kCentre;
    double scale = 1.0 / d;
    if (perspective) {
        const double nearPlane = std::max(r - d, 1000.0);
        scale = nearPlane / (r - e.z) / (d * 0.16666666666666663);
    }
    return {(e.x * scale + 1.0) * kSize / 2.0, (e.y * scale + 1.0) * kSize / 2.0};
}

class GLDrawTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        sets.add(makeScanSet({{{A, B, C}}}));
        sets.add(makeScanSet({{{D}}}));
        gl.initGL();
        gl.resize(kSize, kSize);
        gl.shading = false; // colours exactly as in the arrays
        gl.pointSize = 5;
        gl.perspective = GetParam();
        gl.buildVertexArrays(sets.list(), true, false);
    }

    Rgb at(const WindowPoint& w) const {
        const auto p = context.pixel(static_cast<int>(w.x), static_cast<int>(w.y));
        return {p[0], p[1], p[2]};
    }

    // Lines that fall on a pixel boundary may land on either side of it.
    bool near(const WindowPoint& w, const Rgb& colour) const {
        return countColour(colour, int(w.x) - 1, int(w.y) - 1, int(w.x) + 2, int(w.y) + 2) > 0;
    }

    int countColour(const Rgb& colour, int x0, int y0, int x1, int y1) const {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                count += at({double(x), double(y)}) == colour;
            }
        }
        return count;
    }

    OffscreenContext context{kSize, kSize};
    ScanSetListHolder sets;
    GLDataContainer gl;
};

TEST_P(GLDrawTest, PointsAppearInTheirColoursWhereTheProjectionPutsThem) {
    gl.draw(1.0);
    const bool perspective = GetParam();
    EXPECT_EQ(at(project(A, perspective)), kRed);
    EXPECT_EQ(at(project(B, perspective)), kSetOne);
    EXPECT_EQ(at(project(C, perspective)), kSetOne);
    EXPECT_EQ(at(project(D, perspective)), kSetTwo);
    EXPECT_EQ(at({199, 199}), kBackground);
    EXPECT_EQ(at({100, 100}), kBackground);
}

TEST_P(GLDrawTest, SphereGlyphAndPointTagWithItsLabel) {
    auto sphere = std::make_unique<ZELM::_FeatSphere<double>>();
    sphere->setLocation(ZELM::_GeoPoint<double>(kCentre));
    sphere->setRadius(6000.0);
    gl.addFeature(std::move(sphere));
    const GLDataContainer::PointTagList tags{
        MeasuredPoint(ZELM::_GeoPoint<double>(-8000, 0, 3000), MathVector())};
    gl.setPointTags(&tags);
    gl.draw(1.0);
    const bool perspective = GetParam();

    // The circle about z starts on +y (its reference) and runs through -x: its vertex at 45 degrees.
    const double h = 6000.0 * std::sqrt(0.5);
    EXPECT_EQ(at(project(kCentre + MathVector(-h, h, 0), perspective)), kGreen);
    // The circle about x is red; seen from +z it is a line along y through the centre.
    EXPECT_TRUE(near(project(kCentre + MathVector(0, -3000, 0), perspective), kRed));

    // Tag line: from the tag away from the centre, marker length 1500 (a tenth of the scene size).
    ASSERT_DOUBLE_EQ(gl.markerLength, 1500.0);
    EXPECT_TRUE(near(project(MathVector(-8750, 0, 3000), perspective), kTag));
    // Its label starts at 1.1 marker lengths from the tag.
    const WindowPoint label = project(MathVector(-8000 - 1650, 0, 3000), perspective);
    EXPECT_GT(countColour(kGreen, int(label.x), int(label.y) - 2, int(label.x) + 120, int(label.y) + 12), 20);
}

TEST_P(GLDrawTest, PickingADrawnPointFromItsPixel) {
    gl.draw(1.0);
    const bool perspective = GetParam();
    for (const MathVector& p : {A, B, C, D}) {
        const WindowPoint w = project(p, perspective);
        MathVector normal(9, 9, 9);
        const auto picked = gl.pickPoint(int(w.x), int(w.y), normal, false);
        ASSERT_TRUE(picked.has_value());
        EXPECT_EQ(*picked, p);
        EXPECT_NE(normal, MathVector(9, 9, 9));
    }
    EXPECT_EQ(gl.getSceneCentre(), kCentre);
    MathVector normal;
    const WindowPoint w = project(D, perspective);
    EXPECT_EQ(gl.pickPoint(int(w.x), int(w.y), normal, true), D);
    EXPECT_EQ(gl.getSceneCentre(), D);
}

TEST_P(GLDrawTest, ZoomTwoShowsTwiceTheRegion) {
    gl.zoom(2.0);
    EXPECT_EQ(gl.getZoom(), 2.0);
    gl.draw(1.0);
    const bool perspective = GetParam();
    EXPECT_EQ(at(project(B, perspective, 2.0)), kSetOne);
    EXPECT_EQ(at(project(D, perspective, 2.0)), kSetTwo);
}

TEST_P(GLDrawTest, EmptySceneShowsOnlyTheBackground) {
    GLDataContainer empty;
    empty.initGL();
    empty.resize(kSize, kSize);
    empty.draw(1.0);
    EXPECT_EQ(countColour(kBackground, 0, 0, kSize, kSize), kSize * kSize);
}

INSTANTIATE_TEST_SUITE_P(Projection, GLDrawTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Perspective" : "Orthographic"; });

class GLFrameTest : public ::testing::Test {
protected:
    OffscreenContext context{kSize, kSize};
    GLDataContainer gl;
};

TEST_F(GLFrameTest, DrawEndsWithTheOwnersSwap) {
    int swaps = 0;
    gl.initGL();
    gl.setSwapCallback([&] { ++swaps; });
    gl.draw(1.0);
    gl.draw(1.0);
    EXPECT_EQ(swaps, 2);
}

TEST_F(GLFrameTest, PresetAnglesZeroPutTheEyeOnPlusZWithYUp) {
    ScanSetListHolder sets;
    sets.add(makeScanSet({{{A, B}}}));
    gl.initGL();
    gl.buildVertexArrays(sets.list(), true, false);
    gl.getBallController()->key(38);
    gl.setViewAngles(0, 0);
    gl.draw(1.0);
    EXPECT_EQ(gl.getViewDirection(), MathVector(0, 0, 1));
    EXPECT_EQ(gl.getUpVector(), MathVector(0, 1, 0));
    EXPECT_GT(gl.getEye().z, gl.getSceneCentre().z);
    gl.setViewAngles(90, 0);
    gl.draw(1.0);
    EXPECT_NEAR(gl.getViewDirection().y, -1.0, 1e-6);
}

TEST_F(GLFrameTest, FontListsLiveFromInitToRelease) {
    gl.initGL();
    EXPECT_TRUE(glIsList(1000 + 'A'));
    EXPECT_TRUE(glIsList(1255));
    gl.releaseGL();
    EXPECT_FALSE(glIsList(1000 + 'A'));
}

TEST_F(GLFrameTest, TextIsDrawnFromTheRasterPositionRightwards) {
    gl.initGL();
    glViewport(0, 0, kSize, kSize);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    gl.drawText("Hole", MathVector(0, 0, 0), rgbColor(255, 0, 0));
    int left = 0, right = 0;
    for (int y = 95; y < 115; ++y) {
        for (int x = 60; x < 140; ++x) {
            const auto p = context.pixel(x, y);
            if (p[0] == 255 && p[1] == 0) {
                (x < 100 ? left : right) += 1;
            }
        }
    }
    EXPECT_EQ(left, 0);
    EXPECT_GT(right, 30);
}

TEST_F(GLFrameTest, PickingAmongEquallyNearVerticesTakesTheLast) {
    // An arc whose fifth point is repeated by a second set; the repeat carries the normal of the arc's
    // ninth point, so the two copies differ in their normals.
    LinePoints arc;
    for (int i = 0; i < 12; ++i) {
        const double a = -0.6 + 0.1 * i;
        arc.push_back({10000.0 * std::sin(a), 0.0, 10000.0 * std::cos(a)});
    }
    ScanSetListHolder sets;
    sets.add(makeScanSet({{arc}}));
    sets.add(makeScanSet({{{arc[4]}}}));
    gl.initGL();
    gl.resize(kSize, kSize);
    gl.buildVertexArrays(sets.list(), true, false);
    gl.draw(1.0);
    const auto& normals = gl.getNormals();
    const MathVector first(normals[12], normals[13], normals[14]);
    const MathVector last(normals[36], normals[37], normals[38]);
    ASSERT_NE(first, last);

    GLdouble model[16], projection[16], wx, wy, wz;
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    gluProject(arc[4].x, arc[4].y, arc[4].z, model, projection, viewport, &wx, &wy, &wz);
    MathVector normal;
    EXPECT_EQ(gl.pickPoint(int(wx), int(wy), normal, false), arc[4]);
    EXPECT_EQ(normal, last);
}

struct TokenCount {
    int points = 0;
    int lines = 0;
};

// Counts what a frame hands to the rasteriser, in feedback mode.
TokenCount countFrameTokens(GLDataContainer& gl) {
    std::vector<GLfloat> buffer(100000);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    gl.draw(1.0);
    const GLint used = glRenderMode(GL_RENDER);
    TokenCount count;
    for (GLint i = 0; i < used;) {
        switch (static_cast<GLint>(buffer[i++])) {
        case GL_POINT_TOKEN:
            ++count.points;
            i += 3;
            break;
        case GL_LINE_TOKEN:
        case GL_LINE_RESET_TOKEN:
            ++count.lines;
            i += 6;
            break;
        default: // bitmaps of the axis labels
            i += 3;
            break;
        }
    }
    return count;
}

// 25 points in a row: the axis triad adds three lines, the first vertex one red point.
TEST_F(GLFrameTest, PointsFastRenderingAndEveryTenthPointWhileInteracting) {
    LinePoints row;
    for (int i = 0; i < 25; ++i) {
        row.push_back({i * 100.0, 0.0, 0.0});
    }
    ScanSetListHolder sets;
    sets.add(makeScanSet({{row}}));
    gl.initGL();
    gl.resize(kSize, kSize);
    gl.buildVertexArrays(sets.list(), true, false);
    const struct {
        bool fast;
        bool interacting;
        int points;
        int lines;
    } cases[] = {
        {false, false, 26, 3}, {false, true, 26, 3}, {true, false, 1, 3 + 24}, {true, true, 1, 3 + 2}};
    for (const auto& c : cases) {
        gl.fastRendering = c.fast;
        gl.interacting = c.interacting;
        const TokenCount count = countFrameTokens(gl);
        EXPECT_EQ(count.points, c.points) << c.fast << c.interacting;
        EXPECT_EQ(count.lines, c.lines) << c.fast << c.interacting;
    }
}

TEST_F(GLFrameTest, PickingWithoutPointsGivesTheOrigin) {
    gl.initGL();
    MathVector normal(1, 2, 3);
    EXPECT_EQ(gl.pickPoint(10, 10, normal, true), MathVector(0, 0, 0));
    EXPECT_EQ(normal, MathVector(1, 2, 3));
}

TEST_F(GLFrameTest, PickingPicksNothingThroughADegenerateView) {
    ScanSetListHolder sets;
    sets.add(makeScanSet({{{A, B}}}));
    gl.initGL();
    gl.resize(kSize, kSize);
    gl.buildVertexArrays(sets.list(), true, false);
    gl.draw(1.0);
    MathVector normal(1, 2, 3);

    // Depth squeezed so far that near and far unproject to one point: no line of sight.
    const GLdouble squeezed[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1e20, 0, 0, 0, 0, 1};
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(squeezed);
    EXPECT_FALSE(gl.pickPoint(100, 100, normal, true).has_value());

    // A singular view cannot be unprojected at all.
    const GLdouble singular[16] = {};
    glLoadMatrixd(singular);
    EXPECT_FALSE(gl.pickPoint(100, 100, normal, true).has_value());
    EXPECT_EQ(normal, MathVector(1, 2, 3));
    EXPECT_EQ(gl.getSceneCentre(), (A + B) * 0.5);
}

} // namespace
