#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "core/scan_set.h"
#include "feature/feat_cylinder.h"
#include "feature/feat_hex_hole.h"
#include "feature/feat_hole.h"
#include "feature/feat_sphere.h"
#include "feature/feat_vertex_corner.h"
#include "tests/feature/expect_error.h"

namespace ZELM {
namespace {

struct EmptyScanCase {
    const char* name;
    std::function<std::unique_ptr<_FeatCommon<double>>()> nominal;
    std::function<void()> expected;
};

// Each extractor meets an empty scan set in its first step that needs points.
const EmptyScanCase kEmptyScanCases[] = {
    // The sphere's normal equations are all zero: a singular fit, reported as not found.
    {"Sphere", [] { return std::make_unique<_FeatSphere<double>>(); },
     [] { throw EFeatException(EFeatFeatureNotFound("Sphere-fit: Unable to extract feature")); }},
    // No surface: the first plane is the robust plane fit, which never gets three points.
    {"Hole", [] { return std::make_unique<_FeatHole<double>>(); },
     [] { throw EFeatException(EFeatExceededFitThreshold("Plane not found after maximal iterations.")); }},
    // The hex hole shares the hole's first plane.
    {"HexHole", [] { return std::make_unique<_FeatHexHole<double>>(); },
     [] { throw EFeatException(EFeatExceededFitThreshold("Plane not found after maximal iterations.")); }},
    // No surface has lines whose spacing could be measured.
    {"Cylinder", [] { return std::make_unique<_FeatCylinder<double>>(); },
     [] {
         throw EFeatException(EFeatInsufficientData("Cylinder-fit: Not enough data to compute line spacing."));
     }},
    // The centroid of no points divides by zero; a math error passes through unchanged.
    {"VertexCorner", [] { return std::make_unique<_FeatVertexCorner<double>>(); },
     [] { throw EMathDivisionByZero(); }},
};

class EmptyScanExtraction : public ::testing::TestWithParam<EmptyScanCase> {};

TEST_P(EmptyScanExtraction, FailsWithTheErrorOfItsFirstFit) {
    const _ScanSet<double> empty(0);
    const auto nominal = GetParam().nominal();
    test::expectSameError([&] { nominal->extract(empty); }, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Extractors, EmptyScanExtraction, ::testing::ValuesIn(kEmptyScanCases),
                         [](const ::testing::TestParamInfo<EmptyScanCase>& info) { return info.param.name; });

} // namespace
} // namespace ZELM
