/*
 * Tests _FeatIntermediateResult: sorting its points by angle about a centre, publishing added
 * points to observers, and copying accepted points between two feature records through
 * transformResultsInto. pointsOf casts each stored entity back to a point, and expectNear compares
 * every coordinate to within 1e-9. ResultRecorder keeps each notification's subject, point and
 * mask in arrival order, so tests can check what an observer saw and when.
 */
#include "feature/feat_intermediate_result.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "core/geo_plane.h"
#include "feature/feat_callbacks.h"
#include "feature/feat_common.h"
#include "tests/feature/expect_error.h"

namespace ZELM {
namespace {

using Point = _GeoPoint<double>;
using ResultSubject = Subject<_GeoEntity<double>*, unsigned short>;

// Exact zeros on the axes, so that the point opposite the first one has no sign of its own.
Point onCircle(double degrees, double radius, double z) {
    // cos of 90 degrees computes to about 6e-17 rather than 0. Snapping anything under 1e-9 to
    // exactly 0 makes onCircle(180, 10, 0) exactly (-10, 0, 0), with no stray sign in y.
    const double a = degrees * std::numbers::pi / 180.0;
    const auto snapped = [](double v) { return std::abs(v) < 1e-9 ? 0.0 : v; };
    return Point(snapped(radius * std::cos(a)), snapped(radius * std::sin(a)), z);
}

std::vector<Point> pointsOf(const _FeatIntermediateResult<double>& result) {
    std::vector<Point> points;
    for (const auto& entity : result.entities()) {
        points.push_back(dynamic_cast<const Point&>(*entity));
    }
    return points;
}

void expectNear(const std::vector<Point>& actual, const std::vector<Point>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(actual[i][axis], expected[i][axis], 1e-9) << "point " << i << " axis " << axis;
        }
    }
}

// Casting each entity to a point copies it at notification time, so later sorting or clearing of
// the result does not alter what was recorded.
struct ResultRecorder {
    void onResult(ResultSubject* subject, _GeoEntity<double>* entity, unsigned short mask) {
        subjects.push_back(subject);
        points.push_back(dynamic_cast<const Point&>(*entity));
        masks.push_back(mask);
    }
    std::vector<ResultSubject*> subjects;
    std::vector<Point> points;
    std::vector<unsigned short> masks;
};

// With the first point at 0 degrees, the expected order runs 135, 90, 45, then the first point
// itself, then 315, 270, and ends at 180, the point exactly opposite.
TEST(SortByAngle, OrdersARingFromJustPastTheOppositeOfTheFirstPoint) {
    _FeatIntermediateResult<double> result;
    for (double degrees : {0.0, 90.0, 45.0, 270.0, 180.0, 135.0, 315.0}) {
        result.add(new Point(onCircle(degrees, 10, 0)));
    }
    result.sortByAngle(Point(0, 0, 0));
    expectNear(pointsOf(result),
               {onCircle(135, 10, 0), onCircle(90, 10, 0), onCircle(45, 10, 0), onCircle(0, 10, 0),
                onCircle(315, 10, 0), onCircle(270, 10, 0), onCircle(180, 10, 0)});
}

TEST(SortByAngle, CollinearFirstPointsGiveUnsignedAngles) {
    _FeatIntermediateResult<double> result;
    for (const Point& p :
         {Point(-1, 0, 0), Point(2, 0, 0), Point(0, -1, 0), Point(1, 0, 0), Point(0, 1, 0)}) {
        result.add(new Point(p));
    }
    // The first two points are opposite, so the reference normal is zero and no angle is negative.
    result.sortByAngle(Point(0, 0, 0));
    const std::vector<Point> sorted = pointsOf(result);
    ASSERT_EQ(sorted.size(), 5u);
    // Here the first point keeps its place at the front.
    EXPECT_EQ(sorted[0], Point(-1, 0, 0));
    EXPECT_EQ(sorted[1][1] * sorted[2][1], -1.0); // the two at 90 degrees, in either order
    EXPECT_GT(sorted[3][0], 0.0);                 // the two at 180 degrees from the first
    EXPECT_GT(sorted[4][0], 0.0);
}

TEST(SortByAngle, AReverseOrderedRingOfManyPointsIsSorted) {
    _FeatIntermediateResult<double> result;
    result.add(new Point(onCircle(0, 10, 0)));
    // Keys arrive in descending order: the partitions are as lopsided as they can be.
    for (int i = 1; i < 3000; ++i) {
        // The angles climb from about 0.06 to about 178.94 degrees, all on one side of the first
        // point. The sorted order therefore reverses the insertion order, and x rises from about
        // -10 towards 10.
        result.add(new Point(onCircle(i * (179.0 / 3000), 10, 0)));
    }
    result.sortByAngle(Point(0, 0, 0));
    const std::vector<Point> sorted = pointsOf(result);
    // The first point, added before the loop, must end up last.
    EXPECT_EQ(sorted.back(), onCircle(0, 10, 0));
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        ASSERT_GT(sorted[i][0], sorted[i - 1][0]) << i; // from the far side towards the first point
    }
}

// With only two points the order stays as added, even though the second lies at a smaller x.
TEST(SortByAngle, LeavesTwoPointsAlone) {
    _FeatIntermediateResult<double> result;
    result.add(new Point(0, 1, 0));
    result.add(new Point(1, 0, 0));
    result.sortByAngle(Point(0, 0, 0));
    expectNear(pointsOf(result), {Point(0, 1, 0), Point(1, 0, 0)});
}

