// The window scores settle whole runs of points near or far from a window's line on bounds, and take the
// plain mean only where the bounds leave a comparison open; the plain rule measures every point. Both must
// give each window the same count and a mean within its bounds, decide every comparison alike, and give
// the same segments, statistics and remaining points on every line, refusals included.
#include "fit/line_segments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "core/geo_functions.h"
#include "errors/rv_exception.h"
#include "fit/fit_point_walk.h"
#include "fit/line_fit.h"
#include "fit/window_scores.h"
#include "tests/fit/fit_fixtures.h"
#include "tests/fit/fit_scan_builder.h"
#include "tests/fit/line_segments_reference.h"

using namespace ZELM;
using namespace ZELM::testing;

namespace {

// About a metre and about a kilometre from the origin, tilted.
const TiltedFrame kMetre = TiltedFrame::make(MathVector(-412345.0, 287654.0, 931234.0), -0.5, 0.25);
const TiltedFrame kKilometre =
    TiltedFrame::make(MathVector(-412345678.0, 287654321.0, 931234567.0), 0.6, -0.3);

// Two borders `gap` apart at `degrees` to v, seen as stairs on a grid of `step` along u, one point per
// line, `lineStep` apart (121 lines, 601 when dense); noise along w and a few strays between the borders.
Points borders(const TiltedFrame& frame, double degrees, double gap, double step, double sigma, int strays,
               double lineStep = 250.0) {
    const double slope = std::tan(degrees * std::numbers::pi / 180.0);
    Noise noise(sigma, 777u);
    Points points;
    for (const double border : {0.0, gap})
        for (int k = 0; k <= (lineStep < 100.0 ? 600 : 120); ++k) {
            const double v = lineStep * k;
            points.push_back(frame.at(step * std::floor((border + v * slope) / step), v, noise.next()));
        }
    for (int i = 0; i < strays; ++i)
        points.push_back(frame.at(gap * (i + 1) / (strays + 1), 2300.0 * i, noise.next()));
    return points;
}

// `count` points `spacing` apart along u with noise along w.
Points straight(const TiltedFrame& frame, int count, double spacing, double sigma) {
    Noise noise(sigma, 99u);
    Points points;
    for (int i = 0; i < count; ++i)
        points.push_back(frame.at(spacing * i, 0.0, noise.next()));
    return points;
}

// A short dense stretch, then strays 2000 off its line and 5000 apart: farther from their nearest
// neighbour than from the line, so neighbour spacing takes them and most of the segment lies beyond the
// limit.
Points sparseStrays(const TiltedFrame& frame) {
    Points points = straight(frame, 6, 100.0, 1.0);
    for (int i = 1; i <= 8; ++i)
        points.push_back(frame.at(600.0 + 5000.0 * i, 0.0, i % 2 == 0 ? 2000.0 : -2000.0));
    return points;
}

// Three clean borders along v, the second two thresholds from the first, the third far off: a window on
// either of the first two holds both, at a mean distance about the threshold, so only the plain means can
// tell the windows apart.
Points twinBorders(const TiltedFrame& frame, double threshold) {
    Noise noise(0.1, 31u);
    Points points;
    for (const double border : {0.0, 2.0 * threshold, 5000.0})
        for (int k = 0; k <= 120; ++k)
            points.push_back(frame.at(border, 250.0 * k, noise.next()));
    return points;
}

// Two arms at right angles: no window of the second runs nearly parallel to the first.
Points corner(const TiltedFrame& frame) {
    Points points = straight(frame, 40, 100.0, 2.0);
    for (int i = 1; i <= 30; ++i)
        points.push_back(frame.at(3900.0, 100.0 * i, 0.0));
    return points;
}

// Every point in one place: no window gives a line.
Points coincident(const TiltedFrame& frame, int count) {
    return Points(static_cast<std::size_t>(count), frame.at(10.0, 20.0, 30.0));
}

// A straight line whose points each stand three times: windows of one point give no line, the others do.
Points tripled(const TiltedFrame& frame) {
    Points points;
    for (const MathVector& p : straight(frame, 30, 200.0, 3.0))
        points.insert(points.end(), 3, p);
    return points;
}

struct EqualityCase {
    const char* name;
    std::function<Points(const TiltedFrame&)> points;
    unsigned segments;
    double threshold;
    bool neighbourSpacing;
    int status; // 0: segments found, -1: refused
};

const EqualityCase kCases[] = {
    {"SquareBorders", [](const TiltedFrame& f) { return borders(f, 0.0, 3000.0, 100.0, 5.0, 0); }, 2, 100.0,
     false, 0},
    {"StairsAtFiveDegrees", [](const TiltedFrame& f) { return borders(f, 5.0, 3000.0, 100.0, 5.0, 6); }, 2,
     100.0, false, 0},
    {"StairsAtTwentyDegrees", [](const TiltedFrame& f) { return borders(f, 20.0, 2000.0, 100.0, 5.0, 6); }, 2,
     33.3, false, 0},
    {"DenseCleanSquareBorders",
     [](const TiltedFrame& f) { return borders(f, 0.0, 3000.0, 50.0, 0.2, 0, 25.0); }, 2, 100.0, false, 0},
    {"DenseStairsAtTenDegrees",
     [](const TiltedFrame& f) { return borders(f, 10.0, 3000.0, 50.0, 5.0, 4, 25.0); }, 2, 100.0, false, 0},
    {"StairsAlongTheDiagonal", [](const TiltedFrame& f) { return borders(f, -5.0, 2000.0, 100.0, 5.0, 3); },
     2, 100.0, false, 0},
    {"NarrowGap", [](const TiltedFrame& f) { return borders(f, 10.0, 400.0, 50.0, 2.0, 0); }, 2, 30.0, false,
     0},
    {"NoiseNearTheThreshold", [](const TiltedFrame& f) { return borders(f, 0.0, 3000.0, 100.0, 40.0, 3); }, 2,
     40.0, false, 0},
    {"DenseNoisyStairsAtThreeDegrees",
     [](const TiltedFrame& f) { return borders(f, 3.0, 3000.0, 50.0, 20.0, 5, 25.0); }, 2, 25.0, false, 0},
    {"OneBorderNeighbourSpacing", [](const TiltedFrame& f) { return borders(f, 15.0, 0.0, 100.0, 5.0, 3); },
     1, 50.0, true, 0},
    {"TwoBordersNeighbourSpacing",
     [](const TiltedFrame& f) { return borders(f, 5.0, 1500.0, 50.0, 3.0, 2, 25.0); }, 2, 50.0, true, 0},
    {"TwinBordersAboutTheThreshold", [](const TiltedFrame& f) { return twinBorders(f, 100.0); }, 2, 100.0,
     false, 0},
    {"LongCleanLineAllTaken", [](const TiltedFrame& f) { return straight(f, 700, 20.0, 0.0); }, 1, 10.0,
     false, 0},
    {"StraySegmentNeighbourSpacing", sparseStrays, 1, 20.0, true, 0},
    {"TripledPoints", tripled, 1, 20.0, true, 0},
    {"RefusedThreeSegments", [](const TiltedFrame& f) { return straight(f, 50, 100.0, 2.0); }, 3, 50.0, false,
     -1},
    {"RefusedNoSegment", [](const TiltedFrame& f) { return straight(f, 50, 100.0, 2.0); }, 0, 50.0, false,
     -1},
    {"RefusedOnePoint", [](const TiltedFrame& f) { return straight(f, 1, 100.0, 0.0); }, 1, 50.0, false, -1},
    {"RefusedTwoPoints", [](const TiltedFrame& f) { return straight(f, 2, 100.0, 0.0); }, 1, 50.0, false, -1},
    {"RefusedCoincidentPoints", [](const TiltedFrame& f) { return coincident(f, 12); }, 1, 50.0, true, -1},
    {"RefusedNoParallelSecondSegment", corner, 2, 20.0, false, -1},
};

const std::pair<const char*, const TiltedFrame*> kFrames[] = {{"Metre", &kMetre}, {"Kilometre", &kKilometre}};

struct Outcome {
    int status;
    _GeoLine<double> mean;
    MathStat<double> stat;
    _GeoPoint<double> starts[2], ends[2];
    std::vector<MathVector> positions; // the line's points after the call, with their levels and residuals
    std::vector<int> levels;
    std::vector<float> residuals;
};

using Extraction = int (*)(_ScanLine<double>&, unsigned, _GeoLine<double>&, MathStat<double>&,
                           _GeoPoint<double>*, _GeoPoint<double>*, double, bool);

Outcome run(const Points& points, const EqualityCase& c, Extraction extract) {
    auto line = makeFitLine(points);
    Outcome o;
    o.status = extract(*line, c.segments, o.mean, o.stat, o.starts, o.ends, c.threshold, c.neighbourSpacing);
    for (_ScanPoint<double>* point : line->points) {
        o.positions.push_back(point->getPoint().getCoordinates());
        o.levels.push_back(_fitPoint(point).level);
        o.residuals.push_back(_fitPoint(point).residual);
    }
    return o;
}

void expectSameStatistics(const MathStat<double>& fast, const MathStat<double>& plain) {
    EXPECT_EQ(fast.getSampleSize(), plain.getSampleSize());
    EXPECT_EQ(fast.getMeanValue(), plain.getMeanValue());
    EXPECT_EQ(fast.getMaxValue(), plain.getMaxValue());
    EXPECT_EQ(fast.getMinValue(), plain.getMinValue());
    EXPECT_EQ(fast.getAverageError(), plain.getAverageError());
    EXPECT_EQ(fast.getOneSigmaError(), plain.getOneSigmaError());
    EXPECT_EQ(fast.getMaxError(), plain.getMaxError());
}

void expectSameOutcome(const Points& points, const EqualityCase& c) {
    const Outcome fast = run(points, c, &_extractLineSegments);
    const Outcome plain = run(points, c, &referenceExtractLineSegments);
    ASSERT_EQ(plain.status, c.status);
    ASSERT_EQ(fast.status, plain.status);
    EXPECT_EQ(fast.mean.getPoint(), plain.mean.getPoint());
    EXPECT_EQ(fast.mean.getDirection(), plain.mean.getDirection());
    for (unsigned k = 0; k < 2; ++k) {
        EXPECT_EQ(fast.starts[k], plain.starts[k]) << k;
        EXPECT_EQ(fast.ends[k], plain.ends[k]) << k;
    }
    expectSameStatistics(fast.stat, plain.stat);
    EXPECT_EQ(fast.positions, plain.positions);
    EXPECT_EQ(fast.levels, plain.levels);
    EXPECT_EQ(fast.residuals, plain.residuals);
}

struct PlainScore {
    unsigned inliers = 0;
    double mean = 0.0;
};

PlainScore plainScore(const _ScanLine<double>& line, const _GeoLine<double>& window, double limit) {
    PlainScore score;
    double sum = 0.0;
    for (_ScanPoint<double>* point : line.points) {
        const _GeoPoint<double> p = point->getPoint();
        const double distance = _distance(p, _project(p, window));
        if (_fitPoint(point).level >= 100 && distance <= limit) {
            ++score.inliers;
            sum += distance;
        }
    }
    score.mean = score.inliers == 0 ? 0.0 : sum / score.inliers;
    return score;
}

// Every window line of the line scored both ways, and each compared with the one before as the window
// rule compares a window with the best so far.
void expectSameWindowScores(const Points& points, const EqualityCase& c) {
    auto line = makeFitLine(points);
    const double limit = 3.0 * c.threshold;
    const _WindowScores scores(*line, 100, limit, c.threshold);
    std::optional<_WindowScores::Score> previous;
    PlainScore previousPlain;
    for (std::size_t i = 0; i + 3 <= line->points.size(); ++i) {
        _GeoLine<double> window;
        try {
            _fitLine(line->points.begin() + static_cast<std::ptrdiff_t>(i),
                     line->points.begin() + static_cast<std::ptrdiff_t>(i) + 3, 100, window);
        } catch (const EFeatLineFitFailed&) {
            continue;
        } catch (const EFeatLineFitInsufficientData&) {
            continue;
        }
        _WindowScores::Score fast = scores.score(window);
        const PlainScore plain = plainScore(*line, window, limit);
        ASSERT_EQ(fast.inliers, plain.inliers) << "window " << i;
        ASSERT_LE(fast.lowMean, plain.mean) << "window " << i;
        ASSERT_GE(fast.highMean, plain.mean) << "window " << i;
        if (previous) {
            const bool noWorse = plain.mean <= c.threshold || plain.mean <= previousPlain.mean;
            ASSERT_EQ(scores.meanNoWorse(fast, *previous), noWorse) << "window " << i;
        }
        previous = fast;
        previousPlain = plain;
    }
}

class LineSegmentsEquality
    : public ::testing::TestWithParam<std::tuple<EqualityCase, std::pair<const char*, const TiltedFrame*>>> {
};

TEST_P(LineSegmentsEquality, MatchesThePlainRule) {
    const auto& [c, frame] = GetParam();
    expectSameOutcome(c.points(*frame.second), c);
}

TEST_P(LineSegmentsEquality, WindowScoresMatchThePlainScores) {
    const auto& [c, frame] = GetParam();
    expectSameWindowScores(c.points(*frame.second), c);
}

INSTANTIATE_TEST_SUITE_P(Lines, LineSegmentsEquality,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::ValuesIn(kFrames)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).first;
                         });

// The table is only worth its equality if every shortcut of the window scores is taken in it.
TEST(LineSegmentsEqualityTable, TakesEveryShortcut) {
    _windowScoreShortcuts() = WindowScoreShortcuts();
    for (const EqualityCase& c : kCases)
        for (const auto& frame : kFrames) {
            auto line = makeFitLine(c.points(*frame.second));
            _GeoLine<double> mean;
            MathStat<double> stat;
            _GeoPoint<double> starts[2], ends[2];
            _extractLineSegments(*line, c.segments, mean, stat, starts, ends, c.threshold,
                                 c.neighbourSpacing);
        }
    const WindowScoreShortcuts taken = _windowScoreShortcuts();
    EXPECT_GT(taken.farRuns, 0u);
    EXPECT_GT(taken.nearRuns, 0u);
    EXPECT_GT(taken.pointRuns, 0u);
    EXPECT_GT(taken.boundDecided, 0u);
    EXPECT_GT(taken.exactMeans, 0u);
    EXPECT_GT(taken.clearBlocks, 0u);
}

} // namespace
