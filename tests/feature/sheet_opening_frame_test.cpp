// The ring band refit of the opening extractors takes the labelling, the robust plane, the new selection
// and the residuals in fewer walks than one per step; it must leave what the steps one after the other
// leave, bit for bit: the plane, both statistics, and every point's level and residual.
#include "feature/sheet_opening_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/geo_direction.h"
#include "core/geo_functions.h"
#include "errors/rv_exception.h"
#include "fit/feat_scan_point.h"
#include "fit/fit_point_walk.h"
#include "fit/point_labelling.h"
#include "fit/robust_plane_fit.h"
#include "tests/support/synthetic_scan.h"

namespace ZELM {
namespace {

using testing_support::farTiltedPose;
using testing_support::ScanOptions;
using testing_support::scanPlateWithHole;

// One case run through both the step-by-step refit and the fused one: scan noise sigma, share of
// outliers, half width of the band the ring labelling keeps, and the robust plane fit's threshold.
struct RefitCase {
    const char* name;
    double noise;
    double outliers;
    double bandHalfWidth;
    double threshold;
    bool throws; // no plane within the threshold after the fit's iterations
};

// The last case asks for a 0.01 threshold on 20 of noise, so the robust fit must throw on both
// paths.
const RefitCase refitCases[] = {
    {"exact without band", 0.0, 0.0, 0.0, 20.0, false},
    {"noisy with outliers", 5.0, 0.02, 0.0, 20.0, false},
    {"noisy with outliers in a band", 5.0, 0.02, 400.0, 20.0, false},
    {"no plane within the threshold", 20.0, 0.0, 0.0, 0.01, true},
};

// What one refit path leaves behind. When the refit throws, error holds the exception text, while
// the plane and statistics keep whatever was written before the throw.
struct RefitOutcome {
    std::optional<std::string> error;
    _GeoPlane<double> plane;
    MathStat<double> ring;
    MathStat<double> residuals;
    std::vector<int> levels;
    std::vector<float> pointResiduals;
};

// A working copy of a tilted plate far from the origin whose residuals are taken from a plane a little
// off, as a boundary search leaves them.
std::unique_ptr<_ScanSet<double>> workingCopy(const RefitCase& c) {
    ScanOptions options;
    options.pose = farTiltedPose();
    options.lineSpacing = 120.0;
    options.pointSpacing = 100.0;
    options.noiseSigma = c.noise;
    options.outlierFraction = c.outliers;
    options.outlierDistance = 300.0;
    options.seed = 5;
    const auto scan = scanPlateWithHole({5000.0, 1500.0}, options);
    std::unique_ptr<_ScanSet<double>> set(_makeFeatScanSet(*scan, 100));
    // The reference plane is tilted by 0.002 in x (about 0.11 degrees) and raised 3 above the
    // plate, so the starting residuals differ from any plane fitted to the plate, and a refit that
    // skips a point shows up.
    const MathVector normal =
        _transformDirection(farTiltedPose(), _normalizedCopy(MathVector(0.002, 0.0, 1.0)));
    const _GeoPlane<double> off(_GeoPoint<double>(farTiltedPose().apply(MathVector(0.0, 0.0, 3.0))), normal);
    MathStat<double> unused;
    // The statistics are dropped; only the per-point residuals set here matter, as the state both
    // paths start from.
    _computeResiduals(*set, 1, 1e9, off, unused);
    return set;
}

// Both paths call this, so they label the ring about the same axis: along the plate normal,
// through a point (30, -20) off the pose origin.
const _GeoLine<double> ringAxis() {
    return _GeoLine<double>(_GeoPoint<double>(farTiltedPose().apply(MathVector(30.0, -20.0, 0.0))),
                            _transformDirection(farTiltedPose(), MathVector(0.0, 0.0, 1.0)));
}

// Each path gets its own fresh copy, so neither sees the other's labels. A throw is caught, so the
// levels and residuals left at the throw are still compared.
template <class Refit> RefitOutcome outcomeOf(const RefitCase& c, Refit refit) {
    const auto set = workingCopy(c);
    RefitOutcome outcome;
    try {
        refit(*set, outcome);
    } catch (const EFeatException& error) {
        outcome.error = error.what();
    }
    // Both copies come from the same seeded scan, so the two walks visit the same points in the
    // same order and the vectors line up index by index.
    _forEachFitPoint(*set, [&](const _FeatScanPoint<double>& point) {
        outcome.levels.push_back(point.level);
        outcome.pointResiduals.push_back(point.residual);
    });
    return outcome;
}

// Exact equality, not nearness, because the fused walk must reproduce every sum bit for bit.
void expectSameStatistics(const MathStat<double>& a, const MathStat<double>& b) {
    EXPECT_EQ(a.getSampleSize(), b.getSampleSize());
    EXPECT_EQ(a.getMeanValue(), b.getMeanValue());
    EXPECT_EQ(a.getMaxValue(), b.getMaxValue());
    EXPECT_EQ(a.getMinValue(), b.getMinValue());
    EXPECT_EQ(a.getAverageError(), b.getAverageError());
    EXPECT_EQ(a.getOneSigmaError(), b.getOneSigmaError());
    EXPECT_EQ(a.getMaxError(), b.getMaxError());
}

TEST(RefitOpeningPlaneOnRingBand, LeavesWhatTheStepsOneAfterTheOtherLeave) {
    const double inner = 2000.0, outer = 3500.0, limit = 600.0;
    for (const RefitCase& c : refitCases) {
        SCOPED_TRACE(c.name);
        // The reference order: label the band, fit the plane on the selected points, set their
        // level, then take residuals against the new plane. Each step reads what the previous one
        // left.
        const RefitOutcome steps = outcomeOf(c, [&](_ScanSet<double>& set, RefitOutcome& out) {
            _labelPointsInCylinder(set, ringAxis(), inner, outer, c.bandHalfWidth);
            _robustFitPlane(set, out.plane, out.ring, kOpeningSelected, c.threshold);
            _setPointLevel(set, 1, kOpeningSelected);
            _computeResiduals(set, kOpeningSelected, limit, out.plane, out.residuals);
        });
        const RefitOutcome fused = outcomeOf(c, [&](_ScanSet<double>& set, RefitOutcome& out) {
            _refitOpeningPlaneOnRingBand(set, ringAxis(), inner, outer, c.bandHalfWidth, c.threshold, limit,
                                         out.plane, out.ring, out.residuals);
        });
        // Only the tiny-threshold case may throw, and the fused path must throw the same text.
        EXPECT_EQ(steps.error.has_value(), c.throws);
        EXPECT_EQ(fused.error, steps.error);
        EXPECT_EQ(fused.plane.getNormal(), steps.plane.getNormal());
        EXPECT_EQ(fused.plane.getPoint().getCoordinates(), steps.plane.getPoint().getCoordinates());
        expectSameStatistics(fused.ring, steps.ring);
        expectSameStatistics(fused.residuals, steps.residuals);
        EXPECT_EQ(fused.levels, steps.levels);
        EXPECT_EQ(fused.pointResiduals, steps.pointResiduals);
    }
}

} // namespace
} // namespace ZELM
