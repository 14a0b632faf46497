#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "core/geo_functions.h"
#include "core/scan_set.h"
#include "feature/feat_round_slot.h"
#include "feature/feat_square_slot.h"
#include "fit/feat_algorithm_parameters.h"
#include "tests/feature/extraction_expectations.h"
#include "tests/support/synthetic_slot.h"

namespace ZELM {
namespace {

using testing_support::farTiltedPose;
using testing_support::PlateWithSlot;
using testing_support::ScanOptions;
using testing_support::scanPlateWithSlot;
using testing_support::slotDirection;

constexpr double kPointSpacing = 50.0;
// An odd half width keeps grid points off the rims.
constexpr double kOffGridHalfWidth = 15013.7;

ScanOptions plateScanner() {
    ScanOptions options;
    options.pose = farTiltedPose();
    options.lineSpacing = 200.0;
    options.pointSpacing = kPointSpacing;
    // A whisper of noise lets every scan line span its plane: the line spacing, which sets the gap of
    // isolated boundary points, is not measurable on exactly straight lines.
    options.noiseSigma = 0.2;
    return options;
}

MathVector plateNormal(const MathMatrix& pose) {
    return pose.apply(MathVector(0.0, 0.0, 1.0)) - pose.getTranslation();
}

struct SlotCase {
    const char* name;
    double angle;
    double length;
    double width;
    int option; // round slot FitOption; -1 for a square slot
};

void PrintTo(const SlotCase& c, std::ostream* os) {
    *os << c.name;
}

std::unique_ptr<_FeatCommon<double>> extractSlot(const SlotCase& c, const _ScanSet<double>& scan) {
    if (c.option < 0)
        return _FeatSquareSlot<double>().extract(scan);
    _FeatRoundSlot<double> nominal;
    nominal.setFitOption(c.option);
    return nominal.extract(scan);
}

class SlotExtraction : public ::testing::TestWithParam<SlotCase> {};

TEST_P(SlotExtraction, ExactPlateGivesTheSlotWithinItsPointSpacing) {
    const SlotCase& c = GetParam();
    const ScanOptions options = plateScanner();
    const PlateWithSlot shape{kOffGridHalfWidth, c.length, c.width, c.angle, c.option >= 0};
    const auto scan = scanPlateWithSlot(shape, options);

    const auto result = extractSlot(c, *scan);

    const auto& slot = dynamic_cast<const _FeatSlot<double>&>(*result);
    EXPECT_LT(test::distanceBetween(slot.getLocation(), options.pose.getTranslation()), kPointSpacing);
    // The boundary points are the last sheet points before the opening, up to a point spacing outside
    // its rim; the roads that read sizes off the ends of sides keep that bias on both sides.
    const double sizeTolerance = c.option == 1 ? kPointSpacing : 1.5 * kPointSpacing;
    EXPECT_NEAR(slot.getLength(), c.length, sizeTolerance);
    EXPECT_NEAR(slot.getWidth(), c.width, sizeTolerance);
    EXPECT_NEAR(std::abs(slot.getOrientation().dot(plateNormal(options.pose))), 1.0, 1e-9);
    EXPECT_NEAR(std::abs(slot.getDirection().dot(slotDirection(shape, options.pose))), 1.0, 1e-5);
    if (c.option >= 0) {
        const auto& round = dynamic_cast<const _FeatRoundSlot<double>&>(*result);
        EXPECT_NEAR(round.getRadius(), c.width / 2.0, kPointSpacing);
        EXPECT_EQ(round.getFitOption(), 0);
        ASSERT_EQ(slot.getAxisStatisticsList().size(), 3u);
        EXPECT_GT(slot.getAxisStatistics(2).getSampleSize(), 4u);
    } else {
        ASSERT_EQ(slot.getAxisStatisticsList().size(), 2u);
    }
    EXPECT_LT(slot.getAxisStatistics(0).getMaxError(), 1.5); // the sheet, 5 sigma of the whisper
    EXPECT_GT(slot.getAxisStatistics(1).getSampleSize(), 10u);
    // The edge statistics count the points within two line thresholds of a side (100 um each), those of
    // a square slot's pair within three.
    EXPECT_LE(slot.getAxisStatistics(1).getMaxError(), c.option < 0 ? 300.0 : 200.0);
    EXPECT_GT(slot.getIntermediateResult().size(), 20u);
}

INSTANTIATE_TEST_SUITE_P(
    AnglesAndSizes, SlotExtraction,
    // A square slot's ends must cross the scan lines: at 90 degrees they would run along them.
    ::testing::Values(SlotCase{"Edges30", 30.0, 16000.0, 6000.0, 0}, SlotCase{"Edges60", 60.0, 12000.0, 4000.0, 0},
                      SlotCase{"Edges90", 90.0, 20000.0, 8000.0, 0}, SlotCase{"Simplex30", 30.0, 16000.0, 6000.0, 1},
                      SlotCase{"Simplex60", 60.0, 12000.0, 4000.0, 1},
                      SlotCase{"Simplex90", 90.0, 20000.0, 8000.0, 1},
                      SlotCase{"Square30", 30.0, 16000.0, 6000.0, -1},
                      SlotCase{"Square60", 60.0, 12000.0, 4000.0, -1},
                      SlotCase{"Square45", 45.0, 20000.0, 8000.0, -1}),
    [](const ::testing::TestParamInfo<SlotCase>& info) { return info.param.name; });

} // namespace
} // namespace ZELM
