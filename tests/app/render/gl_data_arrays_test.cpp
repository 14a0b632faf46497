#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "app/render/gl_data_container.h"
#include "core/scan_frame.h"
#include "core/scan_line.h"
#include "core/scan_surface.h"
#include "platform/zelmscan/scan_point_ext_data.h"
#include "tests/app/render/render_scans.h"
#include "tests/support/synthetic_scan.h"

// Array building needs no GL context: none is created in this file.

namespace {

using ZELM::MathVector;
using Rgb = std::array<int, 3>;

Rgb colourAt(const GLDataContainer& gl, std::size_t i) {
    const auto& c = gl.getColours();
    return {c[3 * i], c[3 * i + 1], c[3 * i + 2]};
}

MathVector vectorAt(const std::vector<double>& a, std::size_t i) {
    return {a[3 * i], a[3 * i + 1], a[3 * i + 2]};
}

LinePoints straightLine(double y, double z, int n) {
    LinePoints line;
    for (int i = 0; i < n; ++i) {
        line.push_back({i * 100.0, y, z});
    }
    return line;
}

ZELM::_ScanPoint<double>* firstPoint(ZELM::_ScanSet<double>* set, int frame = 0) {
    return set->surfaces[0]->frames[frame]->getScanLine()->points[0];
}

void attachDeviation(ZELM::_ScanPoint<double>* point, double value) {
    point->ensureExtensionList(nullptr);
    auto* item = ZELM::ScanPointExtData<double>::create();
    item->setData(value);
    point->extensionList()->addItem(item);
}

TEST(GLDataArrays, ColoursPerScanSetInListOrder) {
    ScanSetListHolder sets;
    sets.add(makeScanSet({{straightLine(0, 0, 2)}}));
    sets.add(makeScanSet({{straightLine(100, 0, 1)}, {straightLine(200, 0, 1)}}));
    sets.add(makeScanSet({{straightLine(300, 0, 1)}}));
    GLDataContainer gl;
    gl.buildVertexArrays(sets.list(), true, false);
    ASSERT_EQ(gl.getPointCount(), 5u);
    EXPECT_EQ(colourAt(gl, 0), (Rgb{127, 193, 53}));
    EXPECT_EQ(colourAt(gl, 1), (Rgb{127, 193, 53}));
    EXPECT_EQ(colourAt(gl, 2), (Rgb{254, 130, 106}));
    EXPECT_EQ(colourAt(gl, 3), (Rgb{254, 130, 106}));
    EXPECT_EQ(colourAt(gl, 4), (Rgb{125, 67, 159}));
}

TEST(GLDataArrays, PointColourWhenAutomaticColouringIsOff) {
    ScanSetListHolder sets;
    attachDeviation(firstPoint(sets.add(makeScanSet({{straightLine(0, 0, 2)}}))), 2.0);
    GLDataContainer gl;
    gl.setZRange(1, 3);
    gl.automaticColoring = false;
    gl.buildVertexArrays(sets.list(), true, false);
    EXPECT_EQ(colourAt(gl, 0), (Rgb{120, 120, 110}));
    EXPECT_EQ(colourAt(gl, 1), (Rgb{120, 120, 110}));
    gl.setUniformColor(rgbColor(1, 2, 3));
    EXPECT_EQ(colourAt(gl, 0), (Rgb{1, 2, 3}));
    EXPECT_EQ(colourAt(gl, 1), (Rgb{1, 2, 3}));
}

TEST(GLDataArrays, ColoursPerHeight) {
    ScanSetListHolder sets;
    sets.add(makeScanSet({{{{0, 0, 0}, {100, 0, 500}, {200, 0, 1000}, {300, 0, 999.9}}}}));
    GLDataContainer gl;
    gl.colorMode = 1;
    gl.buildVertexArrays(sets.list(), true, false);
    EXPECT_EQ(colourAt(gl, 0), (Rgb{0, 0, 255}));
    EXPECT_EQ(colourAt(gl, 1), (Rgb{125, 0, 130}));
    EXPECT_EQ(colourAt(gl, 2), (Rgb{250, 0, 5}));
    EXPECT_EQ(colourAt(gl, 3), (Rgb{249, 0, 6}));
}

TEST(GLDataArrays, ColoursPerHeightOfAFlatScanStillGiveAColour) {
    ScanSetListHolder sets;
    sets.add(makeScanSet({{straightLine(0, 7, 3)}}));
    GLDataContainer gl;
    gl.colorMode = 1;
    gl.buildVertexArrays(sets.list(), true, false);
    EXPECT_EQ(colourAt(gl, 1), (Rgb{0, 0, 255}));
}

struct DeviationCase {
    const char* name;
    double value;
    Rgb colour;
};

void PrintTo(const DeviationCase& c, std::ostream* os) {
    *os << c.name;
}

class GLDeviationColours : public ::testing::TestWithParam<DeviationCase> {};

TEST_P(GLDeviationColours, RangeGivenInEitherOrder) {
    ScanSetListHolder sets;
    attachDeviation(firstPoint(sets.add(makeScanSet({{straightLine(0, 0, 1)}}))), GetParam().value);
    GLDataContainer gl;
    gl.colorMode = 1; // deviation colouring comes first
    gl.setZRange(3, 1);
    EXPECT_EQ(gl.getDeviationMinimum(), 1.0);
    EXPECT_EQ(gl.getDeviationMaximum(), 3.0);
    gl.buildVertexArrays(sets.list(), true, false);
    EXPECT_EQ(colourAt(gl, 0), GetParam().colour);
}

INSTANTIATE_TEST_SUITE_P(Deviation, GLDeviationColours,
                         ::testing::Values(DeviationCase{"Minimum", 1.0, {255, 0, 0}},
                                           DeviationCase{"Quarter", 1.5, {127, 127, 0}},
                                           DeviationCase{"Middle", 2.0, {0, 255, 0}},
                                           DeviationCase{"ThreeQuarters", 2.5, {0, 127, 127}},
                                           DeviationCase{"Maximum", 3.0, {0, 0, 255}},
                                           DeviationCase{"BelowTheRange", -100.0, {255, 0, 0}},
                                           DeviationCase{"AboveTheRange", 100.0, {0, 0, 255}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GLDataArrays, DeviationColouringFallsThroughWithoutTheItem) {
    ScanSetListHolder sets;
    auto* set = sets.add(makeScanSet({{straightLine(0, 0, 3)}}));
    auto& points = set->surfaces[0]->frames[0]->getScanLine()->points;
    points[0]->ensureExtensionList(nullptr); // a list without the deviation item
    attachDeviation(points[2], 2.0);
    GLDataContainer gl;
    gl.setZRange(1, 3);
    gl.buildVertexArrays(sets.list(), true, false);
    EXPECT_EQ(colourAt(gl, 0), (Rgb{127, 193, 53}));
    EXPECT_EQ(colourAt(gl, 1), (Rgb{127, 193, 53}));
    EXPECT_EQ(colourAt(gl, 2), (Rgb{0, 255, 0}));
    // An empty range switches the deviation colouring off.
    gl.setZRange(2, 2);
    gl.buildVertexArrays(sets.list(), true, true);
    EXPECT_EQ(colourAt(gl, 2), (Rgb{127, 193, 53}));
}

TEST(GLDataArrays, ColourOnlyRebuildKeepsVerticesAndNormals) {
    ScanSetListHolder sets;
    auto* set = sets.add(makeScanSet({{straightLine(0, 0, 5), straightLine(200, 50, 5)}}));
    GLDataContainer gl;
    gl.buildVertexArrays(sets.list(), true, false);
    const std::vector<double> vertices = gl.getVertices();
    const std::vector<double> normals = gl.getNormals();
    const double sceneSize = gl.getSceneSize();

    firstPoint(set)->position().setCoordinates(-5000.0, 0.0, 0.0);
    gl.colorMode = 1;
    gl.buildVertexArrays(sets.list(), true, true);
    EXPECT_EQ(gl.getVertices(), vertices);
    EXPECT_EQ(gl.getNormals(), normals);
    EXPECT_EQ(gl.getSceneSize(), sceneSize);
    EXPECT_EQ(colourAt(gl, 0), (Rgb{0, 0, 255}));
    EXPECT_EQ(colourAt(gl, 9), (Rgb{250, 0, 5}));

    gl.buildVertexArrays(sets.list(), true, false);
    EXPECT_EQ(vectorAt(gl.getVertices(), 0), MathVector(-5000.0, 0.0, 0.0));
}

TEST(GLDataArrays, ColourOnlyRebuildOfAChangedListRebuildsEverything) {
    ScanSetListHolder sets;
    sets.add(makeScanSet({{straightLine(0, 0, 2)}}));
    GLDataContainer gl;
    gl.buildVertexArrays(sets.list(), true, false);
    sets.add(makeScanSet({{straightLine(100, 0, 3)}}));
    gl.buildVertexArrays(sets.list(), true, true);
    ASSERT_EQ(gl.getPointCount(), 5u);
    EXPECT_EQ(gl.getVertices().size(), 15u);
    EXPECT_EQ(gl.getColours().size(), 15u);
    EXPECT_EQ(vectorAt(gl.getVertices(), 4), MathVector(200.0, 100.0, 0.0));
    EXPECT_EQ(colourAt(gl, 4), (Rgb{254, 130, 106}));
}

TEST(GLDataArrays, ExtentSceneSizeCentreAndMarkerLength) {
    ScanSetListHolder sets;
    sets.add(makeScanSet({{{{-1000, 0, 10}, {3000, 200, 20}}, {{0, 6000, 30}}}}));
    GLDataContainer gl;
    gl.buildVertexArrays(sets.list(), false, false);
    EXPECT_EQ(gl.getSceneCentre(), MathVector(0, 0, 0));
    EXPECT_EQ(gl.getBoxMinimum(), MathVector(-1000, 0, 10));
    EXPECT_EQ(gl.getBoxMaximum(), MathVector(3000, 6000, 30));
    EXPECT_DOUBLE_EQ(gl.getSceneSize(), 0.75 * 6000.0);
    EXPECT_DOUBLE_EQ(gl.markerLength, 450.0);
    gl.buildVertexArrays(sets.list(), true, false);
    EXPECT_EQ(gl.getSceneCentre(), MathVector(1000, 3000, 20));
}

TEST(GLDataArrays, NoPointsGiveSceneSizeZero) {
    ScanSetListHolder sets;
    sets.add(makeScanSet({{LinePoints{}, LinePoints{}}}));
    GLDataContainer gl;
    gl.buildVertexArrays(sets.list(), true, false);
    EXPECT_EQ(gl.getPointCount(), 0u);
    EXPECT_EQ(gl.getSceneSize(), 0.0);
    EXPECT_EQ(gl.markerLength, 0.0);
    EXPECT_EQ(gl.getSceneCentre(), MathVector(0, 0, 0));
    EXPECT_TRUE(gl.getVertices().empty());
    gl.buildVertexArrays({}, true, false);
    EXPECT_EQ(gl.getSceneSize(), 0.0);
}

// A sphere cap seen from +z: every estimated normal should point away from the centre, to the eye.
TEST(GLDataArrays, NormalsOfASphereCapPointOutwards) {
    ZELM::testing_support::ScanOptions options;
    options.lineSpacing = 400.0;
    options.pointSpacing = 200.0;
    ScanSetListHolder sets;
    sets.add(ZELM::testing_support::scanSphereCap({12700.0, 50.0}, options));
    GLDataContainer gl;
    gl.buildVertexArrays(sets.list(), true, false);
    ASSERT_GT(gl.getPointCount(), 1000u);
    double worst = 0.0;
    for (std::size_t i = 0; i < gl.getPointCount(); ++i) {
        const MathVector v = vectorAt(gl.getVertices(), i);
        const MathVector n = vectorAt(gl.getNormals(), i);
        // The last three points of a line keep an earlier normal; skip the rim where that shows.
        if (std::hypot(v.x, v.y) > 8000.0) {
            continue;
        }
        worst = std::max(worst, n.angle(v));
    }
    EXPECT_LT(worst, 3.0 * M_PI / 180.0);
}

// Lines along x over a cylinder about the x axis of radius r: z = sqrt(r^2 - y^2).
LinePoints cylinderLine(double y, int n) {
    const double r = 10000.0;
    LinePoints line;
    for (int i = 0; i < n; ++i) {
        const double x = i * 100.0;
        line.push_back({x, y, std::sqrt(r * r - y * y) + 0.0 * x});
    }
    return line;
}

// Lines along y across the same cylinder: arcs, so each line has a plane normal of its own.
LinePoints arcLine(double x, int n) {
    const double r = 10000.0;
    LinePoints line;
    for (int i = 0; i < n; ++i) {
        const double y = -3000.0 + i * 6000.0 / (n - 1);
        line.push_back({x, y, std::sqrt(r * r - y * y)});
    }
    return line;
}

TEST(GLDataArrays, SingleLineUsesTheLineNormalAndCarriesItToTheLastThreePoints) {
    ScanSetListHolder sets;
    sets.add(makeScanSet({{arcLine(0.0, 12)}}));
    GLDataContainer gl;
    gl.buildVertexArrays(sets.list(), true, false);
    const auto& normals = gl.getNormals();
    for (std::size_t i = 0; i < 9; ++i) {
        // L x t lies in the arc's plane x = 0 and is perpendicular to the tangent, pointing up.
        const MathVector n = vectorAt(normals, i);
        const MathVector v = vectorAt(gl.getVertices(), i);
        EXPECT_NEAR(n.x, 0.0, 1e-9 * n.length());
        EXPECT_GT(n.z, 0.0);
        EXPECT_LT(n.angle(MathVector(0, v.y, v.z)), 0.03) << i;
    }
    for (std::size_t i = 9; i < 12; ++i) {
        EXPECT_EQ(vectorAt(normals, i), vectorAt(normals, 8)) << i;
    }
}

TEST(GLDataArrays, FirstPointsOfABuildWithoutTangentHaveZeroNormals) {
    ScanSetListHolder sets;
    sets.add(makeScanSet({{straightLine(0, 0, 3)}, {arcLine(0.0, 5)}}));
    GLDataContainer gl;
    gl.buildVertexArrays(sets.list(), true, false);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(vectorAt(gl.getNormals(), i), MathVector(0, 0, 0));
    }
    EXPECT_NE(vectorAt(gl.getNormals(), 3), MathVector(0, 0, 0));
    // The carried normal crosses into the next surface's line.
    EXPECT_EQ(vectorAt(gl.getNormals(), 5), vectorAt(gl.getNormals(), 4));
}

// Two frames: the first line takes its neighbour's points, the second has no neighbour (the first
// frame is never a neighbour) and uses its own line normal.
TEST(GLDataArrays, NeighbourLinesOfATwoFrameSurface) {
    ScanSetListHolder sets;
    sets.add(makeScanSet({{cylinderLine(0.0, 10), cylinderLine(300.0, 10)}}));
    GLDataContainer gl;
    gl.buildVertexArrays(sets.list(), true, false);
    // First line: u = (0, 300, dz) to the nearest neighbour point, t = (tx, 0, 0) with tx = 100 for the first
    // three points and 300 (half the span over six points) after them: u x t = (0, tx dz, -300 tx), turned to
    // +z.
    const double dz = std::sqrt(1e8 - 300.0 * 300.0) - 1e4;
    for (std::size_t i = 0; i < 7; ++i) {
        const double tx = i <= 2 ? 100.0 : 300.0;
        const MathVector expected(0.0, -tx * dz, 300.0 * tx);
        const MathVector n = vectorAt(gl.getNormals(), i);
        EXPECT_NEAR(n.x, expected.x, 1e-6);
        EXPECT_NEAR(n.y, expected.y, 1e-6);
        EXPECT_NEAR(n.z, expected.z, 1e-6);
    }
    // Second line: straight, so its line normal is zero and so is L x t.
    for (std::size_t i = 10; i < 17; ++i) {
        EXPECT_EQ(vectorAt(gl.getNormals(), i), MathVector(0, 0, 0)) << i;
    }
}

TEST(GLDataArrays, LastFrameTakesTheNearestPrecedingLineButNeverTheFirst) {
    // Frames: line, no line, line, line. The last line's neighbour is frame 2 (300 below it).
    ScanSetListHolder sets;
    sets.add(makeScanSet(
        {{cylinderLine(-600.0, 10), LinePoints{}, cylinderLine(0.0, 10), cylinderLine(300.0, 10)}}));
    GLDataContainer gl;
    gl.buildVertexArrays(sets.list(), true, false);
    // u = (0, -300, -dz) from the last line down to frame 2, flipped along L (which follows +y); same normal
    // as the first case.
    const double dz = std::sqrt(1e8 - 300.0 * 300.0) - 1e4;
    const MathVector n = vectorAt(gl.getNormals(), 20);
    EXPECT_NEAR(n.y, -100.0 * dz, 1e-6);
    EXPECT_NEAR(n.z, 30000.0, 1e-6);
}

TEST(GLDataArrays, SkippedNeighbourPointsOutsideTheBox) {
    // The neighbour line lies 6000 away in y: no candidate, so L x t (zero for straight lines).
    ScanSetListHolder sets;
    sets.add(makeScanSet({{straightLine(0, 0, 6), straightLine(6000, 0, 6)}}));
    GLDataContainer gl;
    gl.buildVertexArrays(sets.list(), true, false);
    EXPECT_EQ(vectorAt(gl.getNormals(), 0), MathVector(0, 0, 0));
}

} // namespace
