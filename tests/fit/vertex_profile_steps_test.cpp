#include <gtest/gtest.h>

#include <vector>

#include "core/math_vector.h"
#include "fit/vertex_profile_steps.h"

namespace ZELM {
namespace {

// A profile sampled every 100 along x at height 0, with the samples at the given indices moved up.
std::vector<MathVector> profile(int count, const std::vector<int>& raised, double by) {
    std::vector<MathVector> points;
    for (int i = 0; i < count; ++i) {
        double z = 0.0;
        for (const int r : raised)
            if (r == i)
                z = by;
        points.emplace_back(100.0 * i, 0.0, z);
    }
    return points;
}

struct SpikeCase {
    const char* name;
    std::vector<MathVector> points;
    std::vector<double> keptX; // x of the samples left, in order
};

std::vector<double> xs(const std::vector<MathVector>& points) {
    std::vector<double> x;
    for (const MathVector& p : points)
        x.push_back(p.x);
    return x;
}

// Maximum step 1200.
std::vector<SpikeCase> spikeCases() {
    std::vector<SpikeCase> cases;
    cases.push_back({"OneSample", profile(6, {2}, 1500.0), {0, 100, 300, 400, 500}});
    cases.push_back({"TwoSamples", profile(6, {2, 3}, -1500.0), {0, 100, 400, 500}});
    // Three samples away are a surface of their own, not a stray.
    cases.push_back({"ThreeSamplesStay", profile(6, {1, 2, 3}, 1500.0), {0, 100, 200, 300, 400, 500}});
    // Within the maximum step a sample is the profile's.
    cases.push_back({"ShortExcursionStays", profile(5, {2}, 1000.0), {0, 100, 200, 300, 400}});
    // A gap's far side does not come back.
    std::vector<MathVector> gap = profile(3, {}, 0.0);
    for (int i = 0; i < 3; ++i)
        gap.emplace_back(3000.0 + 100.0 * i, 0.0, 0.0);
    cases.push_back({"GapStays", gap, {0, 100, 200, 3000, 3100, 3200}});
    return cases;
}

TEST(VertexSpikes, StraySamplesLeaveTheProfileAndOthersStay) {
    for (SpikeCase& c : spikeCases()) {
        _removeVertexSpikes(c.points, 1200.0);
        EXPECT_EQ(xs(c.points), c.keptX) << c.name;
    }
}

TEST(VertexGapSteps, AStepStandingOutAlongTheProfileIsAGap) {
    // Samples 100 apart with a 600 gap after x = 900, a sample lost (200) after 1900, noise along z.
    std::vector<MathVector> points;
    double x = 0.0;
    for (int i = 0; i < 40; ++i) {
        points.emplace_back(x, 0.0, (i % 3 - 1) * 60.0);
        x += i == 9 ? 600.0 : (i == 19 ? 200.0 : 100.0);
    }
    const _GapSteps gaps(points, 1200.0);
    for (std::size_t w = 0; w + 1 < points.size(); ++w)
        EXPECT_EQ(gaps.after(w), w == 9) << w;
    // Beyond the maximum step whatever the sampling.
    const std::vector<MathVector> wide = {{0, 0, 0}, {100, 0, 0}, {100, 0, 1300}, {200, 0, 1300}};
    EXPECT_TRUE(_GapSteps(wide, 1200.0).after(1));
}

} // namespace
} // namespace ZELM
