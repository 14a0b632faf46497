#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/geo_functions.h"
#include "core/scan_set.h"
#include "feature/feat_hex_hole.h"
#include "fit/feat_algorithm_parameters.h"
#include "tests/feature/extraction_expectations.h"
#include "tests/support/synthetic_hex_hole.h"

namespace ZELM {
namespace {

using testing_support::farTiltedPose;
using testing_support::PlateWithHexHole;
using testing_support::ScanOptions;
using testing_support::scanPlateWithHexHole;

constexpr double kPointSpacing = 50.0;
constexpr double kOffGridHalfWidth = 15013.7; // keeps grid points off the sides

ScanOptions plateScanner() {
    ScanOptions options;
    options.pose = farTiltedPose();
    options.lineSpacing = 100.0;
    options.pointSpacing = kPointSpacing;
    return options;
}

MathVector plateNormal(const MathMatrix& pose) {
    return pose.apply(MathVector(0.0, 0.0, 1.0)) - pose.getTranslation();
}

const _FeatHexHole<double>& asHexHole(const std::unique_ptr<_FeatCommon<double>>& record) {
    return dynamic_cast<const _FeatHexHole<double>&>(*record);
}

struct HexCase {
    const char* name;
    double apothem;
    double turnDegrees;
};

class HexHoleExtraction : public ::testing::TestWithParam<HexCase> {};

// The inscribed circle: the radius is the apothem, not the corner distance 2a / sqrt(3).
TEST_P(HexHoleExtraction, GivesTheInscribedCircleWithinAPointSpacing) {
    const HexCase& c = GetParam();
    const ScanOptions options = plateScanner();
    const auto scan = scanPlateWithHexHole(PlateWithHexHole{kOffGridHalfWidth, c.apothem, c.turnDegrees}, options);
    _FeatHexHole<double> nominal;

    const auto result = nominal.extract(*scan);

    const _FeatHexHole<double>& hole = asHexHole(result);
    EXPECT_NEAR(hole.getRadius(), c.apothem, kPointSpacing);
    EXPECT_LT(test::distanceBetween(hole.getLocation(), options.pose.getTranslation()), kPointSpacing);
    EXPECT_NEAR(std::abs(hole.getOrientation().dot(plateNormal(options.pose))), 1.0, 1e-10);
    EXPECT_EQ(hole.getExtrusion(), 0.0);
    EXPECT_EQ(hole.getFitOption(), 0);
    ASSERT_EQ(hole.getAxisStatisticsList().size(), 2u);
    EXPECT_GT(hole.getAxisStatistics(0).getSampleSize(), 0u);
    EXPECT_LT(hole.getAxisStatistics(0).getMaxError(), 1e-3);
    EXPECT_EQ(nominal.getIntermediateResult().size() > 0, true);
}

INSTANTIATE_TEST_SUITE_P(ApothemsAndTurns, HexHoleExtraction,
                         ::testing::Values(HexCase{"A3T0", 3000.0, 0.0}, HexCase{"A3T10", 3000.0, 10.0},
                                           HexCase{"A3T25", 3000.0, 25.0}, HexCase{"A3T45", 3000.0, 45.0},
                                           HexCase{"A5T0", 5000.0, 0.0}, HexCase{"A5T10", 5000.0, 10.0},
                                           HexCase{"A5T25", 5000.0, 25.0}, HexCase{"A5T45", 5000.0, 45.0},
                                           HexCase{"A8T0", 8000.0, 0.0}, HexCase{"A8T10", 8000.0, 10.0},
                                           HexCase{"A8T25", 8000.0, 25.0}, HexCase{"A8T45", 8000.0, 45.0}),
                         [](const ::testing::TestParamInfo<HexCase>& info) { return info.param.name; });

} // namespace
} // namespace ZELM
