// Every kind measures a part a kilometre from the origin as it measures the same part at the origin:
// the same scan (same points in the part's own frame, same noise) is posed at 0, 10 m, 100 m and 1 km,
// and each result is compared with the truth and with the result at the origin.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/geo_functions.h"
#include "feature/feat_corner.h"
#include "feature/feat_cylinder.h"
#include "feature/feat_edge.h"
#include "feature/feat_gap_flush.h"
#include "feature/feat_hex_hole.h"
#include "feature/feat_hole.h"
#include "feature/feat_min_range.h"
#include "feature/feat_patch.h"
#include "feature/feat_round_slot.h"
#include "feature/feat_s_type_corner.h"
#include "feature/feat_sphere.h"
#include "feature/feat_square_slot.h"
#include "feature/feat_vertex_corner.h"
#include "tests/support/synthetic_cylinder.h"
#include "tests/support/synthetic_hex_hole.h"
#include "tests/support/synthetic_panels.h"
#include "tests/support/synthetic_profiles.h"
#include "tests/support/synthetic_scan.h"
#include "tests/support/synthetic_slot.h"

namespace ZELM {
namespace {

using namespace testing_support;

// The part is tilted so no axis of it is a coordinate axis, and moved along a slanted line.
MathMatrix poseAt(double distance) {
    return makePose(20.0, -35.0, MathVector(0.6, -0.48, 0.64) * distance);
}

// What a kind measures: a location, a unit orientation and direction (zero when the kind has none),
// and one size (radius, width, gap; 0 when it has none).
struct Measure {
    MathVector location;
    MathVector orientation;
    MathVector direction;
    double size = 0.0;
};

// The truth in the part's frame: the location (when the kind's location is a point of the part that a
// table can state) and the size.
struct Truth {
    std::optional<MathVector> location;
    std::optional<double> size;
    double tolerance; // of location and size against the truth, micrometres
};

struct KindCase {
    const char* name;
    std::function<Measure(const MathMatrix& pose)> measure;
    Truth truth;
};

Measure measureOf(const _FeatCommon<double>& result, double size) {
    return {result.getLocation().getCoordinates(), result.getOrientation(), result.getDirection(), size};
}

template <class Record> const Record& as(const std::unique_ptr<_FeatCommon<double>>& result) {
    return dynamic_cast<const Record&>(*result);
}

ScanOptions scanner(const MathMatrix& pose, double pointSpacing, double lineSpacing, double noise = 0.0) {
    ScanOptions options;
    options.pose = pose;
    options.pointSpacing = pointSpacing;
    options.lineSpacing = lineSpacing;
    options.noiseSigma = noise;
    options.seed = 3;
    return options;
}

MathVector turned(const MathMatrix& pose, const MathVector& v) {
    return _transformDirection(pose, v);
}

// An odd half width keeps grid points off the rims of the openings.
constexpr double kOffGridHalfWidth = 15013.7;

const KindCase kKinds[] = {
    {"Sphere",
     [](const MathMatrix& pose) {
         const auto scan = scanSphereCap(SphereCap{12700.0, 60.0}, scanner(pose, 300.0, 300.0));
         const auto result = _FeatSphere<double>().extract(*scan);
         return measureOf(*result, as<_FeatSphere<double>>(result).getRadius());
     },
     {MathVector(), 12700.0, 1e-3}},
    {"Hole",
     [](const MathMatrix& pose) {
         const auto scan =
             scanPlateWithHole(PlateWithHole{kOffGridHalfWidth, 5000.0}, scanner(pose, 100.0, 400.0));
         const auto result = _FeatHole<double>().extract(*scan);
         return measureOf(*result, as<_FeatHole<double>>(result).getRadius());
     },
     {MathVector(), 5000.0, 100.0}},
    {"HexHole",
     [](const MathMatrix& pose) {
         const auto scan = scanPlateWithHexHole(PlateWithHexHole{kOffGridHalfWidth, 5000.0, 10.0},
                                                scanner(pose, 100.0, 200.0));
         const auto result = _FeatHexHole<double>().extract(*scan);
         return measureOf(*result, as<_FeatHexHole<double>>(result).getRadius());
     },
     {MathVector(), 5000.0, 150.0}},
    {"RoundSlot",
     [](const MathMatrix& pose) {
         const auto scan = scanPlateWithSlot(PlateWithSlot{kOffGridHalfWidth, 16000.0, 6000.0, 30.0, true},
                                             scanner(pose, 100.0, 200.0, 0.2));
         const auto result = _FeatRoundSlot<double>().extract(*scan);
         return measureOf(*result, as<_FeatSlot<double>>(result).getWidth());
     },
     {MathVector(), 6000.0, 150.0}},
    {"SquareSlot",
     [](const MathMatrix& pose) {
         const auto scan = scanPlateWithSlot(PlateWithSlot{kOffGridHalfWidth, 16000.0, 6000.0, 30.0, false},
                                             scanner(pose, 100.0, 200.0, 0.2));
         const auto result = _FeatSquareSlot<double>().extract(*scan);
         return measureOf(*result, as<_FeatSlot<double>>(result).getWidth());
     },
     {MathVector(), 6000.0, 150.0}},
    {"VertexCorner",
     [](const MathMatrix& pose) {
         ThreePlaneVertex corner;
         corner.halfWidth = 25000.0;
         const auto scan = scanThreePlaneVertex(corner, scanner(pose, 250.0, 250.0));
         const auto result = _FeatVertexCorner<double>().extract(*scan);
         return measureOf(*result, 0.0);
     },
     {MathVector(), std::nullopt, 1.0}},
    {"Corner",
     [](const MathMatrix& pose) {
         const auto scan = scanProfile(cornerProfile(60.0, 30.0, 20000.0), scanner(pose, 200.0, 500.0));
         const auto result = _FeatCorner<double>().extract(*scan);
         return measureOf(*result, 0.0);
     },
     {MathVector(), std::nullopt, 1e-3}},
    {"STypeCorner",
     [](const MathMatrix& pose) {
         const auto scan = scanProfile(stepProfile(StepShape{}), scanner(pose, 100.0, 1000.0));
         const auto result = _FeatSTypeCorner<double>().extract(*scan);
         return measureOf(*result, 0.0);
     },
     {std::nullopt, std::nullopt, 0.0}},
    {"Edge",
     [](const MathMatrix& pose) {
         const auto scan = scanProfile(edgeProfile(EdgeShape{50.0}), scanner(pose, 100.0, 500.0, 2.0));
         const auto result = _FeatEdge<double>().extract(*scan);
         return measureOf(*result, 0.0);
     },
     {std::nullopt, std::nullopt, 0.0}},
    {"GapFlush",
     [](const MathMatrix& pose) {
         const auto scan =
             scanPanelsWithGap(PanelsWithGap{12500.0, 3000.0, 1000.0}, scanner(pose, 50.0, 1000.0, 5.0));
         const auto result = _FeatGapFlush<double>().extract(*scan);
         return measureOf(*result, as<_FeatGapFlush<double>>(result).getGap());
     },
     {std::nullopt, std::nullopt, 0.0}},
    {"Cylinder",
     [](const MathMatrix& pose) {
         const CylinderAcrossLines shape{8000.0, 90.0, 20000.0, false};
         const auto scan = scanCylinder(shape, scanner(pose, 100.0, 400.0));
         _FeatCylinder<double> nominal(_GeoPoint<double>(pose.getTranslation()),
                                       turned(pose, cylinderAxisDirection(shape)), 0.0, 0.0);
         const auto result = nominal.extract(*scan);
         return measureOf(*result, as<_FeatCylinder<double>>(result).getRadius());
     },
     {std::nullopt, 8000.0, 50.0}},
    {"Patch",
     [](const MathMatrix& pose) {
         const auto scan = scanPlate(Plate{10000.0}, scanner(pose, 100.0, 500.0, 5.0));
         // Off the grid, so no point lies on the rim of the search region.
         _FeatPatch<double> nominal(pose.apply(MathVector(1013.7, 2027.3, 3000.0)),
                                    turned(pose, MathVector(0.0, 0.0, 1.0)));
         nominal.setSearchRadius(3000.0);
         const auto result = nominal.extract(*scan);
         return measureOf(*result, 0.0);
     },
     {MathVector(1013.7, 2027.3, 0.0), std::nullopt, 5.0}},
    {"MinRange",
     [](const MathMatrix& pose) {
         const auto scan = scanBump(Bump{}, scanner(pose, 100.0, 200.0));
         _FeatMinRange<double> nominal(pose.apply(MathVector()), turned(pose, MathVector(0.0, 0.0, 1.0)));
         const auto result = nominal.extract(*scan);
         return measureOf(*result, 0.0);
     },
     {MathVector(0.0, 0.0, 2000.0), std::nullopt, 1e-3}},
};

const double kDistances[] = {1.0e7, 1.0e8, 1.0e9}; // 10 m, 100 m, 1 km

class FarFromOrigin : public ::testing::TestWithParam<KindCase> {};

TEST_P(FarFromOrigin, MeasuresAsAtTheOrigin) {
    const KindCase& kind = GetParam();
    const MathMatrix home = poseAt(0.0);
    const Measure atOrigin = kind.measure(home);
    for (const double distance : kDistances) {
        SCOPED_TRACE(std::to_string(distance / 1e6) + " m");
        const MathMatrix pose = poseAt(distance);
        const Measure far = kind.measure(pose);
        // The same part seen from the origin: moved back by the pose's translation.
        const MathVector location = far.location - pose.getTranslation();
        EXPECT_LT((location - atOrigin.location).length(), 1e-3);
        EXPECT_LT((far.orientation - atOrigin.orientation).length(), 1e-9);
        EXPECT_LT((far.direction - atOrigin.direction).length(), 1e-9);
        EXPECT_NEAR(far.size, atOrigin.size, 1e-3);
        if (kind.truth.location) {
            EXPECT_LT((far.location - pose.apply(*kind.truth.location)).length(), kind.truth.tolerance);
        }
        if (kind.truth.size) {
            EXPECT_NEAR(far.size, *kind.truth.size, kind.truth.tolerance);
        }
    }
    if (kind.truth.location) {
        EXPECT_LT((atOrigin.location - home.apply(*kind.truth.location)).length(), kind.truth.tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FarFromOrigin, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace ZELM
