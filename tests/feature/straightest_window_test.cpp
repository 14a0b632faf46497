#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/scan_set.h"
#include "feature/straightest_window.h"
#include "fit/feat_scan_point.h"
#include "fit/fit_point_walk.h"
#include "tests/feature/straightest_window_reference.h"
#include "tests/support/synthetic_profiles.h"

namespace ZELM {
namespace {

using testing_support::makePose;
using testing_support::ScanOptions;
using testing_support::StepShape;

struct WindowCase {
    const char* name;
    double middleSlope;
    double filletRadius;
    double noise;
    double outliers;
    int asideEvery;                // every n-th point of a line set aside before the search (0: none)
    double stretchFrom, stretchTo; // share of each line
    double windowShare;            // of the stretch
};

// Stretches over the middle face alone and over both corners (windows across a corner lose points
// to the outlier pass, some so many that the fit falls back on its own paths), clean and noisy, with
// stray points and with points set aside.
const WindowCase kWindowCases[] = {
    {"MiddleFace", 45.0, 0.0, 5.0, 0.0, 0, 0.45, 0.55, 1.0 / 6.0},
    {"AcrossCorners", 45.0, 0.0, 5.0, 0.002, 0, 0.2, 0.8, 1.0 / 6.0},
    {"AcrossRoundedCorners", 30.0, 1000.0, 5.0, 0.01, 0, 0.2, 0.8, 1.0 / 6.0},
    {"PointsSetAside", 60.0, 500.0, 5.0, 0.01, 7, 0.1, 0.9, 1.0 / 6.0},
    {"ShortWindows", 60.0, 0.0, 0.0, 0.002, 3, 0.3, 0.9, 0.02},
    {"LongWindows", 30.0, 0.0, 20.0, 0.02, 0, 0.1, 0.9, 0.3},
};

std::unique_ptr<_ScanSet<double>> scanFor(const WindowCase& c, std::uint64_t seed) {
    StepShape step;
    step.depth = 4000.0;
    step.middleSlopeDegrees = c.middleSlope;
    step.filletRadius = c.filletRadius;
    ScanOptions options;
    options.pose = makePose(20.0, -15.0, MathVector(812345.0, -456789.0, 623456.0));
    options.pointSpacing = 50.0;
    options.lineSpacing = 8000.0;
    options.lineAngleDegrees = 10.0;
    options.noiseAlongWorldZ = true;
    options.noiseSigma = c.noise;
    options.outlierFraction = c.outliers;
    options.outlierDistance = 1500.0;
    options.seed = seed;
    const auto scan = testing_support::scanProfile(testing_support::stepProfile(step), options);
    std::unique_ptr<_ScanSet<double>> fitPoints(_makeFeatScanSet(*scan, 100));
    if (c.asideEvery > 0) {
        int k = 0;
        _forEachFitPoint(*fitPoints, [&](_FeatScanPoint<double>& point) {
            if (++k % c.asideEvery == 0)
                point.level = 1;
        });
    }
    return fitPoints;
}

std::vector<const _ScanLine<double>*> linesOf(const _ScanSet<double>& set) {
    std::vector<const _ScanLine<double>*> lines;
    _forEachScanLine(set, [&](const _ScanLine<double>& line) { lines.push_back(&line); });
    return lines;
}

double relative(double a, double b) {
    return std::abs(a - b) / std::max(1.0, std::max(std::abs(a), std::abs(b)));
}

class StraightestWindow : public ::testing::TestWithParam<WindowCase> {};

// The sliding search must choose what fitting and counting every window in full chooses, and leave the
// same levels and residuals behind.
TEST_P(StraightestWindow, SameChoiceLevelsAndResidualsAsThePlainSearch) {
    const WindowCase& c = GetParam();
    const auto fast = scanFor(c, 41);
    const auto plain = scanFor(c, 41);
    const auto fastLines = linesOf(*fast);
    const auto plainLines = linesOf(*plain);
    ASSERT_EQ(fastLines.size(), plainLines.size());
    int compared = 0;
    for (std::size_t k = 0; k < fastLines.size(); ++k) {
        const std::size_t n = _points(*fastLines[k]).size();
        const auto a = static_cast<std::size_t>(c.stretchFrom * static_cast<double>(n));
        const auto b = static_cast<std::size_t>(c.stretchTo * static_cast<double>(n));
        const std::size_t z = std::max<std::size_t>(3, static_cast<std::size_t>(c.windowShare * (b - a)));
        _GeoLine<double> fastBest;
        _GeoLine<double> plainBest;
        std::vector<std::pair<std::size_t, int>> fastCounts;
        std::vector<std::pair<std::size_t, int>> plainCounts;
        _recordStraightestWindowCounts(&fastCounts);
        const bool fastFound = _findStraightestWindow(*fastLines[k], a, b, z, 100, 100.0, fastBest);
        _recordStraightestWindowCounts(nullptr);
        const bool plainFound =
            test::referenceFindStraightestWindow(*plainLines[k], a, b, z, 100, 100.0, plainBest, plainCounts);
        ASSERT_EQ(fastFound, plainFound) << "line " << k;
        // Every window's count, not only the winner's.
        EXPECT_EQ(fastCounts, plainCounts) << "line " << k;
        if (!fastFound)
            continue;
        ++compared;
        const MathVector& p = fastBest.getPoint().getCoordinates();
        const MathVector& q = plainBest.getPoint().getCoordinates();
        EXPECT_LT(relative(p.x, q.x) + relative(p.y, q.y) + relative(p.z, q.z), 1e-9) << "line " << k;
        // The sine of the angle between the directions: they part by about a nanoradian at most.
        EXPECT_LT(fastBest.getDirection().cross(plainBest.getDirection()).length(), 1e-9) << "line " << k;
        const auto& fp = _points(*fastLines[k]);
        const auto& pp = _points(*plainLines[k]);
        int levelDifferences = 0;
        int residualDifferences = 0;
        for (std::size_t i = 0; i < n; ++i) {
            levelDifferences += _fitPoint(fp[i]).level != _fitPoint(pp[i]).level;
            // The plain fits sum coordinates a metre from the origin, the sliding ones about a point of
            // the stretch: their lines part by about a picometre, the residuals by about a micrometre's
            // millionth (or a float's last bit).
            const float r = _fitPoint(pp[i]).residual;
            residualDifferences += std::abs(_fitPoint(fp[i]).residual - r) > 1e-5f + 2.5e-7f * r;
        }
        EXPECT_EQ(levelDifferences, 0) << "line " << k;
        EXPECT_EQ(residualDifferences, 0) << "line " << k;
    }
    EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Stretches, StraightestWindow, ::testing::ValuesIn(kWindowCases),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

} // namespace
} // namespace ZELM
