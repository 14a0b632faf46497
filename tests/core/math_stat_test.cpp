/*
 * Tests a statistics record holding a sample size, mean, maximum, minimum and three error
 * measures. The validating constructor and the setters require a positive sample size and errors
 * that are non-negative and not NaN, throwing a distinct exception for each field, while the mean,
 * maximum and minimum are not checked.
 */
#include "core/math_stat.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace ZELM;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(MathStat, DefaultIsAllZero) {
    const MathStat<double> s;
    EXPECT_EQ(s.getSampleSize(), 0u);
    EXPECT_EQ(s.getMeanValue(), 0.0);
    EXPECT_EQ(s.getMaxError(), 0.0);
}

TEST(MathStat, ValidatingConstructorKeepsFieldOrder) {
    // The argument order is sample size, mean, max, min, average error, one-sigma error, max
    // error.
    const MathStat<double> s(7, 1.5, 3.0, -2.0, 0.25, 0.5, 1.0);
    EXPECT_EQ(s.getSampleSize(), 7u);
    EXPECT_EQ(s.getMeanValue(), 1.5);
    EXPECT_EQ(s.getMaxValue(), 3.0);
    EXPECT_EQ(s.getMinValue(), -2.0);
    EXPECT_EQ(s.getAverageError(), 0.25);
    EXPECT_EQ(s.getOneSigmaError(), 0.5);
    EXPECT_EQ(s.getMaxError(), 1.0);
    EXPECT_NO_THROW((MathStat<double>(1, 0, 0, 0, 0, 0, 0)));
    // -0.0 passes as a non-negative error, and NaN in the mean, max or min does not throw.
    EXPECT_NO_THROW((MathStat<double>(1, kNaN, kNaN, kNaN, -0.0, 0, 0))); // mean, max, min untested
}

TEST(MathStat, ConstructorChecksInOrder) {
    // Every argument bad: the sample size is reported first, then the errors in field order.
    EXPECT_THROW((MathStat<double>(0, 0, 0, 0, -1, -1, -1)), EMathNonPositiveSampleSize);
    EXPECT_THROW((MathStat<double>(1, 0, 0, 0, -1, -1, -1)), EMathNegativeAverageError);
    // A NaN error is rejected with the same exception as a negative one.
    EXPECT_THROW((MathStat<double>(1, 0, 0, 0, kNaN, 0, 0)), EMathNegativeAverageError);
    EXPECT_THROW((MathStat<double>(1, 0, 0, 0, 0, kNaN, -1)), EMathNegativeOneSigmaError);
    EXPECT_THROW((MathStat<double>(1, 0, 0, 0, 0, 0, kNaN)), EMathNegativeMaxError);
    // Even a tiny negative value such as -1e-300 is rejected; there is no tolerance.
    EXPECT_THROW((MathStat<double>(1, 0, 0, 0, 0, 0, -1e-300)), EMathNegativeMaxError);
}

TEST(MathStat, SettersRejectAndKeepOldValue) {
    MathStat<double> s(3, 0, 0, 0, 1, 2, 3);
    // Each rejected setter must leave the previous value in place, which the reads below confirm.
    EXPECT_THROW(s.setSampleSize(0), EMathNonPositiveSampleSize);
    EXPECT_THROW(s.setAverageError(-1), EMathNegativeAverageError);
    EXPECT_THROW(s.setOneSigmaError(kNaN), EMathNegativeOneSigmaError);
    EXPECT_THROW(s.setMaxError(-0.5), EMathNegativeMaxError);
    EXPECT_EQ(s.getSampleSize(), 3u);
    EXPECT_EQ(s.getAverageError(), 1.0);
    EXPECT_EQ(s.getOneSigmaError(), 2.0);
    EXPECT_EQ(s.getMaxError(), 3.0);
    // The minimum setter accepts NaN, as the constructor does.
    s.setMinValue(kNaN);
    s.setSampleSize(9);
    EXPECT_EQ(s.getSampleSize(), 9u);
}

} // namespace
