#include "feature/gap_flush_borders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace ZELM {
namespace gap_flush_borders_test {

// A border far from the origin, running askew: vertex point i lies i spacings along it and `offset(i)`
// across it, within the plane of the joint.
const MathVector kOrigin(812345.0, -456789.0, 623456.0);
const MathVector kAlong = MathVector(0.6, 0.64, 0.48);
const MathVector kAcross = MathVector(0.8, -0.48, -0.36);
constexpr double kSpacing = 250.0;
constexpr int kLines = 60;
constexpr double kReach = 300.0;

MathVector vertexAt(int i, double offset) {
    return kOrigin + kAlong * (kSpacing * i) + kAcross * offset;
}

struct BorderCase {
    const char* name;
    std::function<double(int)> offset; // across the border; NAN: this line gave no vertex point
    double leastReach;
    bool found;
    std::function<bool(int)> onBorder; // the lines whose vertex point the border must take
};

bool everyLine(int) {
    return true;
}

// Scatter of +-20 about the border, as noise and the sampling leave it.
double scatter(int i) {
    return i % 2 == 0 ? 20.0 : -20.0;
}

const BorderCase kCases[] = {
    {"ScatterAboutTheBorder", scatter, 10.0, true, everyLine},
    // Every fifth line broken by a dropout: its vertex point lies 1.5 mm inside the panel.
    {"DropoutLinesLeftOut", [](int i) { return i % 5 == 2 ? -1500.0 : scatter(i); }, 10.0, true,
     [](int i) { return i % 5 != 2; }},
    // Every fourth line's vertex point lies on the rounding, 150 short of the wall: within the reach, but
    // far beyond the scatter of the others.
    {"RoundingShortOfTheWall", [](int i) { return i % 4 == 1 ? -150.0 : (i % 2 == 0 ? 10.0 : -10.0); }, 10.0,
     true, [](int i) { return i % 4 != 1; }},
    // A least reach of the sampling's scatter keeps them.
    {"LeastReachKeepsTheRounding", [](int i) { return i % 4 == 1 ? -150.0 : (i % 2 == 0 ? 10.0 : -10.0); },
     200.0, true, everyLine},
    // Only every fourth line's vertex point lies on the border, the others anywhere: no border holds a
    // third of them.
    {"MostLinesElsewhere", [](int i) { return i % 4 == 0 ? scatter(i) : 700.0 * (1 + (i * 37) % 11); }, 10.0,
     false, everyLine},
};

class JointBorderFit : public ::testing::TestWithParam<BorderCase> {};

TEST_P(JointBorderFit, TakesTheLinesWhoseVertexPointsAgree) {
    const BorderCase& c = GetParam();
    std::vector<MathVector> vertices;
    std::vector<int> lines;
    for (int i = 0; i < kLines; ++i) {
        vertices.push_back(vertexAt(i, c.offset(i)));
        lines.push_back(i);
    }

    const std::optional<_JointBorder> border = _fitJointBorder(vertices, kReach, c.leastReach);

    ASSERT_EQ(border.has_value(), c.found);
    if (!c.found)
        return;
    // The least-squares line of the taken points, written from their offsets across the border against
    // their place along it (the slopes are so small that the offset's regression on the place is that
    // line); the border runs from the first to the last taken line.
    double n = 0.0, sumX = 0.0, sumY = 0.0, sumXX = 0.0, sumXY = 0.0;
    int first = -1, last = -1;
    std::vector<std::size_t> onBorder;
    for (int i = 0; i < kLines; ++i) {
        if (!c.onBorder(i))
            continue;
        onBorder.push_back(static_cast<std::size_t>(i));
        const double x = kSpacing * i, y = c.offset(i);
        n += 1.0, sumX += x, sumY += y, sumXX += x * x, sumXY += x * y;
        first = first < 0 ? i : first;
        last = i;
    }
    const double slope = (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
    const double intercept = (sumY - slope * sumX) / n;
    const MathVector direction = (kAlong + kAcross * slope) / std::sqrt(1.0 + slope * slope);
    const auto onLine = [&](int i) {
        const MathVector p = vertexAt(i, c.offset(i));
        const MathVector q = vertexAt(0, intercept);
        return q + direction * (p - q).dot(direction);
    };
    ASSERT_EQ(border->residuals.size(), static_cast<std::size_t>(n));
    // The border names the vertex points it took by their places, for their depths to be read back.
    EXPECT_EQ(border->taken, onBorder);
    // The line fit's direction carries about the ratio of the points' scatter across to their spread
    // along (here up to 1e-4), the ends that times half the border's length: micrometres. A point taken
    // or left wrongly moves the ends by tens of micrometres and more.
    EXPECT_NEAR(std::abs(border->line.getDirection().dot(direction)), 1.0, 1e-6);
    EXPECT_NEAR((border->start.getCoordinates() - onLine(first)).length(), 0.0, 5.0);
    EXPECT_NEAR((border->end.getCoordinates() - onLine(last)).length(), 0.0, 5.0);
}

INSTANTIATE_TEST_SUITE_P(Borders, JointBorderFit, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BorderCase>& info) { return info.param.name; });

} // namespace gap_flush_borders_test
} // namespace ZELM
