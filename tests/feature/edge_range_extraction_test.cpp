// The edge kinds at the ends of a line scanner's working range: fine point spacing with strays near the
// surface, a reflection on one line at the edge, a nominal band over a wall, floors that drop by less
// than the least drop height or by about it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/scan_set.h"
#include "feature/feat_edge.h"
#include "feature/feat_edge_ref_pair.h"
#include "feature/feat_fixture_edge.h"
#include "tests/feature/extraction_expectations.h"
#include "tests/support/synthetic_profiles.h"

namespace ZELM {
namespace edge_range {
namespace {

using testing_support::EdgeBeyond;
using testing_support::edgeProfile;
using testing_support::EdgeShape;
using testing_support::farTiltedPose;
using testing_support::ScanOptions;
using testing_support::scanProfile;

enum class Kind { Edge, Fixture, Nominal, Pair };

MathVector rotated(const MathVector& v) {
    return farTiltedPose().apply(v) - farTiltedPose().getTranslation();
}

const MathVector kUp = rotated(MathVector(0.0, 0.0, 1.0));
const MathVector kTowardEdge = rotated(MathVector(-1.0, 0.0, 0.0)); // the sheet lies at +x of its edge

double degreesBetween(const MathVector& a, const MathVector& b) {
    return std::acos(std::clamp(a.dot(b) / (a.length() * b.length()), -1.0, 1.0)) * 180.0 / std::acos(-1.0);
}

// A sheet over the last 60% of every line, a floor below the rest; the part tilted far from the origin.
struct EdgeScan {
    double pointSpacing = 100.0;
    double lineAngleDegrees = 15.0;
    double sigma = 5.0;
    double floorDepth = 2500.0;
    double filletRadius = 200.0;
    double outlierFraction = 0.0; // near the surface: 0.1 to 2 mm off it
    int burstFrame = -1;          // a reflection on this line just before the edge (-1: none)
    std::uint64_t seed = 5;
};

constexpr double kEdgeX = -2500.0;

std::unique_ptr<_ScanSet<double>> scan(const EdgeScan& s, bool withOutliers = true) {
    EdgeShape shape;
    shape.edgeX = kEdgeX;
    shape.beyond = EdgeBeyond::Floor;
    shape.floorDepth = s.floorDepth;
    shape.halfWidth = 12500.0;
    testing_support::Profile profile = edgeProfile(shape);
    profile.filletRadius = s.filletRadius;
    ScanOptions options;
    options.pose = farTiltedPose();
    options.pointSpacing = s.pointSpacing;
    options.lineSpacing = 250.0;
    options.lineAngleDegrees = s.lineAngleDegrees;
    options.gridOffsetX = 37.0;
    options.noiseSigma = s.sigma;
    options.noiseAlongWorldZ = true;
    options.seed = s.seed;
    if (withOutliers) {
        options.outlierFraction = s.outlierFraction;
        options.outlierDistanceMin = 100.0;
        options.outlierDistance = 2000.0;
        if (s.burstFrame >= 0) {
            // Two samples dipping 600 from 250 before the edge, walked into just before it.
            options.burstFrame = s.burstFrame;
            options.burstCount = 2;
            options.burstAt = (kEdgeX + 250.0 + shape.halfWidth) / (2.0 * shape.halfWidth);
            options.burstDistance = -600.0;
        }
    }
    return scanProfile(profile, options);
}

std::unique_ptr<_FeatEdge<double>> record(Kind kind, double searchRadius = 1000.0) {
    std::unique_ptr<_FeatEdge<double>> r;
    if (kind == Kind::Fixture)
        r = std::make_unique<_FeatFixtureEdge<double>>();
    else if (kind == Kind::Pair)
        r = std::make_unique<_FeatEdgeRefPair<double>>();
    else
        r = std::make_unique<_FeatEdge<double>>();
    if (auto* fixture = dynamic_cast<_FeatFixtureEdge<double>*>(r.get()))
        fixture->setSearchDirection(1); // walk from the lines' ends, on the sheet
    if (kind == Kind::Nominal || kind == Kind::Pair) {
        r->setLocation(farTiltedPose().apply(MathVector(kEdgeX, 1000.0, 0.0)));
        r->setOrientation(kUp);
        r->setDirection(kTowardEdge);
        r->setSearchRadius(searchRadius);
    }
    return r;
}

std::unique_ptr<_FeatCommon<double>> extract(Kind kind, const _ScanSet<double>& part, const EdgeScan& s,
                                             double searchRadius = 1000.0) {
    const auto r = record(kind, searchRadius);
    if (kind != Kind::Pair)
        return r->extract(part);
    EdgeScan cad = s;
    cad.sigma = 0.0;
    const auto reference = scan(cad, false);
    return static_cast<_FeatEdgeRefPair<double>&>(*r).extractPair(*reference, part);
}

MathVector directionOf(const _FeatCommon<double>& result) {
    return static_cast<const _FeatEdge<double>&>(result).getDirection();
}

// Height above the sheet and distance across the edge (positive: beyond it) of the result.
struct Offsets {
    double height;
    double across;
};

Offsets offsetsOf(const _FeatCommon<double>& result) {
    const MathVector d = result.getLocation().getCoordinates() - farTiltedPose().apply(MathVector(kEdgeX, 0.0, 0.0));
    return {d.dot(kUp), d.dot(kTowardEdge)};
}

// Strays near the surface at fine spacing, several per line, and a reflection on the first or the last
// line where the walk meets the edge: each kind stays within its goal (10 um high, 0.1 degree) and within
// a fifth of it of the same scan without them.
struct StrayCase {
    const char* name;
    Kind kind;
    EdgeScan scan;
};

EdgeScan fine(double spacing, double fraction) {
    EdgeScan s;
    s.pointSpacing = spacing;
    s.outlierFraction = fraction;
    return s;
}

EdgeScan reflection(int frame, double lineAngle) {
    EdgeScan s;
    s.burstFrame = frame;
    s.lineAngleDegrees = lineAngle;
    return s;
}

const StrayCase kStrayCases[] = {
    {"EdgeFine20", Kind::Edge, fine(20.0, 0.005)},
    {"FixtureFine30", Kind::Fixture, fine(30.0, 0.002)},
    {"NominalFine50", Kind::Nominal, fine(50.0, 0.005)},
    {"PairFine20", Kind::Pair, fine(20.0, 0.003)},
    {"EdgeReflectionFirstLine", Kind::Edge, reflection(0, 0.0)},
    {"FixtureReflectionLastLine", Kind::Fixture, reflection(100, 5.0)},
};

class EdgeWithStrays : public ::testing::TestWithParam<StrayCase> {};

TEST_P(EdgeWithStrays, WithinGoalAndNearTheCleanScan) {
    const StrayCase& c = GetParam();
    const auto withStrays = extract(c.kind, *scan(c.scan), c.scan);
    const auto clean = extract(c.kind, *scan(c.scan, false), c.scan);

    const Offsets offsets = offsetsOf(*withStrays);
    EXPECT_LT(std::abs(offsets.height), 10.0);
    EXPECT_LT(std::abs(offsets.across), c.scan.pointSpacing);
    EXPECT_LT(degreesBetween(directionOf(*withStrays), kTowardEdge), 0.1);
    EXPECT_LT(degreesBetween(directionOf(*withStrays), directionOf(*clean)), 0.02);
    EXPECT_LT(std::abs(offsets.height - offsetsOf(*clean).height), 2.0);
}

INSTANTIATE_TEST_SUITE_P(Scans, EdgeWithStrays, ::testing::ValuesIn(kStrayCases),
                         [](const ::testing::TestParamInfo<StrayCase>& info) { return info.param.name; });

// A nominal band narrower than the wall below the edge sets the wall aside: every line's selection ends
// at its last sheet point, and the edge lies half a step beyond, where the sheet ends on average. Lines
// at an angle spread where the samples fall, so the edge line's mean error shows.
class NominalEdgeOverAWall : public ::testing::TestWithParam<double> {};

TEST_P(NominalEdgeOverAWall, WithinAFifthOfASpacingAcross) {
    EdgeScan s;
    s.lineAngleDegrees = GetParam();
    s.filletRadius = 0.0;
    const auto result = extract(Kind::Nominal, *scan(s), s, 600.0);
    EXPECT_LT(std::abs(offsetsOf(*result).across), 0.2 * s.pointSpacing);
    EXPECT_LT(std::abs(offsetsOf(*result).height), 10.0);
}

INSTANTIATE_TEST_SUITE_P(LineAngles, NominalEdgeOverAWall, ::testing::Values(5.0, 15.0, 30.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return "Degrees" + std::to_string(static_cast<int>(info.param));
                         });

// The least drop height is 300 (Extrusion 0): a floor nearer than that gives no drop, and one within a
// few sigma beyond it (310 at sigma 5) leaves the noise to decide where each line drops; both are refused
// by every kind. A floor clear of it, or a rounded top falling into a deep floor, is found.
struct FloorCase {
    const char* name;
    double floorDepth;
    double filletRadius;
    const char* refusal; // nullptr: found within goal
};

const FloorCase kFloorCases[] = {
    {"Floor100", 100.0, 0.0, "Edge-fit: The surface steps by less than the edge drop height"},
    {"Floor200", 200.0, 50.0, "Edge-fit: The surface steps by less than the edge drop height"},
    {"Floor310", 310.0, 0.0, "Edge-fit: The drop off the edge is within the noise of the edge drop height"},
    {"Floor400", 400.0, 0.0, nullptr},
    {"Rounding3000", 8000.0, 3000.0, nullptr},
};

class EdgeOverAFloor : public ::testing::TestWithParam<FloorCase> {};

TEST_P(EdgeOverAFloor, FoundOrRefused) {
    const FloorCase& c = GetParam();
    EdgeScan s;
    s.floorDepth = c.floorDepth;
    s.filletRadius = c.filletRadius;
    for (const Kind kind : {Kind::Edge, Kind::Fixture, Kind::Nominal}) {
        const auto part = scan(s);
        if (c.refusal != nullptr) {
            test::expectFeatureErrorCopy([&] { extract(kind, *part, s); }, test::featureNotFoundText(c.refusal));
            continue;
        }
        const auto result = extract(kind, *part, s);
        // The drop-off rule finds a rounded top where it has fallen the drop height.
        const double r = c.filletRadius;
        const double inset = r > 300.0 ? r - std::sqrt(2.0 * r * 300.0 - 300.0 * 300.0) : 0.0;
        EXPECT_LT(std::abs(offsetsOf(*result).across + inset), s.pointSpacing);
        EXPECT_LT(std::abs(offsetsOf(*result).height), 10.0);
        EXPECT_LT(degreesBetween(directionOf(*result), kTowardEdge), 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P(Floors, EdgeOverAFloor, ::testing::ValuesIn(kFloorCases),
                         [](const ::testing::TestParamInfo<FloorCase>& info) { return info.param.name; });

} // namespace
} // namespace edge_range
} // namespace ZELM