// The third point equals the centre, so the vector from the centre to it is zero and the sort
// raises EMathZeroVector.
TEST(SortByAngle, APointAtTheCentreRaisesZeroVector) {
    _FeatIntermediateResult<double> result;
    result.add(new Point(1, 0, 0));
    result.add(new Point(0, 1, 0));
    result.add(new Point(5, 5, 5));
    test::expectSameError([&] { result.sortByAngle(Point(5, 5, 5)); }, test::raises<EMathZeroVector>());
}

// An observer attached with FEAT_RESULT_MASK hears add once, with mask 0xFFFF and the result
// itself as subject. The following clear sends nothing, although it empties the result.
TEST(IntermediateResult, AddPublishesWithTheResultMaskAndClearIsSilent) {
    _FeatIntermediateResult<double> result;
    ResultRecorder recorder;
    result.attach(bindResultObserver<double>(recorder, &ResultRecorder::onResult), FEAT_RESULT_MASK);
    result.add(new Point(1, 2, 3));
    result.clear();
    EXPECT_EQ(result.size(), 0u);
    ASSERT_EQ(recorder.masks.size(), 1u);
    EXPECT_EQ(recorder.masks[0], 0xFFFF);
    EXPECT_EQ(recorder.subjects[0], &result);
    EXPECT_EQ(recorder.points[0], Point(1, 2, 3));
}

// A record whose feature holds only the points with x not below -1.
class HalfPlaneRecord : public _FeatCommon<double> {
public:
    // Only isOnFeature matters to these tests; extract returns nullptr and write and read do
    // nothing.
    HalfPlaneRecord() : _FeatCommon<double>("<TestKey/>") {}
    std::unique_ptr<_FeatCommon<double>> extract(const _ScanSet<double>&) override { return nullptr; }
    void write(std::ostream&) const override {}
    void read(std::istream&) override {}
    bool isOnFeature(const Point& point) const override { return point[0] >= -1.0; }
};

// The parameter sets the nominal's store-projected flag; the test gives the target the opposite
// value to show that transformResultsInto carries the nominal's setting over.
class TransformResults : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        nominal.setStoreProjectedResults(GetParam());
        // These are five points on a radius-10 circle at height 5. The one at 180 degrees has x =
        // -10, below the record's -1 limit, so only four are accepted.
        for (double degrees : {0.0, 90.0, 180.0, 270.0, 45.0}) {
            nominal.getIntermediateResult().add(new Point(onCircle(degrees, 10, 5)));
        }
    }
    HalfPlaneRecord nominal;
    HalfPlaneRecord target;
    // Projecting onto this z = 0 plane moves each point's height from 5 to 0.
    const _GeoPlane<double> plane{Point(0, 0, 0), MathVector(0, 0, 1)};
};

TEST_P(TransformResults, CopiesTheAcceptedPointsSortedIntoBothRecords) {
    const bool projected = GetParam();
    target.setStoreProjectedResults(!projected);
    ResultRecorder targetSeen;
    ResultRecorder nominalSeen;
    target.getIntermediateResult().attach(bindResultObserver<double>(targetSeen, &ResultRecorder::onResult),
                                          FEAT_RESULT_MASK);
    nominal.getIntermediateResult().attach(bindResultObserver<double>(nominalSeen, &ResultRecorder::onResult),
                                           FEAT_RESULT_MASK);

    nominal.transformResultsInto(target, plane, Point(0, 0, 0));

    // Projected results lie on the plane; raw results keep the height of 5.
    const double z = projected ? 0.0 : 5.0;
    const std::vector<Point> sorted = {onCircle(90, 10, z), onCircle(45, 10, z), onCircle(0, 10, z),
                                       onCircle(270, 10, z)};
    // The target ends with the nominal's flag, overriding the opposite value set above.
    EXPECT_EQ(target.getStoreProjectedResults(), projected);
    expectNear(pointsOf(target.getIntermediateResult()), sorted);
    expectNear(pointsOf(nominal.getIntermediateResult()), sorted);
    // The target saw each accepted point as it was added (unsorted); the nominal saw the sorted copies.
    expectNear(targetSeen.points,
               {onCircle(0, 10, z), onCircle(90, 10, z), onCircle(270, 10, z), onCircle(45, 10, z)});
    expectNear(nominalSeen.points, sorted);
}

INSTANTIATE_TEST_SUITE_P(ProjectedAndRaw, TransformResults, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Projected" : "Raw"; });

// When the target accepts nothing, the nominal's own points are removed as well; they are not left
// in place.
TEST(TransformResultsRejected, ATargetRejectingEverythingLeavesBothEmpty) {
    struct RejectAll : HalfPlaneRecord {
        bool isOnFeature(const Point&) const override { return false; }
    } target;
    HalfPlaneRecord nominal;
    nominal.getIntermediateResult().add(new Point(1, 0, 0));
    nominal.getIntermediateResult().add(new Point(0, 1, 0));
    nominal.transformResultsInto(target, _GeoPlane<double>(Point(0, 0, 0), MathVector(0, 0, 1)),
                                 Point(0, 0, 0));
    EXPECT_EQ(target.getIntermediateResult().size(), 0u);
    EXPECT_EQ(nominal.getIntermediateResult().size(), 0u);
}

} // namespace
} // namespace ZELM
