// The window scores settle whole runs of points near or far from a window's line on bounds, and take the
// plain mean only where the bounds leave a comparison open; the plain scores visit every point. Both must
// give the same segments, statistics and leftovers on every line.
#include "fit/line_segments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "tests/fit/fit_fixtures.h"
#include "tests/fit/fit_scan_builder.h"
#include "tests/fit/line_segments_reference.h"

using namespace ZELM;
using namespace ZELM::testing;

namespace {

const TiltedFrame kFrame = TiltedFrame::make(MathVector(-412345.0, 287654.0, 931234.0), -0.5, 0.25);

// Two borders `gap` apart at `degrees` to v, seen as stairs on a grid of `step` along u, one point per
// line, `lineStep` apart (121 lines, 601 when dense) (dense lines put whole blocks of points far from the
// other border's windows); noise along w and a few strays between the borders.
Points borders(double degrees, double gap, double step, double sigma, int strays, double lineStep = 250.0) {
    const double slope = std::tan(degrees * 3.141592653589793 / 180.0);
    Noise noise(sigma, 777u);
    Points points;
    for (const double border : {0.0, gap})
        for (int k = 0; k <= (lineStep < 100.0 ? 600 : 120); ++k) {
            const double v = lineStep * k;
            points.push_back(kFrame.at(step * std::floor((border + v * slope) / step), v, noise.next()));
        }
    for (int i = 0; i < strays; ++i)
        points.push_back(kFrame.at(gap * (i + 1) / (strays + 1), 2300.0 * i, noise.next()));
    return points;
}

struct EqualityCase {
    const char* name;
    std::function<Points()> points;
    unsigned segments;
    double threshold;
    bool neighbourSpacing;
};

const EqualityCase kCases[] = {
    {"SquareBorders", [] { return borders(0.0, 3000.0, 100.0, 5.0, 0); }, 2, 100.0, false},
    {"StairsAtFiveDegrees", [] { return borders(5.0, 3000.0, 100.0, 5.0, 6); }, 2, 100.0, false},
    {"StairsAtTwentyDegrees", [] { return borders(20.0, 2000.0, 100.0, 5.0, 6); }, 2, 33.3, false},
    {"DenseSquareBorders", [] { return borders(0.0, 3000.0, 50.0, 5.0, 0, 25.0); }, 2, 100.0, false},
    {"DenseStairsAtTenDegrees", [] { return borders(10.0, 3000.0, 50.0, 5.0, 4, 25.0); }, 2, 100.0, false},
    {"StairsAlongTheDiagonal", [] { return borders(-5.0, 2000.0, 100.0, 5.0, 3); }, 2, 100.0, false},
    {"NarrowGap", [] { return borders(10.0, 400.0, 50.0, 2.0, 0); }, 2, 30.0, false},
    {"NoiseNearTheThreshold", [] { return borders(0.0, 3000.0, 100.0, 40.0, 3); }, 2, 40.0, false},
    {"DenseNoisyStairsAtThreeDegrees", [] { return borders(3.0, 3000.0, 50.0, 20.0, 5, 25.0); }, 2, 25.0,
     false},
    {"OneBorderNeighbourSpacing", [] { return borders(15.0, 0.0, 100.0, 5.0, 3); }, 1, 50.0, true},
};

struct Outcome {
    int status;
    _GeoLine<double> mean;
    MathStat<double> stat;
    _GeoPoint<double> starts[2], ends[2];
    Points left;
};

Outcome run(const Points& points, const EqualityCase& c,
            const std::function<int(_ScanLine<double>&, Outcome&)>& extract) {
    auto line = makeFitLine(points);
    Outcome o;
    o.status = extract(*line, o);
    for (const _ScanPoint<double>* point : line->points)
        o.left.push_back(point->getPoint().getCoordinates());
    static_cast<void>(c);
    return o;
}

class LineSegmentsEquality : public ::testing::TestWithParam<EqualityCase> {};

TEST_P(LineSegmentsEquality, MatchesThePlainScores) {
    const EqualityCase& c = GetParam();
    const Points points = c.points();
    const Outcome fast = run(points, c, [&](_ScanLine<double>& line, Outcome& o) {
        return _extractLineSegments(line, c.segments, o.mean, o.stat, o.starts, o.ends, c.threshold,
                                    c.neighbourSpacing);
    });
    const Outcome plain = run(points, c, [&](_ScanLine<double>& line, Outcome& o) {
        return referenceExtractLineSegments(line, c.segments, o.mean, o.stat, o.starts, o.ends, c.threshold,
                                            c.neighbourSpacing);
    });
    ASSERT_EQ(fast.status, 0);
    ASSERT_EQ(fast.status, plain.status);
    EXPECT_EQ(fast.mean.getPoint(), plain.mean.getPoint());
    EXPECT_EQ(fast.mean.getDirection(), plain.mean.getDirection());
    for (unsigned k = 0; k < c.segments; ++k) {
        EXPECT_EQ(fast.starts[k], plain.starts[k]) << k;
        EXPECT_EQ(fast.ends[k], plain.ends[k]) << k;
    }
    EXPECT_EQ(fast.stat.getSampleSize(), plain.stat.getSampleSize());
    EXPECT_EQ(fast.stat.getOneSigmaError(), plain.stat.getOneSigmaError());
    EXPECT_EQ(fast.left, plain.left);
}

INSTANTIATE_TEST_SUITE_P(Lines, LineSegmentsEquality, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
