#include "feature/gap_flush_grid_phase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

namespace ZELM {
namespace {

// Two borders 3 mm apart, far from the origin and askew, each with a vertex point on every one of 101
// lines 250 um apart (25 mm), `offset(i)` across the joint from its line.
const MathVector kOrigin(812345.0, -456789.0, 623456.0);
const MathVector kAlong(0.6, 0.64, 0.48);
const MathVector kAcross(0.8, -0.48, -0.36);
constexpr int kLines = 101;
constexpr double kLength = 25000.0;
constexpr double kHalfStep = 50.0;

_JointBorder borderOf(double at, const std::function<double(int)>& offset) {
    _JointBorder border;
    for (int i = 0; i < kLines; ++i)
        border.points.push_back(kOrigin + kAlong * (kLength * i / (kLines - 1)) + kAcross * (at + offset(i)));
    return border;
}

struct PhaseCase {
    const char* name;
    std::function<double(int)> first;
    std::function<double(int)> second;
    bool open;
    double low, high; // slopes across per length along
};

// Every line through a band a half step either side of points in a row turns by up to a step over the
// band's length. A step of a whole spacing halfway along one border (its samples' phase wrapped) leaves
// only the lines that rise by up to two half steps over that border, and both borders share the
// direction. Points scattered wider than the band keep the one line they spread least about; two such
// borders leaning differently leave none.
const PhaseCase kCases[] = {
    {"InStep", [](int) { return 0.0; }, [](int) { return 7.0; }, true, -2.0 * kHalfStep / kLength,
     2.0 * kHalfStep / kLength},
    {"WrappedHalfway", [](int i) { return i < kLines / 2 + 1 ? 0.0 : 2.0 * kHalfStep; },
     [](int) { return 0.0; }, true, 0.0, 2.0 * kHalfStep / kLength},
    {"ScatteredAlike", [](int i) { return i % 2 == 0 ? 150.0 : -150.0; },
     [](int i) { return i % 2 == 0 ? -150.0 : 150.0; }, true, 0.0, 0.0},
    {"ScatteredLeaningApart", [](int i) { return (i % 2 == 0 ? 150.0 : -150.0) + 0.001 * i * 250.0; },
     [](int i) { return i % 2 == 0 ? -150.0 : 150.0; }, false, 0.0, 0.0},
};

class PhaseDirections : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(PhaseDirections, AreTheLinesKeepingEveryVertexWithinHalfAStep) {
    const PhaseCase& c = GetParam();
    const std::optional<_PhaseDirections> open =
        _phaseDirections(borderOf(0.0, c.first), borderOf(3000.0, c.second), kAlong, kAcross, kHalfStep);
    ASSERT_EQ(open.has_value(), c.open);
    if (!c.open)
        return;
    EXPECT_NEAR(open->low, c.low, 1e-7);
    EXPECT_NEAR(open->high, c.high, 1e-7);
}

INSTANTIATE_TEST_SUITE_P(Borders, PhaseDirections, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PhaseCase>& info) { return info.param.name; });

struct OffsetCase {
    const char* name;
    std::function<double(int)> offset;
    double halfRange;
};

// Half the widest range of phases (offsets modulo the spacing across, twice the half step) that no vertex
// point takes: points in step leave a whole spacing; points a whole spacing apart are in step too (the
// wall's sample seen on some lines only); two phases half a spacing apart leave half a spacing; phases
// stepping by 37 hundredths of the spacing take every hundredth of it.
const OffsetCase kOffsetCases[] = {
    {"InStep", [](int) { return 13.0; }, kHalfStep},
    {"WholeSpacingApart", [](int i) { return i % 3 == 0 ? 2.0 * kHalfStep : 0.0; }, kHalfStep},
    {"HalfASpacingApart", [](int i) { return i % 2 == 0 ? kHalfStep : 0.0; }, kHalfStep / 2.0},
    {"EveryHundredth", [](int i) { return std::fmod(37.0 * i, 100.0) * 2.0 * kHalfStep / 100.0; },
     kHalfStep / 100.0},
};

class PhaseOffsets : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(PhaseOffsets, AreHalfTheWidestPhasesNoVertexTakes) {
    const OffsetCase& c = GetParam();
    EXPECT_NEAR(_phaseOffsetHalfRange(borderOf(0.0, c.offset), kAlong, kAcross, kHalfStep), c.halfRange,
                0.05);
}

INSTANTIATE_TEST_SUITE_P(Borders, PhaseOffsets, ::testing::ValuesIn(kOffsetCases),
                         [](const ::testing::TestParamInfo<OffsetCase>& info) { return info.param.name; });

} // namespace
} // namespace ZELM
