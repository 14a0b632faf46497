/*
 * Checks two per-line filters. ScanAverageFilter replaces each point by a weighted average of its
 * neighbours' original positions, using a weight table laid over the line and dropping neighbours
 * beyond a proximity limit. ScanChordalDeviationFilter thins a line to the points at the ends of
 * chords that keep every skipped point within a distance limit and reach no farther than a span.
 * Helpers build one surface with a frame per given line and read a line back; heights are measured
 * along z from a far-off origin. A plain point-by-point version of the chord rule checks long
 * noisy lines by the identity of the points kept, and a last test checks the progress shares
 * reported after each line.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/scan_tools/scan_average_filter.h"
#include "core/scan_tools/scan_chordal_deviation_filter.h"
#include "errors/rv_exception.h"

namespace {

using ZELM::_ScanFrame;
using ZELM::_ScanLine;
using ZELM::_ScanSet;
using ZELM::_ScanSurface;
using ZELM::MathVector;
using ZELM::ScanAverageFilter;
using ZELM::ScanChordalDeviationFilter;

// One surface with one frame per given line.
std::unique_ptr<_ScanSet<double>> setOfLines(const std::vector<std::vector<MathVector>>& lines) {
    auto set = std::make_unique<_ScanSet<double>>(0);
    auto* surface = new _ScanSurface<double>();
    set->surfaces.push_back(surface);
    for (const auto& points : lines) {
        auto* frame = new _ScanFrame<double>();
        // The line is made with one point per input position, and only the coordinates are then
        // set.
        auto* line = new _ScanLine<double>(static_cast<unsigned>(points.size()));
        for (std::size_t i = 0; i < points.size(); ++i) {
            line->points[i]->position().setCoordinates(points[i]);
        }
        frame->setScanLine(line);
        surface->addFrame(frame);
    }
    return set;
}

// Coordinates are copied out, so later filtering cannot change a result already taken.
std::vector<MathVector> lineOf(const _ScanSet<double>& set, int frame = 0) {
    std::vector<MathVector> points;
    for (const auto* point :
         set.surfaces[0]->frames[static_cast<std::size_t>(frame)]->getScanLine()->points) {
        points.push_back(point->position().getCoordinates());
    }
    return points;
}

// Nine points 100 um apart along a tilted direction far from the origin, the middle one raised by h
// along z.
constexpr double kSpike = 30.0;
const MathVector kOrigin(812345.0, -456789.0, 623456.0);
// Length 100 in the xy plane with no z part, so an unraised point has height 0 and neighbours lie
// 100 um apart.
const MathVector kStep(60.0, 80.0, 0.0);

std::vector<MathVector> spikeLine() {
    std::vector<MathVector> points;
    for (int i = 0; i < 9; ++i) {
        // Index 4 is the middle of the nine points.
        points.push_back(kOrigin + kStep * i + MathVector(0.0, 0.0, i == 4 ? kSpike : 0.0));
    }
    return points;
}

std::vector<double> heights(const std::vector<MathVector>& points) {
    std::vector<double> z;
    for (const MathVector& p : points) {
        z.push_back(p.z - kOrigin.z);
    }
    return z;
}

void expectHeights(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-9) << "point " << i;
    }
}

TEST(ScanAverageFilter, UniformThreeSpreadsTheSpikeOverThreePoints) {
    auto set = setOfLines({spikeLine()});
    ScanAverageFilter filter(3, ScanAverageFilter::_defaultProximityLimit);
    // Each of points 3, 4 and 5 has the spike in its window once, and the weights sum to 3, so
    // each ends at h/3.
    filter.weights = {1, 1, 1};
    filter.applyFilter(*set);
    const double h = kSpike;
    expectHeights(heights(lineOf(*set)), {0, 0, 0, h / 3, h / 3, h / 3, 0, 0, 0});
    // Inside the line the neighbours are symmetric, so points keep their place along it; an end has
    // one neighbour only and moves half way towards it.
    EXPECT_NEAR(lineOf(*set)[2].x, (kOrigin + kStep * 2).x, 1e-9);
    // Point 0 averages itself and point 1 only, so it moves to half a step along: kOrigin + 0.5 *
    // kStep.
    EXPECT_NEAR(lineOf(*set)[0].x, (kOrigin + kStep * 0.5).x, 1e-9);
}

TEST(ScanAverageFilter, TriangularFourWeighsTheCentreTwice) {
    auto set = setOfLines({spikeLine()});
    ScanAverageFilter filter(4, ScanAverageFilter::_defaultProximityLimit);
    // A four-entry table covers offsets -2 to +1 with the centre at entry 2, so point 4 gets 2h/4
    // and its neighbours on either side get h/4, the weights summing to 4.
    filter.weights = {0, 1, 2, 1};
    filter.applyFilter(*set);
    const double h = kSpike;
    expectHeights(heights(lineOf(*set)), {0, 0, 0, h / 4, h / 2, h / 4, 0, 0, 0});
}

TEST(ScanAverageFilter, DefaultTableIsAGaussianAboutTheCentre) {
    // The centre weight is 1000 and the others are whole numbers: 1000*exp(-0.32) is about 726.1
    // and 1000*exp(-1.28) about 278.0.
    const ScanAverageFilter filter(5, 500.0);
    ASSERT_EQ(filter.weights.size(), 5U);
    EXPECT_EQ(filter.weights[2], 1000);
    EXPECT_EQ(filter.weights[1], filter.weights[3]);
    EXPECT_EQ(filter.weights[0], filter.weights[4]);
    // sigma = 5/4: exp(-1/(2*1.5625)) and exp(-4/(2*1.5625)).
    EXPECT_EQ(filter.weights[1], 726);
    EXPECT_EQ(filter.weights[0], 278);
    EXPECT_EQ(ScanAverageFilter::_defaultProximityLimit, 500.0);
}

TEST(ScanAverageFilter, NeighboursBeyondTheProximityLimitDropOut) {
    // Two runs of points 100 um apart with a 2 mm gap between them: with a 500 um limit no point sees
    // across the gap, so both straight runs stay as they were although one lies 40 um higher.
    std::vector<MathVector> points;
    for (int i = 0; i < 4; ++i) {
        // The first run covers x from 0 to 300 um and the second from 2300 to 2600 um, so the gap
        // is 2000 um.
        points.push_back(kOrigin + MathVector(100.0 * i, 0.0, 0.0));
    }
    for (int i = 0; i < 4; ++i) {
        points.push_back(kOrigin + MathVector(2300.0 + 100.0 * i, 0.0, 40.0));
    }
    auto set = setOfLines({points});
    ScanAverageFilter filter(5, 500.0);
    // A five-point window reaches 200 um inside a run, and a neighbour across the gap is at least
    // 2000 um away, beyond the 500 um limit, so it is dropped.
    filter.weights = {1, 1, 1, 1, 1};
    filter.applyFilter(*set);
    expectHeights(heights(lineOf(*set)), {0, 0, 0, 0, 40, 40, 40, 40});
}

TEST(ScanAverageFilter, AveragesOriginalPositionsOnly) {
    // A running (in-place) average would carry the spike forward into the later points.
    auto set = setOfLines({spikeLine()});
    ScanAverageFilter filter(2, 500.0);
    // Point 5 averages the original spike with itself, giving h/2; an in-place average would use
    // the already averaged h/2 and give h/4.
    filter.weights = {1, 1}; // the point before and the point itself
    filter.applyFilter(*set);
    const double h = kSpike;
    expectHeights(heights(lineOf(*set)), {0, 0, 0, 0, h / 2, h / 2, 0, 0, 0});
}

TEST(ScanAverageFilter, WeightsSummingToZeroLeaveThePoint) {
    auto set = setOfLines({spikeLine()});
    ScanAverageFilter filter(3, 500.0);
    // Point 3 gets the spike with weight +1 and point 2 with weight -1; the weights sum to zero,
    // so point 3 stays at 0 and point 4 stays at h.
    filter.weights = {-1, 0, 1};
    filter.applyFilter(*set);
    const double h = kSpike;
    // Inside the line the weights cancel; at the ends only one neighbour counts.
    const auto z = heights(lineOf(*set));
    EXPECT_NEAR(z[4], h, 1e-9);
    EXPECT_NEAR(z[3], 0.0, 1e-9);
}

TEST(ScanAverageFilter, RejectsASizeBelowOneAndABadLimit) {
    // A window of zero points, a negative limit and a NaN limit are each refused at construction.
    EXPECT_THROW(ScanAverageFilter(0, 500.0), ZELM::EScanException);
    EXPECT_THROW(ScanAverageFilter(3, -1.0), ZELM::EScanException);
    EXPECT_THROW(ScanAverageFilter(3, std::nan("")), ZELM::EScanException);
}

TEST(ScanAverageFilter, FiltersEveryLineOfEverySurface) {
    auto set = setOfLines({spikeLine(), spikeLine()});
    // A copy of the surface with both lines, so the check covers four lines on two surfaces.
    set->surfaces.push_back(new _ScanSurface<double>(*set->surfaces[0]));
    ScanAverageFilter filter(3, 500.0);
    filter.weights = {1, 1, 1};
    filter.applyFilter(*set);
    for (const auto* surface : set->surfaces) {
        for (const auto* frame : surface->frames) {
            // Each middle point has the spike in a three-point window once, so it ends at h/3.
            EXPECT_NEAR(frame->getScanLine()->points[4]->position().z() - kOrigin.z, kSpike / 3, 1e-9);
        }
    }
}

// A straight line of 21 points 100 um apart.
std::vector<MathVector> straightLine() {
    std::vector<MathVector> points;
    for (int i = 0; i < 21; ++i) {
        // The line is 2000 um long from first point to last.
        points.push_back(kOrigin + kStep * i);
    }
    return points;
}

// Points are matched by exact equality, which holds only for points the filter did not move.
std::vector<int> keptIndices(const std::vector<MathVector>& before, const std::vector<MathVector>& after) {
    std::vector<int> kept;
    for (const MathVector& p : after) {
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (before[i] == p) {
                kept.push_back(static_cast<int>(i));
            }
        }
    }
    return kept;
}

struct ChordalCase {
    const char* name;
    double limit;
    double span;
    std::vector<int> kept;
};

class ChordalStraightLine : public ::testing::TestWithParam<ChordalCase> {};

TEST_P(ChordalStraightLine, KeepsTheEndsAndEveryKthPoint) {
    const ChordalCase& c = GetParam();
    auto set = setOfLines({straightLine()});
    // A straight line deviates by nothing, so only the span limits each chord: 300 um covers three
    // steps, giving 0, 3, 6 … 18 and then the end 20; 5000 um covers the whole 2000 um line.
    ScanChordalDeviationFilter(c.limit, c.span).applyFilter(*set);
    EXPECT_EQ(keptIndices(straightLine(), lineOf(*set)), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Spans, ChordalStraightLine,
    ::testing::Values(ChordalCase{"span1", 250.0, 100.0, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9, 10,
                                                          11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
                      ChordalCase{"span3", 250.0, 300.0, {0, 3, 6, 9, 12, 15, 18, 20}},
                      ChordalCase{"span7", 250.0, 700.0, {0, 7, 14, 20}},
                      ChordalCase{"default", 250.0, 5000.0, {0, 20}},
                      ChordalCase{"span0", 250.0, 0.0, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9, 10,
                                                        11, 12, 13, 14, 15, 16, 17, 18, 19, 20}}),
    [](const ::testing::TestParamInfo<ChordalCase>& info) { return std::string(info.param.name); });

TEST(ScanChordalDeviationFilter, KeepsACorner) {
    // Ten points along x, then ten turning up at 90 degrees: the corner point ends the first chord.
    std::vector<MathVector> points;
    for (int i = 0; i < 10; ++i) {
        points.push_back(kOrigin + MathVector(100.0 * i, 0.0, 0.0));
    }
    for (int i = 1; i <= 10; ++i) {
        points.push_back(kOrigin + MathVector(900.0, 0.0, 100.0 * i));
    }
    auto set = setOfLines({points});
    ScanChordalDeviationFilter(10.0, 5000.0).applyFilter(*set);
    // The chord from 0 to 10 passes about 70 um from the corner point 9, over the 10 um limit, so
    // point 9 is kept; from 9 to 19 the line is straight and 1000 um long.
    EXPECT_EQ(keptIndices(points, lineOf(*set)), (std::vector<int>{0, 9, 19}));
}

TEST(ScanChordalDeviationFilter, LimitZeroKeepsEveryPointOffTheChord) {
    // A gentle zigzag: no point lies exactly on a chord across it.
    std::vector<MathVector> points;
    for (int i = 0; i < 8; ++i) {
        // z alternates 0 and 1 um, so any chord over two or more steps passes 1 um from a middle
        // point.
        points.push_back(kOrigin + MathVector(100.0 * i, 0.0, (i % 2) * 1.0));
    }
    auto set = setOfLines({points});
    ScanChordalDeviationFilter(0.0, 5000.0).applyFilter(*set);
    EXPECT_EQ(lineOf(*set).size(), points.size());
    // The same line with a 2 um limit shrinks to its ends.
    auto loose = setOfLines({points});
    ScanChordalDeviationFilter(2.0, 5000.0).applyFilter(*loose);
    EXPECT_EQ(keptIndices(points, lineOf(*loose)), (std::vector<int>{0, 7}));
}

TEST(ScanChordalDeviationFilter, ShortLinesAndBadParameters) {
    // A line of one point and one of two: neither has a point between its ends to drop.
    auto set = setOfLines({{kOrigin}, {kOrigin, kOrigin + kStep}});
    ScanChordalDeviationFilter(250.0, 5000.0).applyFilter(*set);
    EXPECT_EQ(lineOf(*set, 0).size(), 1U);
    EXPECT_EQ(lineOf(*set, 1).size(), 2U);
    EXPECT_THROW(ScanChordalDeviationFilter(-1.0, 5000.0), ZELM::EScanException);
    EXPECT_THROW(ScanChordalDeviationFilter(250.0, std::nan("")), ZELM::EScanException);
    // The default span is 5000 um.
    EXPECT_EQ(ScanChordalDeviationFilter::_defaultMaxSpan, 5000.0);
}

// The chord test point by point, as the filter is defined: the kept indices of one line.
std::vector<int> plainChordalKept(const std::vector<MathVector>& points, double limit, double span) {
    // Squared distance from p to the segment a–b: t is clamped to [0, 1], and a segment of zero
    // length gives the distance to a; squares avoid a square root.
    const auto away = [](const MathVector& p, const MathVector& a, const MathVector& b) {
        const MathVector chord = b - a;
        const MathVector offset = p - a;
        const double chordSquared = chord.dot(chord);
        double t = chordSquared > 0.0 ? offset.dot(chord) / chordSquared : 0.0;
        t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
        const MathVector d = offset - chord * t;
        return d.dot(d);
    };
    // The first point is always kept, and a line of fewer than three points is kept whole.
    std::vector<int> kept{0};
    if (points.size() < 3) {
        for (std::size_t i = 1; i < points.size(); ++i) {
            kept.push_back(static_cast<int>(i));
        }
        return kept;
    }
    std::size_t start = 0;
    while (start + 1 < points.size()) {
        // Defaulting to the next point keeps the walk moving even when no longer chord holds.
        std::size_t next = start + 1;
        for (std::size_t end = start + 2; end < points.size(); ++end) {
            const MathVector reach = points[end] - points[start];
            // A NaN coordinate makes this and the distance test false, so no chord ends at or
            // spans a NaN point, and that point is kept.
            bool holds = reach.dot(reach) <= span * span;
            for (std::size_t i = start + 1; holds && i < end; ++i) {
                holds = away(points[i], points[start], points[end]) <= limit * limit;
            }
            if (!holds) {
                // The first chord that fails ends the search; longer chords are not tried.
                break;
            }
            next = end;
        }
        kept.push_back(static_cast<int>(next));
        start = next;
    }
    return kept;
}

// Kept indices by identity of the point objects, which the filter keeps or deletes.
std::vector<int> keptByIdentity(const std::vector<const void*>& before, const _ScanSet<double>& set) {
    std::vector<int> kept;
    std::size_t at = 0;
    for (const auto* point : set.surfaces[0]->frames[0]->getScanLine()->points) {
        // The filter deletes points but keeps the rest in order, so one forward pass finds each
        // kept object; identity also works for the NaN point, which never equals itself.
        while (at < before.size() && before[at] != point) {
            ++at;
        }
        kept.push_back(static_cast<int>(at));
    }
    return kept;
}

struct LongLineCase {
    const char* name;
    int count;
    double wave;  // amplitude of a slow wave across the line (um)
    double noise; // sigma (um)
    double limit;
    double span;
    bool withNaN;
};

class ChordalLongLine : public ::testing::TestWithParam<LongLineCase> {};

// Lines of thousands of points, waved, noisy, tilted and far from the origin: the same points are kept
// as by testing every point of every chord.
TEST_P(ChordalLongLine, KeepsWhatThePointByPointTestKeeps) {
    const LongLineCase& c = GetParam();
    // A fixed seed gives the same noise on every run.
    std::mt19937_64 engine(11);
    std::normal_distribution<double> noise(0.0, c.noise);
    std::vector<MathVector> points;
    for (int i = 0; i < c.count; ++i) {
        // Points lie 10 um apart along the unit direction (0.6, 0.8, 0); the wave repeats every 2π
        // × 3000 um.
        const double along = 10.0 * i;
        points.push_back(kOrigin + MathVector(0.6 * along, 0.8 * along, 0.0) +
                         MathVector(0.0, 0.0, c.wave * std::sin(along / 3000.0) + noise(engine)));
    }
    if (c.withNaN) {
        points[static_cast<std::size_t>(c.count / 3)].z = std::numeric_limits<double>::quiet_NaN();
    }
    auto set = setOfLines({points});
    std::vector<const void*> before;
    for (const auto* point : set->surfaces[0]->frames[0]->getScanLine()->points) {
        before.push_back(point);
    }
    ScanChordalDeviationFilter(c.limit, c.span).applyFilter(*set);
    const std::vector<int> expected = plainChordalKept(points, c.limit, c.span);
    EXPECT_EQ(keptByIdentity(before, *set), expected);
    // More than the two ends must be kept, so each case really breaks chords inside the line.
    EXPECT_GT(expected.size(), 2U);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ChordalLongLine,
    ::testing::Values(LongLineCase{"flat_long_span", 3000, 0.0, 5.0, 20.0, 100000.0, false},
                      LongLineCase{"wave_default_span", 3000, 500.0, 5.0, 250.0, 5000.0, false},
                      LongLineCase{"wave_long_span", 3000, 500.0, 5.0, 250.0, 100000.0, false},
                      LongLineCase{"noise_at_the_limit", 2000, 0.0, 30.0, 60.0, 100000.0, false},
                      LongLineCase{"tight_limit", 2000, 300.0, 1.0, 2.0, 100000.0, false},
                      LongLineCase{"with_nan", 2000, 200.0, 5.0, 250.0, 100000.0, true}),
    [](const ::testing::TestParamInfo<LongLineCase>& info) { return std::string(info.param.name); });

TEST(ScanLineFilter, ReportsTheShareOfPointsDoneAfterEveryLine) {
    // Lines of 2, 6 and 2 points, the middle one thinned to its ends: shares by the points before.
    std::vector<MathVector> six;
    for (int i = 0; i < 6; ++i) {
        six.push_back(kOrigin + kStep * i);
    }
    auto set = setOfLines({{kOrigin, kOrigin + kStep}, six, {kOrigin, kOrigin + kStep}});
    std::vector<double> shares;
    ScanChordalDeviationFilter(250.0, 5000.0).applyFilter(*set, [&](double done) { shares.push_back(done); });
    // Shares count points before thinning out of 10 in all: 2/10, 8/10 and 10/10, although the
    // middle line keeps only its 2 ends.
    EXPECT_EQ(shares, (std::vector<double>{0.2, 0.8, 1.0}));
    EXPECT_EQ(lineOf(*set, 1).size(), 2U);
}

} // namespace
