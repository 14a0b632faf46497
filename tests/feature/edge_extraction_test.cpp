#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/geo_functions.h"
#include "core/scan_set.h"
#include "feature/edge_line_growth.h"
#include "feature/feat_edge.h"
#include "feature/feat_edge_ref_pair.h"
#include "feature/feat_fixture_edge.h"
#include "fit/feat_algorithm_parameters.h"
#include "tests/feature/expect_error.h"
#include "tests/feature/extraction_expectations.h"
#include "tests/support/synthetic_profiles.h"

namespace ZELM {
namespace {

using testing_support::EdgeBeyond;
using testing_support::edgeProfile;
using testing_support::EdgeShape;
using testing_support::farTiltedPose;
using testing_support::ScanOptions;
using testing_support::scanProfile;

constexpr double kPointSpacing = 100.0;
// Midway between two samples, so the last sheet point and the first point beyond lie half a spacing off.
constexpr double kEdgeOffset = 50.0;

MathVector rotated(const MathMatrix& pose, const MathVector& v) {
    return pose.apply(v) - pose.getTranslation();
}

// Exact scan lines: on a sheet that ends in air each one is straight, and the line spacing is measured
// between the lines themselves.
ScanOptions edgeScanner(bool singleLine) {
    ScanOptions options;
    options.pose = farTiltedPose();
    options.pointSpacing = kPointSpacing;
    options.lineSpacing = singleLine ? 100000.0 : 500.0;
    return options;
}

// Where the result lies from the true edge line: across it in the sheet, above the sheet, along it.
struct EdgeOffsets {
    double across;
    double height;
    double along;
};

EdgeOffsets offsetsFrom(const _GeoPoint<double>& location, const MathMatrix& pose, double edgeX) {
    const MathVector d = location.getCoordinates() - pose.apply(MathVector(edgeX, 0.0, 0.0));
    return {d.dot(rotated(pose, MathVector(1.0, 0.0, 0.0))), d.dot(rotated(pose, MathVector(0.0, 0.0, 1.0))),
            d.dot(rotated(pose, MathVector(0.0, 1.0, 0.0)))};
}

enum class Walk { Free, NominalTowardHead, NominalTowardTail };

struct EdgeCase {
    const char* name;
    Walk walk;
    unsigned edgeLocation;
    unsigned edgeProjection;
    EdgeBeyond beyond;
    bool singleLine;
};

// The extreme-point rule takes the far end of whatever lies beyond the edge (the nominal's band holds
// it back in the first pass only), so it is shown on sheets that end in air.
const EdgeCase kEdgeCases[] = {
    {"FreeDrop", Walk::Free, 0, 0, EdgeBeyond::Air, false},
    {"FreeDropMean", Walk::Free, 0, 1, EdgeBeyond::Air, false},
    {"FreeExtreme", Walk::Free, 1, 0, EdgeBeyond::Air, false},
    {"FreeExtremeMean", Walk::Free, 1, 1, EdgeBeyond::Air, false},
    {"HeadDrop", Walk::NominalTowardHead, 0, 0, EdgeBeyond::Air, false},
    {"HeadDropMean", Walk::NominalTowardHead, 0, 1, EdgeBeyond::Air, false},
    {"HeadExtreme", Walk::NominalTowardHead, 1, 0, EdgeBeyond::Air, false},
    {"HeadExtremeMean", Walk::NominalTowardHead, 1, 1, EdgeBeyond::Air, false},
    {"TailDrop", Walk::NominalTowardTail, 0, 0, EdgeBeyond::Air, false},
    {"TailDropMean", Walk::NominalTowardTail, 0, 1, EdgeBeyond::Air, false},
    {"TailExtreme", Walk::NominalTowardTail, 1, 0, EdgeBeyond::Air, false},
    {"TailExtremeMean", Walk::NominalTowardTail, 1, 1, EdgeBeyond::Air, false},
    {"FreeFloor", Walk::Free, 0, 0, EdgeBeyond::Floor, false},
    {"FreeBent", Walk::Free, 0, 0, EdgeBeyond::Bent, false},
    {"OneLine", Walk::Free, 0, 0, EdgeBeyond::Air, true},
    {"OneLineTail", Walk::NominalTowardTail, 1, 0, EdgeBeyond::Air, true},
};

class EdgeExtraction : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeExtraction, WithinAPointSpacing) {
    const EdgeCase& c = GetParam();
    EdgeShape shape;
    // Walking from the tail (the free walk, or a nominal pointing to the head) needs the sheet there.
    shape.sheetSide = c.walk == Walk::NominalTowardTail ? -1 : 1;
    shape.edgeX = shape.sheetSide * kEdgeOffset;
    shape.beyond = c.beyond;
    const ScanOptions options = edgeScanner(c.singleLine);
    const auto scan = scanProfile(edgeProfile(shape), options);
    const MathVector up = rotated(options.pose, MathVector(0.0, 0.0, 1.0));
    const MathVector towardEdge = rotated(options.pose, MathVector(-shape.sheetSide, 0.0, 0.0));
    const double nominalY = c.singleLine ? -shape.halfWidth : 2000.0;

