#include "fit/boundary_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tests/fit/fit_fixtures.h"
#include "tests/fit/fit_scan_builder.h"

using namespace ZELM;
using namespace ZELM::testing;

namespace {

const TiltedFrame kFrame = TiltedFrame::make(MathVector(330000.0, 90000.0, -70000.0), 0.6, 0.25);
const _GeoPlane<double> kPlate(_GeoPoint<double>(kFrame.origin), kFrame.w);
const _GeoPoint<double> kHoleCentre(kFrame.origin);
constexpr double kHoleRadius = 3000.0;

// A scan line at v across the plate from u = first to u = last (step 100), without the points in the hole.
Points plateLine(double v, double first = -8000.0, double last = 8000.0) {
    Points points;
    for (double u = first; u <= last; u += 100.0)
        if (u * u + v * v >= kHoleRadius * kHoleRadius)
            points.push_back(kFrame.at(u, v));
    return points;
}

const double kCrossingLines[] = {-2000.0, -1000.0, 0.0, 1000.0, 2000.0};

// Five lines across the hole, then one that passes beside it.
Lines rimLines() {
    Lines lines;
    for (const double v : kCrossingLines)
        lines.push_back(plateLine(v));
    lines.push_back(plateLine(4000.0));
    return lines;
}

// The grid points flanking the hole on line v.
double lastBeforeHole(double v) {
    return -100.0 * std::ceil(std::sqrt(kHoleRadius * kHoleRadius - v * v) / 100.0 - 1e-9);
}

void expectPoint(const _ScanPoint<double>* point, const MathVector& expected) {
    EXPECT_NEAR((point->getPoint().getCoordinates() - expected).length(), 0.0, 1e-6);
}

std::unique_ptr<_ScanLine<double>> boundaryOf(const _ScanSet<double>& set, bool addLineEnds = false) {
    return std::unique_ptr<_ScanLine<double>>(_extractBoundaryPoints(firstSurface(set), kHoleCentre, kPlate,
                                                                     kPlate, 500.0, 100.0, 100, addLineEnds));
}

TEST(BoundaryPoints, FirstSidesThenSecondSidesInFrameOrder) {
    const auto set = makeFitSet(rimLines());
    const auto boundary = boundaryOf(*set);
    ASSERT_EQ(boundary->points.size(), 10u);
    for (int k = 0; k < 5; ++k) {
        const double v = kCrossingLines[k];
        const double u = lastBeforeHole(v);
        expectPoint(boundary->points[k], kFrame.at(u, v));
        expectPoint(boundary->points[5 + k], kFrame.at(-u, v));
    }
    for (const _FeatScanPoint<double>* point : fitPoints(*boundary)) {
        EXPECT_EQ(point->level, 100);
        EXPECT_EQ(point->residual, 0.0f);
    }
}

// A burr raised 300 above the plate just before the hole: the first side moves back to the nearest point
// on the plate, the second side stays.
TEST(BoundaryPoints, OffSurfacePointsMoveTheSidesOutwards) {
    const double v = 0.0;
    Points line = plateLine(v);
    std::size_t burr = 0;
    while (kFrame.at(lastBeforeHole(v), v) != line[burr])
        ++burr;
    line[burr] = line[burr] + kFrame.w * 300.0;
    const auto set = makeFitSet({line});
    const auto boundary = boundaryOf(*set);
    ASSERT_EQ(boundary->points.size(), 2u);
    expectPoint(boundary->points[0], kFrame.at(lastBeforeHole(v) - 100.0, v));
    expectPoint(boundary->points[1], kFrame.at(-lastBeforeHole(v), v));
    // The walk stored each visited point's distance from the plate as its residual.
    EXPECT_NEAR(fitPoints(*set)[burr]->residual, 300.0, 1e-3);
}

TEST(BoundaryPoints, NoStepOfTheMinimumGap) {
    const auto set = makeFitSet({plateLine(4000.0), plateLine(5000.0)});
    EXPECT_TRUE(boundaryOf(*set)->points.empty());
}

// Lines that stop short of the hole add the chord end on the hole's side, with the last selected point's
// level and residual; lines across the hole add nothing.
TEST(BoundaryPoints, LineEnds) {
    const auto set =
        makeFitSet({plateLine(0.0), plateLine(6000.0, -8000.0, -5000.0), plateLine(7000.0, 5000.0, 8000.0)});
    const auto points = fitPoints(*set);
    points[points.size() - 1]->residual = 2.5f;
    const auto boundary = boundaryOf(*set, true);
    ASSERT_EQ(boundary->points.size(), 4u);
    expectPoint(boundary->points[2], kFrame.at(-5000.0, 6000.0));
    expectPoint(boundary->points[3], kFrame.at(5000.0, 7000.0));
    EXPECT_EQ(fitPoints(*boundary)[2]->residual, 0.0f);
    EXPECT_EQ(fitPoints(*boundary)[3]->residual, 2.5f);
    EXPECT_EQ(fitPoints(*boundary)[3]->level, 100);
}

// Ends that the selection cut (a search region, the band about an opening) are not where the lines
// end: they add nothing, whichever side of the chord they are on.
TEST(BoundaryPoints, LineEndsOnlyWhereTheScanLineEnds) {
    const Lines lines = {plateLine(0.0), plateLine(6000.0, -8000.0, -5000.0),
                         plateLine(7000.0, 5000.0, 8000.0)};
    const auto set = makeFitSet(lines);
    const auto points = fitPoints(*set);
    const std::size_t second = lines[0].size();
    const std::size_t third = second + lines[1].size();
    for (std::size_t i = 0; i < 10; ++i) {
        points[third - 1 - i]->level = 1; // the second line's end towards the hole
        points[third + i]->level = 1;     // the third line's start towards the hole
    }
    const auto boundary = boundaryOf(*set, true);
    EXPECT_EQ(boundary->points.size(), 2u); // the crossing line's two rim points only
}

} // namespace
