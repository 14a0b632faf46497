/*
 * Checks plane fits of scan points against planes whose normal and position are known. The fits
 * cover a whole set, one line, and the end points of each line of a surface. Exact patches at
 * several poses must give the normal to 1e-9, and a noisy patch must stay within bounds derived
 * from its noise. Further cases pin down selection by level and residual, collinear input, a tie
 * in the solve and the failures reported.
 */
#include "fit/plane_fit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/fit/expect_throw.h"
#include "tests/fit/fit_fixtures.h"
#include "tests/fit/fit_scan_builder.h"

using namespace ZELM;
using namespace ZELM::testing;

namespace {

// Message the insufficient-data exception must carry when fewer than three points are selected.
const char kTooFew[] = "Plane-fit failed because number of points < 3.";

// The fitted normal may point either way; compare it up to sign.
double normalError(const MathVector& fitted, const MathVector& expected) {
    // Example: a fitted (0, 0, -1) against an expected (0, 0, 1) gives lengths 2 and 0, so the
    // error is 0.
    const MathVector a = fitted - expected, b = fitted + expected;
    return std::min(a.length(), b.length());
}

double distanceFromPlane(const MathVector& p, const _GeoPlane<double>& plane) {
    // Projects the offset from the plane's point onto its normal; this is a length only for a unit
    // normal.
    return std::fabs((p - plane.getPoint().getCoordinates()).dot(plane.getNormal()));
}

struct PlaneCase {
    const char* name;
    MathVector origin;
    double tiltA, tiltB;
};

void PrintTo(const PlaneCase& c, std::ostream* os) {
    *os << c.name;
}

class ExactPlane : public ::testing::TestWithParam<PlaneCase> {};

TEST_P(ExactPlane, EveryFitRecoversIt) {
    const PlaneCase& c = GetParam();
    const TiltedFrame f = TiltedFrame::make(c.origin, c.tiltA, c.tiltB);
    // Six lines of twenty points each, spaced 250.
    const Lines lines = planeLines(f, 6, 20, 250.0);
    auto set = makeFitSet(lines);

    _GeoPlane<double> plane;
    // Arguments 100 and 1.0f are the minimum level and the residual bound, as the selection test
    // below shows; a return of 0 means a plane was fitted.
    ASSERT_EQ(_fitPlaneToSet(*set, 100, 1.0f, plane), 0);
    EXPECT_LT(normalError(plane.getNormal(), f.w), 1e-9);
    EXPECT_LT(distanceFromPlane(f.origin, plane), 1e-6);

    _GeoPlane<double> fromLine;
    // One scan line is collinear; two lines of the patch are needed, so fit the first line of a
    // two-line patch stored as one.
    Points twoLines = lines[0];
    twoLines.insert(twoLines.end(), lines[3].begin(), lines[3].end());
    auto line = makeFitLine(twoLines);
    ASSERT_EQ(_fitPlane(*line, 100, 1.0f, fromLine), 0);
    EXPECT_LT(normalError(fromLine.getNormal(), f.w), 1e-9);

    _GeoPlane<double> fromEnds;
    // Count 2 with selector 2 takes three points from each end of every line, six per line.
    ASSERT_EQ(_fitPlaneToSurface(firstSurface(*set), 100, 2, 2, fromEnds), 0);
    EXPECT_LT(normalError(fromEnds.getNormal(), f.w), 1e-9);
    EXPECT_LT(distanceFromPlane(f.origin, fromEnds), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Poses, ExactPlane,
                         ::testing::Values(PlaneCase{"NearOrigin", MathVector(0, 0, 0), 0.3, 0.2},
                                           PlaneCase{"FarAndTilted", MathVector(20000, -15000, 300000), 0.7,
                                                     -1.1},
                                           PlaneCase{"Steep", MathVector(-50000, 80000, 250000), 1.4, 2.5},
                                           PlaneCase{"AxisAligned", MathVector(1000, 2000, 3000), 0.0, 0.0}),
                         [](const ::testing::TestParamInfo<PlaneCase>& info) { return info.param.name; });

TEST(PlaneFit, NoisyPlaneWithinTheFixtureTolerance) {
    const double sigma = 10.0;
    const TiltedFrame f = TiltedFrame::make(MathVector(20000, -15000, 300000), 0.5, 0.8);
    const int lines = 40, perLine = 50;
    const double spacing = 200.0;
    auto set = makeFitSet(planeLines(f, lines, perLine, spacing, Noise(sigma)));
    _GeoPlane<double> plane;
    // A residual bound of 1e30 leaves no point out for its residual; the return value is not
    // checked.
    _fitPlaneToSet(*set, 100, 1e30f, plane);
    // Offset error ~ sigma / sqrt(n); tilt error ~ sigma / (sqrt(n) * spread), spread ~ extent / sqrt(12).
    const double n = lines * perLine;
    // With 2000 points and a spread of 10000 / sqrt(12), about 2887, the tilt bound is 5 * 10 /
    // (44.7 * 2887), about 3.9e-4, and the offset bound below is about 1.12.
    const double spread = perLine * spacing / std::sqrt(12.0);
    EXPECT_LT(normalError(plane.getNormal(), f.w), 5.0 * sigma / (std::sqrt(n) * spread));
    // The bound sigma / sqrt(n) applies at the middle of the patch, where the tilt error adds
    // nothing.
    const MathVector centre = f.at(perLine * spacing / 2, lines * spacing / 2);
    EXPECT_LT(distanceFromPlane(centre, plane), 5.0 * sigma / std::sqrt(n));
}

TEST(PlaneFit, SelectionByLevelAndStrictResidualBound) {
    // Three points of z = 0 are selected; a fourth lifted point is excluded by level, a fifth by a
    // residual exactly at the threshold.
    auto line = makeFitLine({MathVector(0, 0, 0), MathVector(1000, 0, 0), MathVector(0, 1000, 0),
                             MathVector(500, 500, 700), MathVector(700, 200, -900)});
    std::vector<_FeatScanPoint<double>*> p = fitPoints(*line);
    p[3]->level = 99;
    // A residual equal to the bound excludes the point, so the bound is strict.
    p[4]->residual = 2.0f;
    _GeoPlane<double> plane;
    ASSERT_EQ(_fitPlane(*line, 100, 2.0f, plane), 0);
    EXPECT_EQ(plane.getNormal(), MathVector(0, 0, 1));
    // The plane point is the mean of the three selected points.
    EXPECT_EQ(plane.getPoint().getCoordinates(), MathVector(1000.0 / 3, 1000.0 / 3, 0));

    p[2]->level = 0; // two left
    const _GeoPlane<double> before = plane;
    // With two points left the fit throws, and the check below shows that the plane keeps its
    // point.
    expectThrowsExactly<EFeatPlaneFitInsufficientData>([&] { _fitPlane(*line, 100, 2.0f, plane); }, kTooFew);
    EXPECT_EQ(plane.getPoint().getCoordinates(), before.getPoint().getCoordinates());
}

TEST(PlaneFit, CollinearPointsLeaveThePlaneOrThrow) {
    auto line =
        makeFitLine({MathVector(0, 5, 7), MathVector(10, 5, 7), MathVector(20, 5, 7), MathVector(40, 5, 7)});
    _GeoPlane<double> plane(_GeoPoint<double>(1, 2, 3), MathVector(0, 1, 0));
    // On one line, collinear points give -1 and leave the plane untouched, while the set fit below
    // throws instead.
    EXPECT_EQ(_fitPlane(*line, 100, 1.0f, plane), -1);
    EXPECT_EQ(plane.getNormal(), MathVector(0, 1, 0));
    EXPECT_EQ(plane.getPoint().getCoordinates(), MathVector(1, 2, 3));

    auto set = makeFitSet({{MathVector(0, 5, 7), MathVector(10, 5, 7), MathVector(20, 5, 7)}});
    expectThrowsExactly<EFeatPlaneVectorNoSolution>([&] { _fitPlaneToSet(*set, 100, 1.0f, plane); },
                                                    "Plane normal vector cannot be solved.");
}

TEST(PlaneFit, PlaneThroughTheDiagonalIsSolved) {
    // x = y: the two largest diagonal cofactors tie exactly.
    auto set = makeFitSet({{MathVector(0, 0, 0), MathVector(100, 100, 0), MathVector(0, 0, 100),
                            MathVector(100, 100, 100), MathVector(50, 50, 30)}});
    _GeoPlane<double> plane;
    ASSERT_EQ(_fitPlaneToSet(*set, 100, 1.0f, plane), 0);
    // The normal of x = y is (1, -1, 0) / sqrt(2), up to sign.
    EXPECT_LT(normalError(plane.getNormal(), MathVector(1, -1, 0) / std::sqrt(2.0)), 1e-15);
}

TEST(PlaneFitToSurface, EndSelectorsTakeCountPlusOnePointsPerEnd) {
    // Each line: its ends lie on z = 0, its middle far above. Count 0 takes one point per end.
    Lines lines;
    for (int l = 0; l < 3; ++l)
        lines.push_back(
            {MathVector(0, l * 100.0, 0), MathVector(10, l * 100.0, 5000), MathVector(20, l * 100.0, 0)});
    auto set = makeFitSet(lines);
    _GeoPlane<double> plane;
    // Selector 2 with count 0 takes the first and last point of each line: six points on z = 0
    // whose mean is (10, 100, 0).
    ASSERT_EQ(_fitPlaneToSurface(firstSurface(*set), 100, 0, 2, plane), 0);
    EXPECT_EQ(plane.getNormal(), MathVector(0, 0, 1));
    EXPECT_EQ(plane.getPoint().getCoordinates(), MathVector(10, 100, 0));

    // Count 1 from the start takes each line's first two points, which lie on z = 500 x.
    ASSERT_EQ(_fitPlaneToSurface(firstSurface(*set), 100, 1, 0, plane), 0);
    // The points (0, y, 0) and (10, y, 5000) of each line have a mean height of 2500.
    EXPECT_NEAR(plane.getPoint().getCoordinates().z, 2500.0, 1e-9);

    // Count 5 with selector 3, on lines of three points, ends in the insufficient-data exception.
    expectThrowsExactly<EFeatPlaneFitInsufficientData>(
        [&] { _fitPlaneToSurface(firstSurface(*set), 100, 5, 3, plane); }, kTooFew);
}

} // namespace
