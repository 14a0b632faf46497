/*
 * Tests the feature record classes as data: each kind's key and default values, the order in which
 * constructors check their arguments, how constructors normalise and store them, what a copy keeps
 * and drops, and how per-axis statistics are kept. Constructor failures are compared with
 * test::expectSameError against a reference built by test::raises, by error type and message. Some
 * kinds share a key: the hole and the hex hole both use "<FeatHoleKey/>".
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "feature/feat_corner.h"
#include "feature/feat_cylinder.h"
#include "feature/feat_edge.h"
#include "feature/feat_edge_ref_pair.h"
#include "feature/feat_fixture_edge.h"
#include "feature/feat_gap_flush.h"
#include "feature/feat_hex_hole.h"
#include "feature/feat_hole.h"
#include "feature/feat_line_range.h"
#include "feature/feat_min_range.h"
#include "feature/feat_patch.h"
#include "feature/feat_round_slot.h"
#include "feature/feat_s_type_corner.h"
#include "feature/feat_sphere.h"
#include "feature/feat_square_slot.h"
#include "feature/feat_vertex_corner.h"
#include "tests/feature/expect_error.h"
#include "tests/feature/observer_recorder.h"

namespace ZELM {
namespace {

using Point = _GeoPoint<double>;
using Record = _FeatCommon<double>;
// Shared inputs: an arbitrary location, the unit up and along axes, and a zero vector that
// constructors reject as degenerate.
const Point kAt(10, 20, 30);
const MathVector kUp(0, 0, 1);
const MathVector kAlong(1, 0, 0);
const MathVector kZero(0, 0, 0);

// One record kind: a factory for a default record, its expected key, and its expected default
// direction.
struct KeyCase {
    std::function<std::unique_ptr<Record>()> make;
    const char* key;
    MathVector direction;
};

// Every default record sits at the origin with orientation up, zero search radius and deviation
// limit, and projected results stored. Only the key and the direction vary: the direction is along
// for the slots, the corner and S-type corner, the edges and edge pair, and gap-flush, and up for
// the rest.
TEST(FeatRecords, EveryKindCarriesItsKeyAndDefaults) {
    const std::vector<KeyCase> cases = {
        {[] { return std::make_unique<_FeatHole<double>>(); }, "<FeatHoleKey/>", kUp},
        {[] { return std::make_unique<_FeatHexHole<double>>(); }, "<FeatHoleKey/>", kUp},
        {[] { return std::make_unique<_FeatRoundSlot<double>>(); }, "<FeatRoundSlotKey/>", kAlong},
        {[] { return std::make_unique<_FeatSquareSlot<double>>(); }, "<FeatSquareSlotKey/>", kAlong},
        {[] { return std::make_unique<_FeatCylinder<double>>(); }, "<FeatCylinderKey/>", kUp},
        {[] { return std::make_unique<_FeatSphere<double>>(); }, "<FeatSphereKey/>", kUp},
        {[] { return std::make_unique<_FeatCorner<double>>(); }, "<FeatCornerKey/>", kAlong},
        {[] { return std::make_unique<_FeatSTypeCorner<double>>(); }, "<FeatSTypeCornerKey/>", kAlong},
        {[] { return std::make_unique<_FeatVertexCorner<double>>(); }, "<FeatVertexCornerKey/>", kUp},
        {[] { return std::make_unique<_FeatEdge<double>>(); }, "<FeatEdgeKey/>", kAlong},
        {[] { return std::make_unique<_FeatFixtureEdge<double>>(); }, "<FeatFixtureEdgeKey/>", kAlong},
        {[] { return std::make_unique<_FeatEdgeRefPair<double>>(); }, "<FeatEdgeRefPairKey/>", kAlong},
        {[] { return std::make_unique<_FeatGapFlush<double>>(); }, "<FeatGapFlushKey/>", kAlong},
        {[] { return std::make_unique<_FeatPatch<double>>(); }, "<FeatPatchKey/>", kUp},
        {[] { return std::make_unique<_FeatMinRange<double>>(); }, "<FeatMinRangeKey/>", kUp},
        {[] { return std::make_unique<_FeatLineRange<double>>(); }, "<FeatLineRangeKey/>", kUp},
    };
    for (const KeyCase& c : cases) {
        auto record = c.make();
        // The trace puts the key in any failure message, so a failure names the kind inside this
        // single loop.
        SCOPED_TRACE(c.key);
        EXPECT_EQ(record->getKey(), c.key);
        EXPECT_EQ(record->getLocation(), Point(0, 0, 0));
        EXPECT_EQ(record->getOrientation(), kUp);
        EXPECT_EQ(record->getDirection(), c.direction);
        EXPECT_EQ(record->getSearchRadius(), 0.0);
        EXPECT_EQ(record->getRefSurfaceDeviationLimit(), 0.0);
        EXPECT_TRUE(record->getStoreProjectedResults());
    }
}

// Constructors check in the documented order; the first failing check is the one reported.
struct ConstructorCase {
    std::string name;
    std::function<void()> build;
    std::function<void()> expected;
};

// Lets gtest print a case by its name rather than by its bytes when the case fails.
void PrintTo(const ConstructorCase& c, std::ostream* os) {
    *os << c.name;
}

class FailingConstructors : public ::testing::TestWithParam<ConstructorCase> {};

TEST_P(FailingConstructors, ReportTheFirstFailingCheck) {
    test::expectSameError(GetParam().build, GetParam().expected);
}

// Each case makes two checks fail where the order matters. A zero orientation with a negative
// radius reports the orientation. Negative length and width report the length. A negative gap with
// a zero direction reports the gap. Flush -5 in GapFlushDirection shows that a negative flush
// raises no error of its own. For the cylinder, the zero vector in the orientation slot is
// reported as the cylinder direction.
INSTANTIATE_TEST_SUITE_P(
    Records, FailingConstructors,
    ::testing::Values(
        ConstructorCase{"OrientationBeforeEverything", [] { _FeatHole<double>(kAt, kZero, -1); },
                        test::raises<EFeatDegenerateOrientationVector>(
                            "Cannot accept degenerate vector as feature orientation")},
        ConstructorCase{
            "HoleRadius", [] { _FeatHole<double>(kAt, kUp, -1); },
            test::raises<EFeatNegativeRadius>("Hole radius value must be greater or equal to zero")},
        ConstructorCase{
            "HexHoleRadius", [] { _FeatHexHole<double>(kAt, kUp, -1); },
            test::raises<EFeatNegativeRadius>("Hole radius value must be greater or equal to zero")},
        ConstructorCase{"SlotLengthBeforeWidth", [] { _FeatSquareSlot<double>(kAt, kUp, kAlong, -1, -1); },
                        test::raises<EFeatNegativeLength>("Slot length must be greater or equal to zero")},
        ConstructorCase{"SlotWidth", [] { _FeatRoundSlot<double>(kAt, kUp, kAlong, 1, -1, 0); },
                        test::raises<EFeatNegativeWidth>("Slot width must be greater or equal to zero")},
        ConstructorCase{"SlotDirection", [] { _FeatRoundSlot<double>(kAt, kUp, kZero, 1, 1, 0); },
                        test::raises<EFeatDegenerateDirectionVector>(
                            "Cannot accept degenerate vector as slot direction")},
        ConstructorCase{
            "CylinderRadiusBeforeLength", [] { _FeatCylinder<double>(kAt, kUp, -1, -1); },
            test::raises<EFeatNegativeRadius>("Cylinder radius must be greater or equal to zero")},
        ConstructorCase{
            "CylinderLength", [] { _FeatCylinder<double>(kAt, kUp, 1, -1); },
            test::raises<EFeatNegativeLength>("Cylinder length must be greater or equal to zero")},
        ConstructorCase{"CylinderDirection", [] { _FeatCylinder<double>(kAt, kZero, 1, 1); },
                        test::raises<EFeatDegenerateDirectionVector>(
                            "Cannot accept degenerate vector as cylinder direction")},
        ConstructorCase{"CornerDirection", [] { _FeatCorner<double>(kAt, kUp, kZero); },
                        test::raises<EFeatDegenerateDirectionVector>(
                            "Cannot accept degenerate vector as corner direction")},
        ConstructorCase{"STypeCornerDirection", [] { _FeatSTypeCorner<double>(kAt, kUp, kZero); },
                        test::raises<EFeatDegenerateDirectionVector>(
                            "Cannot accept degenerate vector as corner direction")},
        ConstructorCase{"EdgeDirection", [] { _FeatEdge<double>(kAt, kUp, kZero); },
                        test::raises<EFeatDegenerateDirectionVector>(
                            "Cannot accept degenerate vector as edge direction")},
        ConstructorCase{"FixtureEdgeDirection", [] { _FeatFixtureEdge<double>(kAt, kUp, kZero); },
                        test::raises<EFeatDegenerateDirectionVector>(
                            "Cannot accept degenerate vector as edge direction")},
        ConstructorCase{"GapBeforeDirection", [] { _FeatGapFlush<double>(kAt, kUp, kZero, -1, 0); },
                        test::raises<EFeatNegativeGap>("Gap value must be greater or equal to zero")},
        ConstructorCase{"GapFlushDirection", [] { _FeatGapFlush<double>(kAt, kUp, kZero, 1, -5); },
                        test::raises<EFeatDegenerateDirectionVector>(
                            "Cannot accept degenerate vector as gap&flush direction")},
        ConstructorCase{"VertexCornerOrientation", [] { _FeatVertexCorner<double>(kAt, kZero); },
                        test::raises<EFeatDegenerateOrientationVector>(
                            "Cannot accept degenerate vector as feature orientation")}),
    [](const auto& info) { return info.param.name; });

TEST(FeatRecords, ConstructorsNormaliseAndStore) {
    // (0,0,2) normalises to up, and (0,3,4), of length 5, to (0,0.6,0.8). The values 10, 4 and 2
    // come back as length, width and radius, while extrusion and fit option stay 0.
    const _FeatRoundSlot<double> slot(kAt, {0, 0, 2}, {0, 3, 4}, 10, 4, 2);
    EXPECT_EQ(slot.getLocation(), kAt);
    EXPECT_EQ(slot.getOrientation(), kUp);
    EXPECT_EQ(slot.getDirection(), MathVector(0, 0.6, 0.8));
    EXPECT_EQ(slot.getLength(), 10.0);
    EXPECT_EQ(slot.getWidth(), 4.0);
    EXPECT_EQ(slot.getRadius(), 2.0);
    EXPECT_EQ(slot.getExtrusion(), 0.0);
    EXPECT_EQ(slot.getFitOption(), 0);

    // A zero radius passes the non-negative check, and the hole's direction comes out equal to up.
    const _FeatHole<double> hole(kAt, kUp, 0.0);
    EXPECT_EQ(hole.getRadius(), 0.0);
    EXPECT_EQ(hole.getDirection(), kUp);

    // For a cylinder the vector argument becomes the orientation: (0,5,0) normalises to (0,1,0).
    const _FeatCylinder<double> cylinder(kAt, {0, 5, 0}, 3, 7);
    EXPECT_EQ(cylinder.getOrientation(), MathVector(0, 1, 0));
    EXPECT_EQ(cylinder.getLocation(), kAt);

    // A negative flush is stored unchanged.
    const _FeatGapFlush<double> gap(kAt, kUp, kAlong, 2, -3);
    EXPECT_EQ(gap.getFlush(), -3.0);

    // A line range takes its orientation from the line's direction, (0,4,0) normalised to (0,1,0),
    // and keeps the line's point as given.
    const _FeatLineRange<double> range(kAt, _GeoLine<double>(Point(1, 1, 1), MathVector(0, 4, 0)));
    EXPECT_EQ(range.getOrientation(), MathVector(0, 1, 0));
    EXPECT_EQ(range.getLine().getPoint(), Point(1, 1, 1));
}

// A copy keeps the key, location, search radius, store-projected flag and radius. It starts with
// no observers, no axis statistics and no intermediate points, even though the source has all
// three.
TEST(FeatRecords, ACopyHasNoObserversStatisticsOrResultPoints) {
    _FeatHole<double> hole(kAt, kUp, 5);
    hole.setSearchRadius(3);
    hole.setStoreProjectedResults(false);
    test::ChangeRecorder recorder;
    // This attaches an observer to the hole, so the copy's empty subject below is a real
    // difference from its source.
    recorder.listenTo(hole);
    hole.setAxisStatistics(0, MathStat<double>(3, 0, 0, 0, 0, 0, 0));
    hole.getIntermediateResult().add(new Point(1, 2, 3));

    _FeatHole<double> copy(hole);
    EXPECT_EQ(copy.getKey(), hole.getKey());
    EXPECT_EQ(copy.getLocation(), kAt);
    EXPECT_EQ(copy.getSearchRadius(), 3.0);
    EXPECT_FALSE(copy.getStoreProjectedResults());
    EXPECT_EQ(copy.getRadius(), 5.0);
    EXPECT_TRUE(copy.getSubject().entries().empty());
    EXPECT_TRUE(copy.getAxisStatisticsList().empty());
    EXPECT_EQ(copy.getIntermediateResult().size(), 0u);
}

// The pair returns edges whose reference is a fixture edge. The location, search direction and
// extrusion survive the round trip, but the axis statistics set on the reference do not.
TEST(FeatRecords, EdgePairCopiesCarryTheEdgesWithoutStatistics) {
    _FeatEdgeRefPair<double> pair;
    EdgePair<double> edges;
    edges.reference.setLocation(Point(1, 0, 0));
    edges.reference.setAxisStatistics(1, MathStat<double>(2, 0, 0, 0, 0, 0, 0));
    edges.part.setSearchDirection(1);
    edges.part.setExtrusion(250);
    pair.setEdgePair(edges);

    const EdgePair<double> copy = pair.getEdgePair();
    EXPECT_EQ(copy.reference.getKey(), "<FeatFixtureEdgeKey/>");
    EXPECT_EQ(copy.reference.getLocation(), Point(1, 0, 0));
    EXPECT_TRUE(copy.reference.getAxisStatisticsList().empty());
    EXPECT_EQ(copy.part.getSearchDirection(), 1u);
    EXPECT_EQ(copy.part.getExtrusion(), 250.0);
}

// setAxisStatistics returns the list size afterwards. Setting axis 0 again replaces its entry
// instead of adding one, so the size stays 2, and the entry moves behind axis 1.
TEST(FeatAxisStatistics, ReplacingAKeyMovesItToTheEnd) {
    _FeatSphere<double> sphere;
    EXPECT_EQ(sphere.setAxisStatistics(0, MathStat<double>(1, 0, 0, 0, 0, 0, 0)), 1);
    EXPECT_EQ(sphere.setAxisStatistics(1, MathStat<double>(2, 0, 0, 0, 0, 0, 0)), 2);
    EXPECT_EQ(sphere.setAxisStatistics(0, MathStat<double>(3, 0, 0, 0, 0, 0, 0)), 2);

    const auto& list = sphere.getAxisStatisticsList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].axis, 1);
    EXPECT_EQ(list[1].axis, 0);
    // The first MathStat argument, 3, comes back as the sample size, which shows the replacement
    // took effect.
    EXPECT_EQ(sphere.getAxisStatistics(0).getSampleSize(), 3u);
    EXPECT_EQ(sphere.getAxisStatistics(1).getSampleSize(), 2u);
    // Axis 2 was never set, so looking it up raises EFeatAxisStatisticsNotFound rather than
    // returning an empty statistic.
    test::expectSameError([&] { sphere.getAxisStatistics(2); }, test::raises<EFeatAxisStatisticsNotFound>());
}

} // namespace
} // namespace ZELM
