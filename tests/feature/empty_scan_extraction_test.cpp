#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "core/scan_set.h"
#include "feature/feat_corner.h"
#include "feature/feat_cylinder.h"
#include "feature/feat_edge.h"
#include "feature/feat_fixture_edge.h"
#include "feature/feat_gap_flush.h"
#include "feature/feat_hex_hole.h"
#include "feature/feat_hole.h"
#include "feature/feat_line_range.h"
#include "feature/feat_min_range.h"
#include "feature/feat_patch.h"
#include "feature/feat_s_type_corner.h"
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
         throw EFeatException(
             EFeatInsufficientData("Cylinder-fit: Not enough data to compute line spacing."));
     }},
    // No points to take a centroid of.
    {"VertexCorner", [] { return std::make_unique<_FeatVertexCorner<double>>(); },
     [] { throw EFeatException(EFeatInsufficientData("VertexCorner-fit: No scan points to fit.")); }},
    // No surface: no first or last line to start from.
    {"Corner", [] { return std::make_unique<_FeatCorner<double>>(); },
     [] { throw EFeatException(EFeatFeatureNotFound("Corner-fit: Corner boundary not found.")); }},
    {"STypeCorner", [] { return std::make_unique<_FeatSTypeCorner<double>>(); },
     [] {
         throw EFeatException(EFeatFeatureNotFound(
             "STypeCorner-fit: Unable to extract bounding plane(s) from empty scan line(s)"));
     }},
    {"Edge", [] { return std::make_unique<_FeatEdge<double>>(); },
     [] {
         throw EFeatException(EFeatFeatureNotFound("Edge-fit: Cannot extract feature from empty scan line"));
     }},
    {"FixtureEdge", [] { return std::make_unique<_FeatFixtureEdge<double>>(); },
     [] {
         throw EFeatException(EFeatFeatureNotFound("Edge-fit: Cannot extract feature from empty scan line"));
     }},
    // No first surface: no scan line to take the sides or the border from.
    {"GapFlush", [] { return std::make_unique<_FeatGapFlush<double>>(); },
     [] {
         throw EFeatException(
             EFeatFeatureNotFound("GapFlush-fit: Cannot extract feature from empty scan line"));
     }},
    // Not a single line: the plane is fitted over no points.
    {"Patch", [] { return std::make_unique<_FeatPatch<double>>(); },
     [] { throw EFeatException(EFeatExceededFitThreshold("Plane not found after maximal iterations.")); }},
    // Raised after the working set is gone, as its own class.
    {"MinRange", [] { return std::make_unique<_FeatMinRange<double>>(); },
     [] { throw EFeatFeatureNotFound("MinRange: Extreme point not found within selected volume."); }},
    {"LineRange", [] { return std::make_unique<_FeatLineRange<double>>(); },
     [] { throw EFeatException(EFeatFeatureNotFound("LineRange: No intersection point found.")); }},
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
