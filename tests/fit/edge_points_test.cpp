#include "fit/edge_points.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fit/fit_point_walk.h"
#include "tests/fit/fit_fixtures.h"
#include "tests/fit/fit_scan_builder.h"

using namespace ZELM;
using namespace ZELM::testing;

namespace {

const TiltedFrame kFrame = TiltedFrame::make(MathVector(-150000.0, 480000.0, 60000.0), -0.3, 0.9);
const _GeoPlane<double> kPlate(_GeoPoint<double>(kFrame.origin), kFrame.w);

// Line k crosses the plate's edge at u = 4000 + 100 k; beyond it the scanner sees the floor 2000 below.
double edgeOf(int k) {
    return 4000.0 + 100.0 * k;
}

Points plateEdgeLine(int k) {
    Points points;
    for (int i = 0; i <= 60; ++i) {
        const double u = 100.0 * i;
        points.push_back(kFrame.at(u, 200.0 * k, u <= edgeOf(k) ? 0.0 : -2000.0));
    }
    return points;
}

std::unique_ptr<_ScanSet<double>> plateEdge() {
    return makeFitSet({plateEdgeLine(0), plateEdgeLine(1), plateEdgeLine(2)});
}

MathVector at(double u, int k, double w = 0.0) {
    return kFrame.at(u, 200.0 * k, w);
}

void expectPoint(const _ScanPoint<double>* point, const MathVector& expected) {
    EXPECT_NEAR((point->getPoint().getCoordinates() - expected).length(), 0.0, 1e-6);
}

TEST(EdgePoints, FromTheLineStartTheFirstPointOffThePlate) {
    const auto set = plateEdge();
    std::unique_ptr<_ScanLine<double>> edges(
        _extractEdgePoints(firstSurface(*set), kPlate, kWalkFromLineStart, 500.0, 100, false));
    ASSERT_EQ(edges->points.size(), 3u);
    for (int k = 0; k < 3; ++k)
        expectPoint(edges->points[k], at(edgeOf(k) + 100.0, k, -2000.0));
}

TEST(EdgePoints, CopiesCarryTheirLevelAndResidual) {
    const auto set = plateEdge();
    // Line 0: the first floor point is not selected, so the next one is the edge point.
    const auto points = fitPoints(*set);
    points[41]->level = 1;
    points[42]->residual = 12.5f;
    std::unique_ptr<_ScanLine<double>> edges(
        _extractEdgePoints(firstSurface(*set), kPlate, kWalkFromLineStart, 500.0, 100, false));
    expectPoint(edges->points[0], at(4200.0, 0, -2000.0));
    EXPECT_EQ(fitPoints(*edges)[0]->level, 100);
    EXPECT_EQ(fitPoints(*edges)[0]->residual, 12.5f);
}

// Walking from the floor side the walk reaches the plate and never leaves it: the farthest point from the
// plate's normal through the line's last point is the line's first point, carrying the first point's level
// and residual (the last one the walk read).
TEST(EdgePoints, ALineThatNeverLeavesGivesItsFarthestPoint) {
    const auto set = plateEdge();
    fitPoints(*set)[0]->residual = 3.0f;
    std::unique_ptr<_ScanLine<double>> edges(
        _extractEdgePoints(firstSurface(*set), kPlate, kWalkFromLineEnd, 500.0, 100, false));
    ASSERT_EQ(edges->points.size(), 3u);
    for (int k = 0; k < 3; ++k)
        expectPoint(edges->points[k], at(0.0, k));
    EXPECT_EQ(fitPoints(*edges)[0]->residual, 3.0f);
    EXPECT_EQ(fitPoints(*edges)[1]->residual, 0.0f);
}

TEST(EdgePoints, ALineThatNeverReachesThePlate) {
    const auto set = makeFitSet({plateEdgeLine(0)});
    const _GeoPlane<double> raised(_GeoPoint<double>(kFrame.at(0, 0, 3000.0)), kFrame.w);
    std::unique_ptr<_ScanLine<double>> edges(
        _extractEdgePoints(firstSurface(*set), raised, kWalkFromLineStart, 500.0, 100, false));
    ASSERT_EQ(edges->points.size(), 1u);
    expectPoint(edges->points[0], at(6000.0, 0, -2000.0));
    // Set apart: no edge of the plate lies on this line.
    EXPECT_EQ(fitPoints(*edges)[0]->level, 99);
    std::unique_ptr<_ScanLine<double>> farthest(
        _extractEdgePoints(firstSurface(*set), raised, kWalkFromLineStart, 500.0, 100, true));
    EXPECT_EQ(fitPoints(*farthest)[0]->level, 99);
}

// The farthest point keeps its own level and residual, not those of the line's last point, which may lie
// outside the selection (a floor beyond a nominal band): otherwise every such line's point drops out.
TEST(EdgePoints, FarthestPointMode) {
    const auto set = plateEdge();
    const auto points = fitPoints(*set);
    points[60]->level = 7; // the last point of line 0: read last, but below the minimum level
    points[60]->residual = 4.0f;
    points[59]->residual = 2.5f;
    std::unique_ptr<_ScanLine<double>> edges(
        _extractEdgePoints(firstSurface(*set), kPlate, kWalkFromLineStart, 500.0, 100, true));
    ASSERT_EQ(edges->points.size(), 3u);
    expectPoint(edges->points[0], at(5900.0, 0, -2000.0));
    EXPECT_EQ(fitPoints(*edges)[0]->level, 100);
    EXPECT_EQ(fitPoints(*edges)[0]->residual, 2.5f);
    for (int k = 1; k < 3; ++k)
        expectPoint(edges->points[k], at(6000.0, k, -2000.0));
}

// A single sample off the plate (a reflection, dust) does not end it: the drop must persist over the
// next selected sample. Line 0's samples lie at u = 100 i; its edge is at 4000.
struct StrayCase {
    const char* name;
    int index;      // of the stray sample in line 0
    double offset;  // off the plate, along its normal
    int walk;
    double edgeU;   // where line 0's edge point lies (on the floor beyond 4000, or its farthest point)
    double edgeW;
};

TEST(EdgePoints, PassesOverASingleStraySample) {
    const StrayCase cases[] = {
        {"BelowFromTheStart", 20, -800.0, kWalkFromLineStart, 4100.0, -2000.0},
        {"AboveFromTheStart", 39, 900.0, kWalkFromLineStart, 4100.0, -2000.0},
        {"FirstPastTheStartIsNoDrop", 1, 600.0, kWalkFromLineStart, 4100.0, -2000.0},
        // From the floor the walk reaches the plate at 4000 and never leaves it: its farthest point.
        {"OnThePlateFromTheEnd", 30, -700.0, kWalkFromLineEnd, 0.0, 0.0},
    };
    for (const StrayCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto set = plateEdge();
        _FeatScanPoint<double>& stray = *fitPoints(*set)[c.index];
        _setCoordinates(stray, stray.getPoint().getCoordinates() + c.offset * kFrame.w);
        std::unique_ptr<_ScanLine<double>> edges(
            _extractEdgePoints(firstSurface(*set), kPlate, c.walk, 500.0, 100, false));
        ASSERT_EQ(edges->points.size(), 3u);
        expectPoint(edges->points[0], at(c.edgeU, 0, c.edgeW));
    }
}

// A nominal's band sets aside the floor beyond the edge: line 0's selection ends at its last plate
// sample, 4000, and the line runs on. The plate ends between that sample and the next one, 4100: the edge
// point lies half that step beyond, on the plate. The farthest-point rule keeps the sample itself.
TEST(EdgePoints, ASelectionThatEndsBeforeTheLineEndsHalfAStepBeyond) {
    const auto set = plateEdge();
    const auto points = fitPoints(*set);
    for (std::size_t i = 41; i <= 60; ++i)
        points[i]->level = 1;
    std::unique_ptr<_ScanLine<double>> edges(
        _extractEdgePoints(firstSurface(*set), kPlate, kWalkFromLineStart, 500.0, 100, false));
    ASSERT_EQ(edges->points.size(), 3u);
    expectPoint(edges->points[0], at(4050.0, 0));
    EXPECT_EQ(fitPoints(*edges)[0]->level, 100);
    expectPoint(edges->points[1], at(edgeOf(1) + 100.0, 1, -2000.0));
    std::unique_ptr<_ScanLine<double>> farthest(
        _extractEdgePoints(firstSurface(*set), kPlate, kWalkFromLineStart, 500.0, 100, true));
    expectPoint(farthest->points[0], at(4000.0, 0));
}

// Each line that drops tells how far off the plate it lies the edge distance beyond its edge point: on
// the floor, 2000 down. Lines without a drop tell nothing.
TEST(EdgePoints, DepthsBeyondTheDrops) {
    const auto set = plateEdge();
    std::vector<double> depths;
    std::unique_ptr<_ScanLine<double>> edges(
        _extractEdgePoints(firstSurface(*set), kPlate, kWalkFromLineStart, 500.0, 100, false, &depths));
    ASSERT_EQ(depths.size(), 3u);
    for (const double depth : depths)
        EXPECT_NEAR(depth, 2000.0, 1e-6);
    depths.clear();
    std::unique_ptr<_ScanLine<double>> none(
        _extractEdgePoints(firstSurface(*set), kPlate, kWalkFromLineEnd, 500.0, 100, false, &depths));
    EXPECT_TRUE(depths.empty());
}

TEST(EdgePoints, AnyOtherWalkVisitsNoFrame) {
    const auto set = plateEdge();
    std::unique_ptr<_ScanLine<double>> edges(
        _extractEdgePoints(firstSurface(*set), kPlate, 2, 500.0, 100, false));
    EXPECT_TRUE(edges->points.empty());
}

} // namespace
