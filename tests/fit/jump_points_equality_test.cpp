// The jump marking with its nearest-later-point search against the plain walk over every later point:
// the same levels on lines where the search decides something (lines sparser than the gap, excursions,
// returns, ties).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/geo_functions.h"
#include "fit/fit_point_walk.h"
#include "fit/point_labelling.h"
#include "tests/fit/fit_scan_builder.h"

using namespace ZELM;
using namespace ZELM::testing;

namespace {

constexpr double kMaxGap = 100.0;

// The marking as a plain walk: every later point is compared for each point after a gap.
void markJumpPointsPlain(const _ScanLine<double>& line, double maxGap, int minLevel, int newLevel) {
    const auto& points = _points(line);
    const std::size_t n = points.size();
    if (n < 3)
        return;
    const auto distance = [&](std::size_t a, std::size_t b) {
        return _distance(points[a]->getPoint(), points[b]->getPoint());
    };
    std::size_t i = 1;
    while (i < n - 2) {
        if (_fitPoint(points[i]).level < minLevel || !(distance(i, i + 1) > maxGap)) {
            ++i;
            continue;
        }
        std::size_t k = i + 1;
        double nearest = distance(i, i + 1);
        for (std::size_t j = i + 2; j < n; ++j) {
            if (distance(i, j) < nearest) {
                nearest = distance(i, j);
                k = j;
            }
        }
        if (k == i + 1) {
            ++i;
            continue;
        }
        const std::size_t steps = k - i - 1;
        double length = 0.0;
        for (std::size_t m = i + 1; m < k; ++m)
            length += distance(m, m + 1);
        if (steps > 3 && length / steps < maxGap) {
            ++i;
            continue;
        }
        for (std::size_t m = i + 1; m < k; ++m)
            _fitPoint(points[m]).level = newLevel;
        i = k;
    }
}

struct JumpCase {
    const char* name;
    Points (*points)(std::mt19937& random);
};

void PrintTo(const JumpCase& c, std::ostream* os) {
    *os << c.name;
}

// A noisy profile along x with the given step, with excursions of 1 to 6 points up and back now and then.
Points profile(std::mt19937& random, double step, double origin) {
    std::normal_distribution<double> noise(0.0, 5.0);
    std::uniform_int_distribution<int> excursion(0, 40);
    Points points;
    for (int i = 0; i < 1500; ++i) {
        const double x = origin + step * i;
        const int length = excursion(random);
        for (int e = 0; e < length && e < 6 && length > 34; ++e)
            points.push_back(MathVector(x + 3.0 * e, origin, origin + 800.0 + 150.0 * e));
        points.push_back(MathVector(x, origin + noise(random), origin + noise(random)));
    }
    return points;
}

const JumpCase kCases[] = {
    {"SparseProfile", [](std::mt19937& r) { return profile(r, 120.0, 0.0); }},
    {"SparseProfileFarAway", [](std::mt19937& r) { return profile(r, 150.0, 1.0e6); }},
    {"DenseProfile", [](std::mt19937& r) { return profile(r, 30.0, -5000.0); }},
    // Scattered points: many later points compete.
    {"Scattered",
     [](std::mt19937& r) {
         std::uniform_real_distribution<double> u(0.0, 20000.0);
         Points points;
         for (int i = 0; i < 3000; ++i)
             points.push_back(MathVector(u(r), u(r), 0.1 * u(r)));
         return points;
     }},
    // Out and back over the same positions: the nearest later point is far along the line, with ties.
    {"OutAndBack",
     [](std::mt19937&) {
         Points points;
         for (int i = 0; i < 1500; ++i)
             points.push_back(MathVector(130.0 * i, 0.0, 0.0));
         for (int i = 1499; i >= 0; --i)
             points.push_back(MathVector(130.0 * i, 0.0, 0.0));
         return points;
     }},
    // Integer lattice steps: equal distances everywhere.
    {"LatticeWalk",
     [](std::mt19937& r) {
         std::uniform_int_distribution<int> turn(0, 3);
         Points points;
         double x = 0.0, y = 0.0;
         for (int i = 0; i < 3000; ++i) {
             const int t = turn(r);
             x += t == 0 ? 200.0 : t == 1 ? -200.0 : 0.0;
             y += t == 2 ? 200.0 : t == 3 ? -200.0 : 0.0;
             points.push_back(MathVector(x, y, 0.0));
         }
         return points;
     }},
};

class JumpPointsEquality : public ::testing::TestWithParam<JumpCase> {};

TEST_P(JumpPointsEquality, MarksWhatThePlainWalkMarks) {
    std::mt19937 random(11);
    const Points points = GetParam().points(random);
    auto searched = makeFitLine(points);
    auto plain = makeFitLine(points);
    // Some points below the minimum level, the same in both.
    const auto a = fitPoints(*searched);
    const auto b = fitPoints(*plain);
    for (std::size_t i = 0; i < a.size(); i += 97) {
        a[i]->level = 50;
        b[i]->level = 50;
    }
    _markJumpPoints(*searched, kMaxGap, 100, 1);
    markJumpPointsPlain(*plain, kMaxGap, 100, 1);
    int marked = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i]->level, b[i]->level) << "point " << i;
        marked += a[i]->level == 1;
    }
    RecordProperty("marked", marked);
}

INSTANTIATE_TEST_SUITE_P(Lines, JumpPointsEquality, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<JumpCase>& info) { return info.param.name; });

} // namespace
