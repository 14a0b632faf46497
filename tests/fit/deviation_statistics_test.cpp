/*
 * Tests the deviation statistics gathered from a fit line's selected points, and the helper that
 * turns a vector to agree with a reference. A projection functor gives each point's distance to a
 * circle or a line. Points below the minimum level, 100 here, are left out. Mean, minimum and
 * maximum are taken over the raw distances, while each point's error is measured from the nominal
 * value, 1000 for the circle and 0 for the lines.
 */
#include "fit/deviation_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "fit/orient_along.h"
#include "tests/fit/expect_throw.h"
#include "tests/fit/fit_fixtures.h"
#include "tests/fit/fit_scan_builder.h"

using namespace ZELM;
using namespace ZELM::testing;

namespace {

TEST(DeviationStatistics, RadialDeviationsFromACircle) {
    // Radial offsets -3, 1, 2, 4 about radius 1000, all in the circle's plane; a fifth point is not selected.
    const double offsets[] = {-3, 1, 2, 4, 50};
    Points points;
    for (int i = 0; i < 5; ++i) {
        const double a = 0.3 + i * 1.1;
        points.push_back(MathVector(20000 + (1000 + offsets[i]) * std::cos(a),
                                    -15000 + (1000 + offsets[i]) * std::sin(a), 300000));
    }
    auto line = makeFitLine(points);
    fitPoints(*line)[4]->level = 1;
    MathStat<double> stat;
    _computeDeviationStats(*line, 100, 1000.0, _GeoPoint<double>(20000, -15000, 300000), MathVector(0, 0, 1),
                           ProjectionFunctor(&_projectOnCircle), stat);
    // The radii are 997, 1001, 1002 and 1004, so the mean is 1001. Their errors from 1000 are -3,
    // 1, 2 and 4, giving an average absolute error of 2.5 and a sigma of sqrt((9+1+4+16 -
    // 4*1^2)/3).
    EXPECT_EQ(stat.getSampleSize(), 4u);
    EXPECT_NEAR(stat.getMeanValue(), 1001.0, 1e-9);
    EXPECT_NEAR(stat.getMaxValue(), 1004.0, 1e-9);
    EXPECT_NEAR(stat.getMinValue(), 997.0, 1e-9);
    EXPECT_NEAR(stat.getAverageError(), 2.5, 1e-9);
    EXPECT_NEAR(stat.getOneSigmaError(), std::sqrt((30.0 - 4.0) / 3.0), 1e-9);
    EXPECT_NEAR(stat.getMaxError(), 4.0, 1e-9);
}

TEST(DeviationStatistics, DistancesFromALine) {
    auto line = makeFitLine({MathVector(0, 3, 0), MathVector(100, 0, 4), MathVector(200, 0, 0)});
    MathStat<double> stat;
    // The direction (2,0,0) need not be of unit length; the distances from the x axis are 3, 4 and
    // 0, giving a mean of 7/3 and a minimum of 0.
    _computeDeviationStats(*line, 100, 0.0, _GeoPoint<double>(-50, 0, 0), MathVector(2, 0, 0),
                           ProjectionFunctor(&_projectOnLine), stat);
    EXPECT_EQ(stat.getSampleSize(), 3u);
    EXPECT_DOUBLE_EQ(stat.getMeanValue(), 7.0 / 3);
    EXPECT_EQ(stat.getMaxValue(), 4.0);
    EXPECT_EQ(stat.getMinValue(), 0.0);
    EXPECT_EQ(stat.getMaxError(), 4.0);
}

TEST(DeviationStatistics, EqualDeviationsGiveZeroSigmaNotAnError) {
    // Seven points exactly 2.3 from the line: rounding makes the sum of squares minus n times the mean
    // squared slightly negative, which must read as 0.
    Points points;
    for (int i = 0; i < 7; ++i)
        points.push_back(MathVector(i * 100.0, 2.3, 0));
    auto line = makeFitLine(points);
    MathStat<double> stat;
    _computeDeviationStats(*line, 100, 0.0, _GeoPoint<double>(0, 0, 0), MathVector(1, 0, 0),
                           ProjectionFunctor(&_projectOnLine), stat);
    EXPECT_EQ(stat.getSampleSize(), 7u);
    EXPECT_EQ(stat.getOneSigmaError(), 0.0);
    EXPECT_DOUBLE_EQ(stat.getMeanValue(), 2.3);
}

TEST(DeviationStatistics, FewerThanTwoPointsLeaveTheStatistics) {
    auto line = makeFitLine({MathVector(0, 3, 0), MathVector(100, 0, 4)});
    fitPoints(*line)[1]->level = 0;
    // The sample size of 9 and mean of 1 are preset; only one point is at level 100, so the call
    // leaves the statistics untouched.
    MathStat<double> stat(9, 1, 2, 3, 4, 5, 6);
    _computeDeviationStats(*line, 100, 0.0, _GeoPoint<double>(), MathVector(1, 0, 0),
                           ProjectionFunctor(&_projectOnLine), stat);
    EXPECT_EQ(stat.getSampleSize(), 9u);
    EXPECT_EQ(stat.getMeanValue(), 1.0);
}

TEST(DeviationStatistics, DegenerateLineDirection) {
    auto line = makeFitLine({MathVector(0, 3, 0), MathVector(100, 0, 4)});
    MathStat<double> stat;
    expectThrowsExactly<EGeoDegenerateVector>([&] {
        // A direction of length 1e-17 counts as degenerate, so the call throws before any
        // statistic is taken.
        _computeDeviationStats(*line, 100, 0.0, _GeoPoint<double>(), MathVector(0, 0, 1e-17),
                               ProjectionFunctor(&_projectOnLine), stat);
    });
}

TEST(OrientAlong, TurnsOnlyAgainstANonZeroReference) {
    const MathVector v(1, 2, 3);
    EXPECT_EQ(_orientAlong(v, MathVector(0, 0, 0)), v);
    EXPECT_EQ(_orientAlong(v, MathVector(0, 0, 1)), v);
    EXPECT_EQ(_orientAlong(v, MathVector(0, 3, -2)), v); // orthogonal: dot 0 keeps v
    // A reference however short still flips v when the dot product is negative, here -3e-150.
    EXPECT_EQ(_orientAlong(v, MathVector(0, 0, -1e-150)), -v);
}

} // namespace