    _FeatEdge<double> nominal;
    nominal.setEdgeLocation(c.edgeLocation);
    nominal.setEdgeProjection(c.edgeProjection);
    if (c.walk != Walk::Free) {
        nominal.setLocation(
            options.pose.apply(MathVector(shape.edgeX - 300.0 * shape.sheetSide, nominalY, 0.0)));
        nominal.setOrientation(-up); // the result's normal is turned to the nominal's side
        nominal.setDirection(towardEdge);
        nominal.setSearchRadius(1000.0);
    }
    const auto result = nominal.extract(*scan);

    const EdgeOffsets offsets = offsetsFrom(result->getLocation(), options.pose, shape.edgeX);
    EXPECT_LT(std::abs(offsets.across), kPointSpacing);
    EXPECT_LT(std::abs(offsets.height), 10.0);
    if (c.walk != Walk::Free) {
        EXPECT_NEAR(offsets.along, nominalY, 1.0);
    }
    EXPECT_NEAR(result->getDirection().dot(towardEdge), 1.0, 1e-3);
    if (!c.singleLine) {
        const double side = result->getOrientation().dot(up);
        EXPECT_NEAR(c.walk == Walk::Free ? std::abs(side) : -side, 1.0, 1e-4);
    }
    EXPECT_EQ(result->getKey(), "<FeatEdgeKey/>");
    EXPECT_EQ(result->getAxisStatisticsList().size(), c.singleLine ? 1u : 2u);
    // One line publishes its edge point; more lines publish an edge point per line.
    const std::size_t published = result->getIntermediateResult().size();
    if (c.singleLine) {
        EXPECT_EQ(published, 1u);
    } else {
        EXPECT_GT(published, 70u);
        EXPECT_LE(published, 81u);
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, EdgeExtraction, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) { return info.param.name; });

// The fixture edge walks from the head for SearchDirection 0 and from the tail otherwise; the part
// fills the first 40% of each line walked, a floor the rest.
class FixtureEdgeExtraction : public ::testing::TestWithParam<unsigned> {};

TEST_P(FixtureEdgeExtraction, EdgeBeforeFloor) {
    const unsigned searchDirection = GetParam();
    EdgeShape shape;
    shape.sheetSide = searchDirection == 0 ? -1 : 1;
    shape.edgeX = shape.sheetSide * (0.1 * 2.0 * shape.halfWidth - kEdgeOffset);
    shape.beyond = EdgeBeyond::Floor;
    const ScanOptions options = edgeScanner(false);
    const auto scan = scanProfile(edgeProfile(shape), options);
    _FeatFixtureEdge<double> nominal;
    nominal.setSearchDirection(searchDirection);

    const auto result = nominal.extract(*scan);

    const EdgeOffsets offsets = offsetsFrom(result->getLocation(), options.pose, shape.edgeX);
    EXPECT_LT(std::abs(offsets.across), kPointSpacing);
    EXPECT_LT(std::abs(offsets.height), 10.0);
    EXPECT_NEAR(result->getDirection().dot(rotated(options.pose, MathVector(-shape.sheetSide, 0.0, 0.0))),
                1.0, 1e-3);
    EXPECT_EQ(result->getKey(), "<FeatFixtureEdgeKey/>");
    EXPECT_NE(dynamic_cast<const _FeatFixtureEdge<double>*>(result.get()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Walks, FixtureEdgeExtraction, ::testing::Values(0u, 1u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return "Direction" + std::to_string(info.param);
                         });

// Scans as a line scanner takes them: lines at an angle to the edge, the part tilted about a metre from
// the origin, noise along the view axis with outliers, or exact lines. Whatever lies beyond the edge, the
// result lies on the edge line within a point spacing, at the sheet's height within 10, with its normal
// and direction within 0.1 degree.
enum class Run { Free, Nominal, Fixture, Pair };

struct ObliqueCase {
    const char* name;
    Run run;
    double edgeX;
    int sheetSide;
    EdgeBeyond beyond;
    unsigned edgeProjection;
    double lineAngleDegrees;
    double gridOffset;
    bool noisy;
    std::uint64_t seed = 17;
    double searchRadius = 1000.0;
    unsigned edgeLocation = 0;
};

// The sheet covers 62% of each line, or 30% (narrow) with a floor 2.5 mm below.
const ObliqueCase kObliqueCases[] = {
    {"FreeFloorNoisy15", Run::Free, -2500.0, 1, EdgeBeyond::Floor, 0, 15.0, 0.0, true},
    {"FreeAirExact30", Run::Free, -2500.0, 1, EdgeBeyond::Air, 0, 30.0, 37.0, false},
    {"FixtureFloorNoisy30", Run::Fixture, -2500.0, 1, EdgeBeyond::Floor, 0, 30.0, 37.0, true},
    {"MeanHeightNoisy0", Run::Free, -2500.0, 1, EdgeBeyond::Air, 1, 0.0, 0.0, true},
    {"MeanHeightNoisy5", Run::Free, -2500.0, 1, EdgeBeyond::Air, 1, 5.0, 37.0, true},
    // No point falls on the rounded top of the edge: every line ends its walk at its farthest point.
    {"NominalFloorExact0", Run::Nominal, -2500.0, 1, EdgeBeyond::Floor, 0, 0.0, 87.0, false},
    {"NominalHeadFloorNoisy15", Run::Nominal, 2500.0, -1, EdgeBeyond::Floor, 0, 15.0, 37.0, true},
    // The points just past the rounded top lie 311 deep, 11 beyond the drop height: a surface plane that
    // outliers tilt makes the lines at one end of the edge take the next point, 100 on.
    {"NominalFloorNoisy0", Run::Nominal, -2500.0, 1, EdgeBeyond::Floor, 0, 0.0, 37.0, true, 20},
    {"NarrowFloorNoisy5", Run::Free, 4000.0, 1, EdgeBeyond::Floor, 0, 5.0, 0.0, true},
    {"FixtureNarrowHeadNoisy15", Run::Fixture, -4000.0, -1, EdgeBeyond::Floor, 0, 15.0, 37.0, true},
    // The sheet over 30% of each line: at 30 degrees some lines run wholly over the floor.
    {"NarrowFloorExact30", Run::Free, 5000.0, 1, EdgeBeyond::Floor, 0, 30.0, 0.0, false},
    {"FixtureNarrowHeadExact30", Run::Fixture, -5000.0, -1, EdgeBeyond::Floor, 0, 30.0, 37.0, false},
    {"PairOnExactLines15", Run::Pair, -2500.0, 1, EdgeBeyond::Air, 0, 15.0, 0.0, true},
    // A band narrower than the drop to the floor or the bend keeps what lies beyond the edge out of every
    // edge walk, not only the first.
    {"BandHeadFloorMeanHeight0", Run::Nominal, 2500.0, -1, EdgeBeyond::Floor, 1, 0.0, 37.0, false, 17, 600.0},
    {"BandHeadBentExact0", Run::Nominal, 2500.0, -1, EdgeBeyond::Bent, 0, 0.0, 37.0, false, 17, 600.0},
    {"BandFloorExtremeNoisy15", Run::Nominal, -2500.0, 1, EdgeBeyond::Floor, 0, 15.0, 37.0, true, 17, 600.0,
     1},
};

class ObliqueEdgeExtraction : public ::testing::TestWithParam<ObliqueCase> {};

ScanOptions obliqueScanner(const ObliqueCase& c, bool noisy, double gridOffset) {
    ScanOptions options;
    options.pose = farTiltedPose();
    options.pointSpacing = kPointSpacing;
    options.lineSpacing = 250.0;
    options.lineAngleDegrees = c.lineAngleDegrees;
    options.gridOffsetX = gridOffset;
    options.gridOffsetY = gridOffset;
    options.noiseAlongWorldZ = true;
    options.noiseSigma = noisy ? 5.0 : 0.0;
    options.outlierFraction = noisy ? 0.002 : 0.0;
    options.outlierDistance = 1500.0;
    options.seed = c.seed;
    return options;
}

double degreesBetween(const MathVector& a, const MathVector& b) {
    return std::acos(std::clamp(a.dot(b) / (a.length() * b.length()), -1.0, 1.0)) * 180.0 / std::acos(-1.0);
}

// Where the edge lies above the sheet. Kept at the mean height of its edge points, the edge lies where
// the lines leave the sheet: beyond a drop that is on the wall or the bend, and within the nominal's band
// when it has one (not on the floor beyond).
double edgeHeight(const ObliqueCase& c, const _FeatCommon<double>& result, const MathMatrix& pose,
                  double edgeX) {
    if (c.edgeProjection == 0 || c.beyond == EdgeBeyond::Air)
        return 0.0;
    const auto& points = result.getIntermediateResult();
    double sum = 0.0;
    double deepest = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double height =
            offsetsFrom(dynamic_cast<const _GeoPoint<double>&>(*points.at(i)), pose, edgeX).height;
        sum += height;
        deepest = std::max(deepest, std::abs(height));
    }
    if (c.run == Run::Nominal) {
        EXPECT_LE(deepest, c.searchRadius);
    }
    EXPECT_GT(points.size(), 0u);
    return points.size() == 0 ? 0.0 : sum / static_cast<double>(points.size());
}

TEST_P(ObliqueEdgeExtraction, OnTheEdgeOrRefused) {
    const ObliqueCase& c = GetParam();
    EdgeShape shape;
    shape.edgeX = c.edgeX;
    shape.sheetSide = c.sheetSide;
    shape.beyond = c.beyond;
    shape.floorDepth = 2500.0;
    shape.halfWidth = 12500.0;
    const ScanOptions options = obliqueScanner(c, c.noisy, c.gridOffset);
    const auto scan = scanProfile(edgeProfile(shape), options);
    const MathVector up = rotated(options.pose, MathVector(0.0, 0.0, 1.0));
    const MathVector towardEdge = rotated(options.pose, MathVector(-shape.sheetSide, 0.0, 0.0));

    std::unique_ptr<_FeatEdge<double>> record;
    if (c.run == Run::Free || c.run == Run::Nominal)
        record = std::make_unique<_FeatEdge<double>>();
    else if (c.run == Run::Fixture)
        record = std::make_unique<_FeatFixtureEdge<double>>();
    else
        record = std::make_unique<_FeatEdgeRefPair<double>>();
    if (auto* fixture = dynamic_cast<_FeatFixtureEdge<double>*>(record.get()))
        fixture->setSearchDirection(shape.sheetSide > 0 ? 1u : 0u);
    record->setEdgeProjection(c.edgeProjection);
    record->setEdgeLocation(c.edgeLocation);
    if (c.run == Run::Nominal || c.run == Run::Pair) {
        record->setLocation(options.pose.apply(MathVector(shape.edgeX, 1000.0, 0.0)));
        record->setOrientation(up);
        record->setDirection(towardEdge);
        record->setSearchRadius(c.searchRadius);
    }
    std::unique_ptr<_FeatCommon<double>> result;
    if (c.run == Run::Pair) {
        // The CAD reference: exact lines on a grid of its own.
        const auto reference = scanProfile(edgeProfile(shape), obliqueScanner(c, false, 125.0));
        result = static_cast<_FeatEdgeRefPair<double>&>(*record).extractPair(*reference, *scan);
        const EdgePair<double> pair = static_cast<const _FeatEdgeRefPair<double>&>(*result).getEdgePair();
        const EdgeOffsets offsets = offsetsFrom(pair.reference.getLocation(), options.pose, shape.edgeX);
        EXPECT_LT(std::abs(offsets.across), kPointSpacing);
        EXPECT_LT(std::abs(offsets.height), 10.0);
    } else {
        result = record->extract(*scan);
    }

    const EdgeOffsets offsets = offsetsFrom(result->getLocation(), options.pose, shape.edgeX);
    EXPECT_LT(std::abs(offsets.across), kPointSpacing);
    EXPECT_LT(std::abs(offsets.height - edgeHeight(c, *result, options.pose, shape.edgeX)), 10.0);
    const double tilt = degreesBetween(result->getOrientation(), up);
    EXPECT_LT(c.run == Run::Nominal || c.run == Run::Pair ? tilt : std::min(tilt, 180.0 - tilt), 0.1);
    EXPECT_LT(degreesBetween(static_cast<const _FeatEdge<double>&>(*result).getDirection(), towardEdge), 0.1);
}

INSTANTIATE_TEST_SUITE_P(Scans, ObliqueEdgeExtraction, ::testing::ValuesIn(kObliqueCases),
                         [](const ::testing::TestParamInfo<ObliqueCase>& info) { return info.param.name; });

// A nominal direction along the orientation leaves the plane across the edge undefined.
// Seven lines 6.7 mm apart over a sheet 25 mm wide: a reference patch of the default 5 mm radius holds
// points of one line only, whose plane is free to turn about it (the edge points then fell onto one spot
// and no edge line was found). The patch grows on to a second line.
struct SparseCase {
    const char* name;
    bool fixture;
    double lineAngleDegrees;
    double gridOffset;
};

const SparseCase kSparseCases[] = {
    {"FreeSquare", false, 0.0, 17.0},
    {"FreeTwentyDegrees", false, 20.0, 63.0},
    {"FixtureSquare", true, 0.0, 17.0},
};

class SparseLineEdgeExtraction : public ::testing::TestWithParam<SparseCase> {};

TEST_P(SparseLineEdgeExtraction, FitsTheSurfaceAcrossTwoLines) {
    const SparseCase& c = GetParam();
    EdgeShape shape;
    shape.edgeX = -5000.0;
    shape.sheetSide = 1;
    shape.beyond = EdgeBeyond::Floor;
    shape.floorDepth = 2500.0;
    shape.halfWidth = 20000.0;
    ScanOptions options;
    options.pointSpacing = kPointSpacing;
    options.lineSpacing = 2.0 * shape.halfWidth / 6.0;
    options.lineAngleDegrees = c.lineAngleDegrees;
    options.gridOffsetX = options.gridOffsetY = c.gridOffset;
    options.noiseSigma = 5.0;
    options.noiseAlongWorldZ = true;
    options.seed = 101;
    const auto scan = scanProfile(edgeProfile(shape), options);

    std::unique_ptr<_FeatEdge<double>> record;
    if (c.fixture) {
        auto fixture = std::make_unique<_FeatFixtureEdge<double>>();
        fixture->setSearchDirection(1u);
        record = std::move(fixture);
    } else {
        record = std::make_unique<_FeatEdge<double>>();
    }
    const auto result = record->extract(*scan);

    const EdgeOffsets offsets = offsetsFrom(result->getLocation(), options.pose, shape.edgeX);
    EXPECT_LT(std::abs(offsets.across), kPointSpacing);
    EXPECT_LT(std::abs(offsets.height), 10.0);
    const double tilt = degreesBetween(result->getOrientation(), MathVector(0.0, 0.0, 1.0));
    EXPECT_LT(std::min(tilt, 180.0 - tilt), 0.1);
    EXPECT_LT(degreesBetween(static_cast<const _FeatEdge<double>&>(*result).getDirection(),
                             MathVector(-1.0, 0.0, 0.0)),
              0.1);
}

INSTANTIATE_TEST_SUITE_P(Scans, SparseLineEdgeExtraction, ::testing::ValuesIn(kSparseCases),
                         [](const ::testing::TestParamInfo<SparseCase>& info) { return info.param.name; });

TEST(EdgeFailure, NominalDirectionAlongTheOrientation) {
    const auto scan = scanProfile(edgeProfile(EdgeShape{}), edgeScanner(false));
    const MathVector up = rotated(farTiltedPose(), MathVector(0.0, 0.0, 1.0));
    const auto expected = [] {
        throw EFeatException(EFeatDegenerateDirectionVector(
            "Edge-fit: the direction must not be parallel to the orientation"));
    };
    for (const double sign : {1.0, -1.0}) {
        _FeatEdge<double> edge;
        _FeatFixtureEdge<double> fixture;
        _FeatEdgeRefPair<double> pair;
        for (_FeatEdge<double>* record :
             {static_cast<_FeatEdge<double>*>(&edge), static_cast<_FeatEdge<double>*>(&fixture),
              static_cast<_FeatEdge<double>*>(&pair)}) {
            record->setLocation(farTiltedPose().apply(MathVector(0.0, 1000.0, 0.0)));
            record->setOrientation(up);
            record->setDirection(sign * up);
            record->setSearchRadius(1000.0);
        }
        test::expectSameError([&] { edge.extract(*scan); }, expected);
        test::expectSameError([&] { fixture.extract(*scan); }, expected);
        const auto reference = scanProfile(edgeProfile(EdgeShape{}), [] {
            ScanOptions options = edgeScanner(false);
            options.gridOffsetX = 50.0;
            return options;
        }());
        test::expectSameError([&] { pair.extractPair(*reference, *scan); }, expected);
    }
}

// The edge line closes on the noise band of the edge points it took, as every robust fit does: Gaussian
// noise keeps all its points (a cut at three sigma of the distances took the tails of any few hundred),
// and edge points a stray put within the growth limit but far beyond the noise are left out.
struct GrowthCase {
    const char* name;
    double strayOffset; // 0: none
    std::size_t strays;
};

class EdgeLineGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(EdgeLineGrowth, KeepsTheNoiseAndLeavesOutStrays) {
    const GrowthCase& c = GetParam();
    constexpr double kThreshold = 100.0;
    constexpr std::size_t kPoints = 400;
    const MathVector origin(1.0e6, -2.0e6, 3.0e5);
    const MathVector along = _normalizedCopy(MathVector(1.0, 2.0, 0.5));
    const MathVector across = _normalizedCopy(along.cross(MathVector(0.0, 0.0, 1.0)));
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 5.0);
    std::vector<_EdgeCandidate> candidates;
    for (std::size_t i = 0; i < kPoints; ++i) {
        const double offset = i % (kPoints / std::max<std::size_t>(c.strays, 1)) == 7 && c.strays > 0
                                  ? c.strayOffset
                                  : noise(random);
        candidates.push_back(
            {_GeoPoint<double>(origin + (100.0 * double(i)) * along + offset * across), 0.0});
    }
    _GeoLine<double> line(_GeoPoint<double>(origin), along);
    _GeoPoint<double> start(origin);
    _GeoPoint<double> end(origin);

    const std::vector<bool> taken = _EdgeLineGrowth(kThreshold, 100).grow(candidates, line, start, end);

    for (std::size_t i = 0; i < kPoints; ++i) {
        const bool stray = c.strays > 0 && i % (kPoints / c.strays) == 7;
        EXPECT_EQ(taken[i], !stray) << "point " << i;
    }
    EXPECT_LT(_distance(_GeoPoint<double>(origin), _project(_GeoPoint<double>(origin), line)), 2.0);
    EXPECT_GT(std::abs(line.getDirection().dot(along)), std::cos(0.005 * std::acos(-1.0) / 180.0));
}

const GrowthCase kGrowthCases[] = {
    {"GaussianNoiseOnly", 0.0, 0},
    {"StraysWithinTheLimit", 250.0, 8},
};

INSTANTIATE_TEST_SUITE_P(Lines, EdgeLineGrowth, ::testing::ValuesIn(kGrowthCases),
                         [](const ::testing::TestParamInfo<GrowthCase>& info) { return info.param.name; });

// A nominal cuts its edge line with the plane across the edge through its location: a location 200 mm
// along the edge beyond a 40 mm scan places the edge point there, where the data cannot judge it.
TEST(EdgeFailure, AnEdgeOutsideTheScanIsRefused) {
    EdgeShape shape;
    shape.sheetSide = -1;
    shape.edgeX = kEdgeOffset;
    const auto scan = scanProfile(edgeProfile(shape), edgeScanner(false));
    const auto reference = scanProfile(edgeProfile(shape), [] {
        ScanOptions options = edgeScanner(false);
        options.gridOffsetX = 50.0;
        return options;
    }());
    _FeatEdge<double> edge;
    _FeatFixtureEdge<double> fixture;
    _FeatEdgeRefPair<double> pair;
    for (_FeatEdge<double>* record :
         {static_cast<_FeatEdge<double>*>(&edge), static_cast<_FeatEdge<double>*>(&fixture),
          static_cast<_FeatEdge<double>*>(&pair)}) {
        record->setLocation(farTiltedPose().apply(MathVector(shape.edgeX + 300.0, 200000.0, 0.0)));
        record->setOrientation(-rotated(farTiltedPose(), MathVector(0.0, 0.0, 1.0)));
        record->setDirection(rotated(farTiltedPose(), MathVector(1.0, 0.0, 0.0)));
        record->setSearchRadius(1000.0);
    }
    const auto expected = [] {
        throw EFeatException(EFeatFeatureNotFound("Edge-fit: The edge found lies outside the scan data"));
    };
    test::expectSameError([&] { edge.extract(*scan); }, expected);
    test::expectSameError([&] { fixture.extract(*scan); }, expected);
    test::expectSameError([&] { pair.extractPair(*reference, *scan); }, expected);
}

// The backup distance setter takes infinity; the patch axis then lies nowhere and could never grow
// around five points.
TEST(EdgeFailure, InfiniteBackupDistanceFindsNoPatch) {
    struct RestoreBackup {
        ~RestoreBackup() { FeatAlgorithmParameters::instance()->setEdgeRefPatchBackupDistance(5000.0); }
    } restore;
    FeatAlgorithmParameters::instance()->setEdgeRefPatchBackupDistance(
        std::numeric_limits<double>::infinity());
    const auto scan = scanProfile(edgeProfile(EdgeShape{}), edgeScanner(false));

    test::expectFeatureErrorCopy(
        [&] { _FeatEdge<double>().extract(*scan); },
        test::featureNotFoundText("Edge-fit: Unable to find reference patch points"));
}

// Lines of two points give no line spacing.
TEST(EdgeFailure, LinesOfTwoPointsGiveNoLineSpacing) {
    ScanOptions options = edgeScanner(false);
    options.pointSpacing = 20000.0;
    const auto scan = scanProfile(edgeProfile(EdgeShape{}), options);
    ASSERT_EQ(scan->surfaces.front()->at(0)->getScanLine()->points.size(), 2u);

    test::expectSameError(
        [&] { _FeatEdge<double>().extract(*scan); },
        [] {
            throw EFeatException(EFeatInsufficientData("Edge-fit: Not enough data to compute line spacing."));
        });
}

TEST(EdgeFailure, NominalWithoutALastLineOfTwoPoints) {
    const auto scan = scanProfile(edgeProfile(EdgeShape{}), edgeScanner(false));
    _ScanSurface<double>& surface = *scan->surfaces.front();
    _ScanLine<double>& last = *surface.at(surface.size() - 1)->getScanLine();
    for (std::size_t i = 1; i < last.points.size(); ++i)
        delete last.points[i];
    last.points.resize(1);
    _FeatEdge<double> nominal;
    nominal.setSearchRadius(1000.0);

    test::expectFeatureErrorCopy(
        [&] { nominal.extract(*scan); },
        test::featureNotFoundText("Edge-fit: Cannot extract feature from empty scan line"));
}

// On the edge: the point's foot on the sheet lies closer than the line-fit threshold (100) to the line
// along orientation x direction.
TEST(EdgeIsOnFeature, AcceptsFeetCloserThanTheLineThresholdToTheEdgeLine) {
    const _FeatEdge<double> edge(_GeoPoint<double>(10.0, 20.0, 30.0), MathVector(0.0, 0.0, 1.0),
                                 MathVector(1.0, 0.0, 0.0));
    struct Case {
        _GeoPoint<double> point;
        bool onFeature;
    };
    for (const Case& c : {Case{{10.0, 5000.0, 30.0}, true}, Case{{109.0, -3000.0, 900.0}, true},
                          Case{{-89.0, 20.0, -500.0}, true}, Case{{110.0, 20.0, 30.0}, false},
                          Case{{10.0 - 100.5, 20.0, 30.0}, false}}) {
        EXPECT_EQ(edge.isOnFeature(c.point), c.onFeature) << c.point.x();
    }
    const _FeatFixtureEdge<double> parallel(_GeoPoint<double>(0.0, 0.0, 0.0), MathVector(0.0, 0.0, 1.0),
                                            MathVector(0.0, 0.0, 2.0));
    EXPECT_THROW(parallel.isOnFeature(_GeoPoint<double>(0.0, 0.0, 0.0)), EGeoDegenerateVector);
}

} // namespace
} // namespace ZELM
