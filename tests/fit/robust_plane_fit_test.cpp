#include "fit/robust_plane_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "core/geo_plane_box_vol.h"
#include "fit/feat_threshold.h"
#include "fit/plane_fit_by_blocks.h"
#include "fit/plane_fit_in_band.h"
#include "fit/point_labelling.h"
#include "tests/fit/expect_throw.h"
#include "tests/fit/fit_shapes.h"

using namespace ZELM;
using ZELM::fit_shapes::levelsOf;
using ZELM::fit_shapes::makeFitSet;
using ZELM::fit_shapes::Noise;
using ZELM::fit_shapes::ScanLines;
using ZELM::fit_shapes::tilt;
using ZELM::testing::expectThrowsExactly;

namespace {

const MathVector kFarPoint(20000.0, -15000.0, 300000.0);
const char kNotFound[] = "Plane not found after maximal iterations.";

// Angle between the fitted normal and the true one, in radians, whatever the normal's sign.
double normalError(const _GeoPlane<double>& plane, const MathVector& normal) {
    return std::acos(std::min(1.0, std::fabs(plane.getNormal().dot(normal))));
}

double offsetError(const _GeoPlane<double>& plane, const MathVector& onPlane, const MathVector& normal) {
    return std::fabs((plane.getPoint().getCoordinates() - onPlane).dot(normal));
}

// Two parallel sheets 6 mm apart, alternating line by line (an odd number of lines keeps the
// least-squares plane parallel to them): no plane lies within any threshold of both.
std::vector<std::vector<MathVector>> twoSheets(int lineCount, int pointsPerLine) {
    std::vector<std::vector<MathVector>> lines;
    for (int i = 0; i < lineCount; ++i) {
        std::vector<MathVector> line;
        for (int j = 0; j < pointsPerLine; ++j) {
            line.push_back(kFarPoint + tilt(MathVector(i * 6000.0, j * 6000.0, (i % 2) * 6000.0)));
        }
        lines.push_back(line);
    }
    return lines;
}

struct PlaneCase {
    const char* name;
    Noise noise;
    double normalTolerance; // radians
    double offsetTolerance; // micrometres
};

void PrintTo(const PlaneCase& c, std::ostream* os) {
    *os << c.name;
}

// Noisy bounds: 4 sigma / sqrt(n) for the offset, 4 sigma / (sqrt(n) * half extent) for the tilt.
// The outliers lie within 3 t of the plane, so they raise sigma beyond t / 3 and are set aside for the
// second plane; outliers beyond 3 t never reach sigma and leave the first plane accepted as it is.
const PlaneCase kPlaneCases[] = {
    {"Exact", {}, 1e-12, 1e-6},
    {"Noisy", {10.0, 0.0, 0, 0, 3}, 2e-4, 1.0},
    {"NoisyWithOutliers", {10.0, 0.05, 1000.0, 1400.0, 4}, 2e-4, 1.0},
};

class RobustPlaneFit : public ::testing::TestWithParam<PlaneCase> {};

TEST_P(RobustPlaneFit, RecoversThePlaneAndRestoresTheMinimumLevel) {
    const PlaneCase& c = GetParam();
    const ScanLines scan = ZELM::fit_shapes::planePatch(kFarPoint, 40, 40, 250.0, c.noise);
    const auto set = makeFitSet(scan);
    const MathVector normal = tilt(MathVector(0.0, 0.0, 1.0));
    _GeoPlane<double> plane;
    MathStat<double> stat;

    _robustFitPlane(*set, plane, stat, 50, 500.0);

    EXPECT_LT(normalError(plane, normal), c.normalTolerance);
    EXPECT_LT(offsetError(plane, kFarPoint, normal), c.offsetTolerance);
    // Converged: every point at or above minLevel - 1 ends at minLevel, the outliers included; their
    // residuals, last written before they were set aside, show them.
    const std::vector<int> levels = levelsOf(*set);
    const std::vector<float> residuals = ZELM::fit_shapes::residualsOf(*set);
    EXPECT_EQ(levels, std::vector<int>(levels.size(), 50));
    std::size_t i = 0;
    for (const auto& flags : scan.outlier) {
        for (const bool isOutlier : flags) {
            if (isOutlier) {
                EXPECT_GT(residuals[i], 500.0f);
            }
            ++i;
        }
    }
    EXPECT_LE(3.0 * stat.getOneSigmaError(), 500.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RobustPlaneFit, ::testing::ValuesIn(kPlaneCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RobustPlaneFitDetails, ZeroThresholdUsesTheSystemPlaneThreshold) {
    const ScanLines scan =
        ZELM::fit_shapes::planePatch(kFarPoint, 10, 10, 250.0, {100.0, 0.05, 700.0, 900.0, 8});
    const auto withZero = makeFitSet(scan);
    const auto withSystem = makeFitSet(scan);
    _GeoPlane<double> a, b;
    MathStat<double> statA, statB;
    _robustFitPlane(*withZero, a, statA, 100, 0.0);
    _robustFitPlane(*withSystem, b, statB, 100, FeatSystemPlaneFitThreshold::instance()->getValue());
    EXPECT_EQ(a.getNormal(), b.getNormal());
    EXPECT_EQ(a.getPoint().getCoordinates(), b.getPoint().getCoordinates());
    EXPECT_EQ(statA.getOneSigmaError(), statB.getOneSigmaError());
}

// The least-squares plane of the two sheets lies between them, 3 mm from every point: no residual is
// within 3 t, which is no plane at all rather than a perfect one.
TEST(RobustPlaneFitErrors, TwoSheetsSixMillimetresApartGiveNoPlane) {
    const auto set = makeFitSet(twoSheets(9, 10));
    _GeoPlane<double> plane;
    MathStat<double> stat;
    expectThrowsExactly<EFeatExceededFitThreshold>([&] { _robustFitPlane(*set, plane, stat, 100, 500.0); },
                                                   kNotFound);
    EXPECT_EQ(stat.getSampleSize(), 0u);
    EXPECT_EQ(levelsOf(*set), std::vector<int>(90, 99));
}

TEST(RobustPlaneFitErrors, TwoSelectablePointsExhaustTheIterations) {
    const ScanLines scan = ZELM::fit_shapes::planePatch(kFarPoint, 2, 2, 250.0, {});
    const auto set = makeFitSet(scan, 1);
    dynamic_cast<_FeatScanPoint<double>&>(*set->surfaces[0]->frames[0]->getScanLine()->points[0]).level = 100;
    dynamic_cast<_FeatScanPoint<double>&>(*set->surfaces[0]->frames[1]->getScanLine()->points[0]).level = 100;
    _GeoPlane<double> plane;
    MathStat<double> stat;
    expectThrowsExactly<EFeatExceededFitThreshold>([&] { _robustFitPlane(*set, plane, stat, 100, 500.0); },
                                                   kNotFound);
}

TEST(RobustPlaneFitErrors, CollinearPointsHaveNoNormal) {
    const auto set = makeFitSet({{MathVector(0, 0, 0), MathVector(100, 0, 0), MathVector(300, 0, 0)}});
    _GeoPlane<double> plane;
    MathStat<double> stat;
    expectThrowsExactly<EFeatPlaneVectorNoSolution>([&] { _robustFitPlane(*set, plane, stat, 100, 500.0); },
                                                    "Plane normal vector cannot be solved.");
}

// ---- the first plane summed on the caller's walk

struct FitOutcome {
    MathVector normal;
    MathVector point;
    unsigned sampleSize = 0;
    double averageError = 0.0;
    double oneSigma = 0.0;
    std::vector<int> levels;
    std::vector<float> residuals;
};

enum class FirstStep { Plain, OnTheBandWalk, WithAnotherLimit };

// A strip of the patch selected by a band (the rest set aside at level 1), the residuals left from a
// plane 6 degrees off so that the first step's residual limit passes some points over, then the fit.
FitOutcome fitOnStrip(const ScanLines& scan, FirstStep first, _OutlierLevels outliers) {
    const auto set = makeFitSet(scan);
    MathStat<double> stat;
    MathVector offNormal(0.1, 0.0, 1.0);
    offNormal.normalize();
    const _GeoPlane<double> off(_GeoPoint<double>(kFarPoint), tilt(offNormal));
    _computeResiduals(*set, 1, 1e9, off, stat);
    const _GeoPlaneBoxVol<double> band(
        _GeoPlane<double>(_GeoPoint<double>(kFarPoint + tilt(MathVector(3000.0, 0.0, 0.0))),
                          tilt(MathVector(1.0, 0.0, 0.0))),
        2500.0);
    const double t = _planeFitThresholdOrSystem(500.0);
    _PlaneStepSums step(100, first == FirstStep::WithAnotherLimit ? 2.0 * t : t);
    if (first == FirstStep::Plain)
        _labelPointsInVolume(*set, band, false, 1, 100, 1, false);
    else
        _labelPointsInVolumeThen(*set, band, false, 1, 100, 1, false,
                                 [&](const _FeatScanPoint<double>& point) { step.take(point); });
    _GeoPlane<double> plane;
    _robustFitPlane(*set, plane, stat, 100, 500.0, first == FirstStep::Plain ? nullptr : &step, outliers);
    return {plane.getNormal(),
            plane.getPoint().getCoordinates(),
            stat.getSampleSize(),
            stat.getAverageError(),
            stat.getOneSigmaError(),
            levelsOf(*set),
            ZELM::fit_shapes::residualsOf(*set)};
}

void expectSameFit(const FitOutcome& a, const FitOutcome& b) {
    EXPECT_EQ(a.normal, b.normal);
    EXPECT_EQ(a.point, b.point);
    EXPECT_EQ(a.sampleSize, b.sampleSize);
    EXPECT_EQ(a.averageError, b.averageError);
    EXPECT_EQ(a.oneSigma, b.oneSigma);
    EXPECT_EQ(a.residuals, b.residuals);
}

class RobustPlaneFitFirstStep : public ::testing::TestWithParam<PlaneCase> {};

// The plane, statistics, residuals and levels are those of the band walk and the fit one after the other,
// bit for bit; a first step summed with another limit is not taken.
TEST_P(RobustPlaneFitFirstStep, SummedOnTheCallersWalkGivesThePlainFit) {
    const ScanLines scan = ZELM::fit_shapes::planePatch(kFarPoint, 30, 30, 250.0, GetParam().noise);
    const FitOutcome plain = fitOnStrip(scan, FirstStep::Plain, _OutlierLevels::Restore);
    for (const FirstStep first : {FirstStep::OnTheBandWalk, FirstStep::WithAnotherLimit}) {
        const FitOutcome fused = fitOnStrip(scan, first, _OutlierLevels::Restore);
        expectSameFit(plain, fused);
        EXPECT_EQ(plain.levels, fused.levels);
    }
    EXPECT_GT(std::count(plain.levels.begin(), plain.levels.end(), 1), 0);
    EXPECT_GT(std::count(plain.levels.begin(), plain.levels.end(), 100), 0);
}

// Left aside, the outliers stay one level below the minimum: raising them gives the plain levels.
TEST_P(RobustPlaneFitFirstStep, OutliersLeftAsideKeepTheLevelBelowTheMinimum) {
    const ScanLines scan = ZELM::fit_shapes::planePatch(kFarPoint, 30, 30, 250.0, GetParam().noise);
    const FitOutcome plain = fitOnStrip(scan, FirstStep::Plain, _OutlierLevels::Restore);
    FitOutcome left = fitOnStrip(scan, FirstStep::OnTheBandWalk, _OutlierLevels::Leave);
    expectSameFit(plain, left);
    const bool outliers = GetParam().noise.outlierFraction > 0.0;
    EXPECT_EQ(std::count(left.levels.begin(), left.levels.end(), 99) > 0, outliers);
    for (int& level : left.levels)
        if (level == 99)
            level = 100;
    EXPECT_EQ(plain.levels, left.levels);
}

// With strays near the surface, which the first plane keeps and its noise band then cuts: the walk of the
// last residuals also restores the levels.
const PlaneCase kFirstStepCases[] = {
    kPlaneCases[0],
    kPlaneCases[1],
    kPlaneCases[2],
    {"NoisyWithNearSurfaceStrays", {10.0, 0.02, 100.0, 400.0, 5}, 2e-4, 1.0},
};

INSTANTIATE_TEST_SUITE_P(Cases, RobustPlaneFitFirstStep, ::testing::ValuesIn(kFirstStepCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- by blocks

// 6 blocks for 6 to 8 frames, 9 from 9 frames on.
class PlaneFitByBlockGrids : public ::testing::TestWithParam<int> {};

TEST_P(PlaneFitByBlockGrids, FindsThePlaneBesideAnotherSurfaceAndRestoresLevels) {
    const int frames = GetParam();
    // Lines of 30 points; the last third of every line is a rougher second surface 4 mm above, so that
    // the steadiest block lies on the first.
    ScanLines scan = ZELM::fit_shapes::planePatch(kFarPoint, frames, 30, 250.0, {10.0, 0.0, 0, 0, 9});
    const MathVector normal = tilt(MathVector(0.0, 0.0, 1.0));
    for (auto& line : scan.lines) {
        for (std::size_t j = 20; j < line.size(); ++j) {
            line[j] = line[j] + (j % 2 == 0 ? 4040.0 : 3960.0) * normal;
        }
    }
    const auto set = makeFitSet(scan, 100);
    _GeoPlane<double> plane;
    MathStat<double> stat;
    _robustFitPlaneByBlocks(*set, plane, stat, 100);
    // The final plane is fitted to a band of half a block sigma about one block's plane, so it keeps most
    // of that block's tilt error: measured once at most 0.0093 rad, 6.2 um and sigma 8.8 um on these
    // fixtures.
    EXPECT_LT(normalError(plane, normal), 0.02);
    EXPECT_LT(offsetError(plane, kFarPoint, normal), 15.0);
    EXPECT_LT(stat.getOneSigmaError(), 15.0);
    EXPECT_EQ(levelsOf(*set), std::vector<int>(std::size_t(frames) * 30, 100));
}

INSTANTIATE_TEST_SUITE_P(Frames, PlaneFitByBlockGrids, ::testing::Values(7, 12));

TEST(PlaneFitByBlocks, SetOfTwoSurfacesIsLeftAlone) {
    auto set = makeFitSet(ZELM::fit_shapes::planePatch(kFarPoint, 12, 30, 250.0, {}), 70);
    auto second = makeFitSet(ZELM::fit_shapes::planePatch(kFarPoint, 12, 30, 250.0, {}), 70);
    set->surfaces.push_back(second->surfaces[0]);
    second->surfaces.clear();
    _GeoPlane<double> plane;
    MathStat<double> stat;
    _robustFitPlaneByBlocks(*set, plane, stat, 100);
    EXPECT_EQ(plane.getNormal(), MathVector(0.0, 0.0, 1.0));
    EXPECT_EQ(stat.getSampleSize(), 0u);
    EXPECT_EQ(levelsOf(*set), std::vector<int>(2 * 12 * 30, 70));
}

TEST(PlaneFitByBlocks, FewerThanSixFramesIsTheRobustPlaneFit) {
    const ScanLines scan =
        ZELM::fit_shapes::planePatch(kFarPoint, 5, 30, 250.0, {30.0, 0.05, 1000.0, 2000.0, 2});
    const auto byBlocks = makeFitSet(scan);
    const auto robust = makeFitSet(scan);
    _GeoPlane<double> a, b;
    MathStat<double> statA, statB;
    _robustFitPlaneByBlocks(*byBlocks, a, statA, 100);
    _robustFitPlane(*robust, b, statB, 100, FeatSystemPlaneFitThreshold::instance()->getValue());
    EXPECT_EQ(a.getNormal(), b.getNormal());
    EXPECT_EQ(a.getPoint().getCoordinates(), b.getPoint().getCoordinates());
    EXPECT_EQ(levelsOf(*byBlocks), levelsOf(*robust));
}

// Every block of the two sheets has its plane between them and no residual within its limit (sigma
// -1): such blocks give no band, so the fit falls back to the robust plane fit, which finds no plane.
TEST(PlaneFitByBlocks, BlocksWithoutSigmaTakeNoPartInTheChoice) {
    const auto set = makeFitSet(twoSheets(9, 30));
    _GeoPlane<double> plane;
    MathStat<double> stat;
    expectThrowsExactly<EFeatExceededFitThreshold>([&] { _robustFitPlaneByBlocks(*set, plane, stat, 100); },
                                                   kNotFound);
}

// ---- in a band

TEST(PlaneFitInBand, FitsThePlaneNearThePointAndIgnoresTheOtherSurface) {
    // A plate z = 0 (local) and a second plate 3 mm above it; the band about p finds the lower one.
    ScanLines scan = ZELM::fit_shapes::planePatch(kFarPoint, 20, 20, 250.0, {5.0, 0.0, 0, 0, 12});
    const MathVector normal = tilt(MathVector(0.0, 0.0, 1.0));
    const ScanLines upper = ZELM::fit_shapes::planePatch(kFarPoint + 3000.0 * normal, 20, 20, 250.0, {});
    scan.lines.insert(scan.lines.end(), upper.lines.begin(), upper.lines.end());
    const auto set = makeFitSet(scan, 1);
    _GeoPlane<double> plane;
    MathStat<double> stat;
    const _GeoPlane<double> result =
        _fitPlaneInBand(*set, _GeoPoint<double>(kFarPoint), 200.0 * normal, normal, 500.0, plane, stat);
    EXPECT_LT(normalError(result, normal), 1e-3);
    EXPECT_LT(offsetError(result, kFarPoint, normal), 2.0);
    EXPECT_EQ(result.getNormal(), plane.getNormal());
    EXPECT_LE(stat.getSampleSize(), 400u);
}

TEST(PlaneFitInBand, DegenerateArgumentsAreRefused) {
    const auto set = makeFitSet(ZELM::fit_shapes::planePatch(kFarPoint, 3, 3, 250.0, {}));
    _GeoPlane<double> plane;
    MathStat<double> stat;
    const _GeoPoint<double> p(kFarPoint);
    const MathVector n(0.0, 0.0, 1.0);
    expectThrowsExactly<EGeoDegenerateVector>(
        [&] { _fitPlaneInBand(*set, p, MathVector(0.0, 0.0, 1e-17), n, 10.0, plane, stat); });
    expectThrowsExactly<EGeoNegativeBandSize>([&] { _fitPlaneInBand(*set, p, n, n, -1.0, plane, stat); });
}

} // namespace
