#include "fit/extreme_point.h"
#include "fit/vertex_point.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "tests/fit/expect_throw.h"
#include "tests/fit/fit_fixtures.h"
#include "tests/fit/fit_scan_builder.h"

using namespace ZELM;
using namespace ZELM::testing;

namespace {

const TiltedFrame kFrame = TiltedFrame::make(MathVector(-520000.0, -80000.0, 230000.0), 0.8, -0.4);

// A profile along u that turns at u = 5000 by the given angle (degrees) towards -w; 100 between points.
Points turningProfile(double turnDegrees, int before = 51, int after = 30) {
    const double turn = turnDegrees * std::numbers::pi / 180.0;
    Points points;
    for (int i = 0; i < before; ++i)
        points.push_back(kFrame.at(100.0 * i, 0.0));
    const MathVector corner = kFrame.at(100.0 * (before - 1), 0.0);
    for (int i = 1; i <= after; ++i)
        points.push_back(corner + (kFrame.u * std::cos(turn) - kFrame.w * std::sin(turn)) * (100.0 * i));
    return points;
}

struct VertexArgs {
    double probeOffset = 300.0, segmentLength = 1000.0, depth = 1000.0, maxStep = 500.0, tolerance = 10.0;
};

_GeoPoint<double> findVertex(const _ScanLine<double>& line, bool fromEnd, _GeoLine<double>& reference,
                             const VertexArgs& a = {}) {
    return _findVertexPoint(line, a.probeOffset, a.segmentLength, a.depth, a.maxStep, a.tolerance, 100,
                            fromEnd, reference);
}

double distance(const _GeoPoint<double>& a, const MathVector& b) {
    return (a.getCoordinates() - b).length();
}

bool isPointOf(const _GeoPoint<double>& p, const Points& points) {
    for (const MathVector& q : points)
        if (p.getCoordinates() == q)
            return true;
    return false;
}

struct TurnCase {
    double degrees;
    bool fromEnd;
};

class VertexOfATurn : public ::testing::TestWithParam<TurnCase> {};

// The vertex is the profile point nearest to the middle of the probed stretch across the corner: the
// corner or one of its neighbours.
TEST_P(VertexOfATurn, IsAPointNextToTheCorner) {
    const Points points = turningProfile(GetParam().degrees);
    auto line = makeFitLine(points);
    _GeoLine<double> reference;
    const _GeoPoint<double> vertex = findVertex(*line, GetParam().fromEnd, reference);
    EXPECT_TRUE(isPointOf(vertex, points));
    EXPECT_LE(distance(vertex, kFrame.at(5000.0, 0.0)), 100.0 + 1e-6);
    // The reference line of the last anchor runs along the stretch the walk came from.
    const MathVector incoming = GetParam().fromEnd ? points[60] - points[59] : kFrame.u;
    EXPECT_NEAR(std::abs(reference.getDirection().dot(incoming / incoming.length())), 1.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Turns, VertexOfATurn,
                         ::testing::Values(TurnCase{90.0, false}, TurnCase{90.0, true}, TurnCase{75.0, false},
                                           TurnCase{75.0, true}),
                         [](const auto& info) {
                             return std::to_string(static_cast<int>(info.param.degrees)) +
                                    (info.param.fromEnd ? "DegreesFromTheEnd" : "DegreesFromTheStart");
                         });

// A flat profile with a gap: the profile ends half a point spacing beyond the point before the gap, in
// walking order (the next sample fell into the gap), and so does the vertex.
TEST(VertexPoint, GapEndsTheProfile) {
    Points points;
    for (int i = 0; i <= 50; ++i)
        points.push_back(kFrame.at(100.0 * i, 0.0));
    for (int i = 0; i <= 50; ++i)
        points.push_back(kFrame.at(8000.0 + 100.0 * i, 0.0));
    auto line = makeFitLine(points);
    _GeoLine<double> reference;
    EXPECT_NEAR(distance(findVertex(*line, false, reference), kFrame.at(5050.0, 0.0)), 0.0, 1e-6);
    EXPECT_NEAR(distance(findVertex(*line, true, reference), kFrame.at(7950.0, 0.0)), 0.0, 1e-6);
}

// Two panels whose borders turn down on quarter circles into a 2 mm gap, as a scanner looking along -w
// sees them: the walls (the circles' vertical tangents) at u = 0 and u = 2000, samples 100 apart at
// u = 100 k - offset. Near the walls the roundings pass the angle test on some lines and not on others,
// and a wide one passes it well before its wall; the profile is seen up to the gap all the same, so the
// vertex is half a step beyond the point before the gap, as on a sharp border. Searched as the joint's
// extraction searches.
struct RoundedBorderCase {
    double radius;
    double offset;
    bool fromEnd;
};

Points roundedBorders(double radius, double offset) {
    const auto drop = [radius](double inside) { // below the panel, `inside` from the wall
        return inside >= radius ? 0.0
                                : radius - std::sqrt(radius * radius - (radius - inside) * (radius - inside));
    };
    Points points;
    for (int k = -120; k <= 150; ++k) {
        const double u = 100.0 * k - offset;
        if (u <= 0.0)
            points.push_back(kFrame.at(u, 0.0, -drop(-u)));
        else if (u >= 2000.0)
            points.push_back(kFrame.at(u, 0.0, -drop(u - 2000.0)));
    }
    return points;
}

class VertexOfARoundedBorder : public ::testing::TestWithParam<RoundedBorderCase> {};

TEST_P(VertexOfARoundedBorder, IsHalfAStepBeyondThePointBeforeTheGap) {
    const RoundedBorderCase& c = GetParam();
    const Points points = roundedBorders(c.radius, c.offset);
    auto line = makeFitLine(points);
    VertexArgs joint;
    joint.probeOffset = 600.0;
    joint.segmentLength = 3500.0;
    joint.depth = 1500.0;
    joint.maxStep = 1200.0;
    joint.tolerance = 100.0;
    _GeoLine<double> reference;
    const _GeoPoint<double> vertex = findVertex(*line, c.fromEnd, reference, joint);
    std::size_t last = 0; // the point before the gap in walking order
    while (points[last + 1].dot(kFrame.u) - points[last].dot(kFrame.u) < 1200.0)
        ++last;
    const MathVector expected =
        c.fromEnd ? points[last + 1] - kFrame.u * 50.0 : points[last] + kFrame.u * 50.0;
    // The reference stretch behind a wide rounding reaches into it and leans a little.
    EXPECT_NEAR(distance(vertex, expected), 0.0, c.radius > 1000.0 ? 5.0 : 1e-6);
}

std::vector<RoundedBorderCase> roundedBorderCases() {
    std::vector<RoundedBorderCase> cases;
    for (const double radius : {1000.0, 3000.0})
        for (const double offset : {13.0, 37.0, 63.0, 87.0})
            for (const bool fromEnd : {false, true})
                cases.push_back({radius, offset, fromEnd});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Offsets, VertexOfARoundedBorder, ::testing::ValuesIn(roundedBorderCases()),
                         [](const auto& info) {
                             return "Radius" + std::to_string(static_cast<int>(info.param.radius)) +
                                    "Offset" + std::to_string(static_cast<int>(info.param.offset)) +
                                    (info.param.fromEnd ? "FromTheEnd" : "FromTheStart");
                         });

// The same borders over a floor that the scanner sees through the gap, `floorDepth` below the panels, in
// reach of the maximum step: the walls give no samples, so the profile drops from the last point above
// each wall straight onto the floor, and the vertex is half a step beyond that point, as before a gap.
// A rounding that still steepens down onto a floor just below its foot has no step that stands out
// (walking from the start, the last point 13 inside the wall), yet it lands on the level floor: the wall
// stands between the last point above it and the first on it, so the vertex is half a step beyond that
// point too; from the end the last point is 87 inside and its drop stands out.
struct FloorCase {
    const char* name;
    double radius;
    double floorDepth;
    double offset;
    bool foundFromTheStart;
};

const FloorCase kFloorCases[] = {
    {"SharpHalfAMillimetre", 0.0, 500.0, 13.0, true},
    {"SharpOneMillimetre", 0.0, 1000.0, 63.0, true},
    {"SharpOneMillimetreOffGrid", 0.0, 1000.0, 87.0, true},
    {"RoundedHalfAMillimetreBelowTheFoot", 1000.0, 1500.0, 37.0, true},
    {"RoundedOneMillimetreBelowTheFoot", 1000.0, 2000.0, 87.0, true},
    {"RoundedCloseToTheWall", 1000.0, 1500.0, 5.0, true},
    {"RoundedStillSteepening", 1000.0, 1100.0, 13.0, true},
};

class VertexOverAFloor : public ::testing::TestWithParam<FloorCase> {};

TEST_P(VertexOverAFloor, IsHalfAStepBeyondThePointBeforeTheWall) {
    const FloorCase& c = GetParam();
    Points points = roundedBorders(c.radius, c.offset);
    for (int k = 1; k <= 19; ++k)
        points.push_back(kFrame.at(100.0 * k - c.offset, 0.0, -c.floorDepth));
    std::sort(points.begin(), points.end(),
              [](const MathVector& a, const MathVector& b) { return a.dot(kFrame.u) < b.dot(kFrame.u); });
    auto line = makeFitLine(points);
    VertexArgs joint;
    joint.probeOffset = 600.0;
    joint.segmentLength = 3500.0;
    joint.depth = 1500.0;
    joint.maxStep = 1200.0;
    joint.tolerance = 100.0;
    for (const bool fromEnd : {false, true}) {
        _GeoLine<double> reference;
        if (!fromEnd && !c.foundFromTheStart) {
            expectThrowsExactly<EFeatInsufficientData>([&] { findVertex(*line, fromEnd, reference, joint); },
                                                       "Unable to find vertex point; insufficient data");
            continue;
        }
        // The last point above the floor walking forward is the last one at u <= 0; walking backward the
        // first one at u >= 2000.
        const double lastU = -c.offset;
        const double firstU = 100.0 * std::ceil((2000.0 + c.offset) / 100.0) - c.offset;
        const double wallU = fromEnd ? firstU - 50.0 : lastU + 50.0;
        const double inside = fromEnd ? firstU - 2000.0 : -lastU;
        const double drop =
            c.radius -
            std::sqrt(std::max(0.0, c.radius * c.radius - (c.radius - inside) * (c.radius - inside)));
        const double below = c.radius > 0.0 ? drop : 0.0;
        const MathVector expected = kFrame.at(wallU, 0.0, -below);
        EXPECT_NEAR(distance(findVertex(*line, fromEnd, reference, joint), expected), 0.0, 1e-6) << fromEnd;
    }
}

INSTANTIATE_TEST_SUITE_P(Floors, VertexOverAFloor, ::testing::ValuesIn(kFloorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The search runs on its own copy at the given level, whatever the line's levels.
// A probe meets its contact point, then drops down a cliff and lands beyond the too-deep distance: that
// deep point is the far point (its checks come first), so the cliff between them is the vertex's stretch.
TEST(VertexPoint, DeepPointAfterTheContactIsTheFarPoint) {
    Points points;
    for (int i = 0; i <= 28; ++i)
        points.push_back(kFrame.at(100.0 * i, 0.0));
    points.push_back(kFrame.at(2800.0, 0.0, -100.0));
    points.push_back(kFrame.at(2800.0, 0.0, -200.0));
    for (int i = 0; i <= 3; ++i)
        points.push_back(kFrame.at(3800.0 + 100.0 * i, 0.0, -200.0));
    auto line = makeFitLine(points);
    VertexArgs longSteps;
    longSteps.maxStep = 1500.0;
    _GeoLine<double> reference;
    EXPECT_EQ(findVertex(*line, false, reference, longSteps),
              _GeoPoint<double>(kFrame.at(2800.0, 0.0, -100.0)));
}

TEST(VertexPoint, LevelsOfTheLineDoNotMatter) {
    auto line = makeFitLine(turningProfile(90.0), 0);
    _GeoLine<double> reference;
    EXPECT_LE(distance(findVertex(*line, false, reference), kFrame.at(5000.0, 0.0)), 100.0 + 1e-6);
    for (const _FeatScanPoint<double>* point : fitPoints(*line))
        EXPECT_EQ(point->level, 0);
}

TEST(VertexPoint, Failures) {
    _GeoLine<double> reference;
    auto gentle = makeFitLine(turningProfile(45.0));
    expectThrowsExactly<EFeatInsufficientData>([&] { findVertex(*gentle, false, reference); },
                                               "Unable to find vertex point; insufficient data");
    auto two = makeFitLine({kFrame.at(0, 0), kFrame.at(100, 0)});
    expectThrowsExactly<EFeatInsufficientData>([&] { findVertex(*two, false, reference); },
                                               "Unable to find vertex point in line; number of points < 3");
    // Segments shorter than the point spacing leave one point for the reference line: its fit fails.
    VertexArgs shortSegments;
    shortSegments.segmentLength = 10.0;
    auto turn = makeFitLine(turningProfile(90.0));
    expectThrowsExactly<EFeatInsufficientData>([&] { findVertex(*turn, false, reference, shortSegments); },
                                               "Unable to find vertex point; contact point not found.");
}

TEST(VertexLine, ForwardVerticesThenBackwardOnes) {
    const Points first = turningProfile(90.0);
    Points second = turningProfile(75.0);
    for (MathVector& p : second)
        p = p + kFrame.v * 200.0;
    const auto set = makeFitSet({first, {kFrame.at(0, 400), kFrame.at(100, 400)}, second});
    std::unique_ptr<_ScanLine<double>> vertices(
        _extractVertexLine(firstSurface(*set), 500.0, 300.0, 1000.0, 2000.0, 10.0, 100));
    ASSERT_EQ(vertices->points.size(), 4u);
    _GeoLine<double> reference;
    const auto lineOf = [&](int frame) { return firstSurface(*set).at(frame)->getScanLine(); };
    EXPECT_EQ(vertices->points[0]->getPoint(), findVertex(*lineOf(0), false, reference));
    EXPECT_EQ(vertices->points[1]->getPoint(), findVertex(*lineOf(2), false, reference));
    EXPECT_EQ(vertices->points[2]->getPoint(), findVertex(*lineOf(0), true, reference));
    EXPECT_EQ(vertices->points[3]->getPoint(), findVertex(*lineOf(2), true, reference));
    for (const _FeatScanPoint<double>* point : fitPoints(*vertices)) {
        EXPECT_EQ(point->level, 100);
        EXPECT_EQ(point->residual, 0.0f);
    }
}

TEST(ExtremePoint, FirstOfTheFarthestAlongTheDirection) {
    auto line = makeFitLine({kFrame.at(0, 0, 100), kFrame.at(100, 0, 700), kFrame.at(200, 0, 900),
                             kFrame.at(300, 0, 900), kFrame.at(400, 0, 300)});
    const MathVector up = kFrame.w * 25.0; // normalised by the search
    // Two points share the largest coordinate: the first one wins.
    EXPECT_EQ(_findExtremePoint(*line, up, 100), _GeoPoint<double>(kFrame.at(200, 0, 900)));
    fitPoints(*line)[2]->level = 1;
    fitPoints(*line)[3]->level = 1;
    EXPECT_EQ(_findExtremePoint(*line, up, 100), _GeoPoint<double>(kFrame.at(100, 0, 700)));
    EXPECT_EQ(_findExtremePoint(*line, -up, 100), _GeoPoint<double>(kFrame.at(0, 0, 100)));
}

TEST(ExtremePoint, Failures) {
    auto line = makeFitLine({kFrame.at(0, 0)}, 50);
    expectThrowsExactly<EFeatIntersectionPointNotFound>([&] { _findExtremePoint(*line, kFrame.w, 100); },
                                                        "Unable to find extreme point");
    expectThrowsExactly<EGeoDegenerateVector>([&] { _findExtremePoint(*line, MathVector(0, 0, 0), 1); });
}

} // namespace
