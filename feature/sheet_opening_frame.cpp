/*
 * Fits a sheet's plane about an opening and gathers the opening's boundary. A first plane is
 * fitted over the search region, then refitted on the points of a ring band about the opening's
 * axis. Boundary points are extracted per surface into two independent copies and can be projected
 * onto the plane. Sheet points are also selected in a narrowing band beside the opening. The
 * residual limit starts at a large value, then follows the extrusion with a floor.
 */
#include "feature/sheet_opening_frame.h"

#include "core/geo_functions.h"
#include "core/geo_plane_box_vol.h"
#include "feature/feat_common.h"
#include "fit/boundary_points.h"
#include "fit/feat_scan_point.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_view.h"
#include "fit/fit_point_walk.h"
#include "fit/plane_fit_by_blocks.h"
#include "fit/point_labelling.h"
#include "fit/robust_plane_fit.h"

namespace ZELM {

namespace {

constexpr double kFirstResidualLimit = 50000.0; // the whole neighbourhood counts as sheet at first
constexpr double kLeastResidualLimit = 300.0;

std::unique_ptr<_ScanLine<double>> emptyLine() {
    return std::make_unique<_ScanLine<double>>(0);
}

void appendCopy(_ScanLine<double>& line, _ScanPoint<double>* point) {
    line.points.reserve(line.points.size() + 1);
    line.points.push_back(new _FeatScanPoint<double>(_fitPoint(point)));
}

} // namespace

double _openingExtrusionLimit(double extrusion) {
    // Floors the limit at kLeastResidualLimit: an extrusion of 120 gives 300, and 450 gives 450.
    return extrusion > kLeastResidualLimit ? extrusion : kLeastResidualLimit;
}

double _openingResidualLimit(int iteration, double extrusion, double current) {
    if (iteration == 0) {
        return kFirstResidualLimit;
    }
    // A zero extrusion keeps the current limit. Otherwise the floored extrusion replaces it, so
    // the limit may rise or fall between iterations.
    return extrusion != 0.0 ? _openingExtrusionLimit(extrusion) : current;
}

void _fitOpeningFirstPlane(const _FeatCommon<double>& nominal, _ScanSet<double>& scratch,
                           _GeoPlane<double>& plane, MathStat<double>& statistics, double threshold) {
    nominal.markSearchRegion(scratch, 1, kOpeningSelected);
    // A single surface is fitted by blocks, and `threshold` is not used on that path. Several
    // surfaces take the plain robust fit.
    if (scratch.surfaces.size() == 1) {
        _robustFitPlaneByBlocks(scratch, plane, statistics, kOpeningSelected);
    } else {
        _robustFitPlane(scratch, plane, statistics, kOpeningSelected, threshold);
    }
    // The region is marked again after the fit, so the levels the fit left are replaced by the
    // search region's marking.
    nominal.markSearchRegion(scratch, 1, kOpeningSelected);
}

void _refitOpeningPlaneOnRingBand(_ScanSet<double>& scratch, const _GeoLine<double>& axis, double innerRadius,
                                  double outerRadius, double bandHalfWidth, double threshold,
                                  double residualLimit, _GeoPlane<double>& plane,
                                  MathStat<double>& ringStatistics, MathStat<double>& planeStatistics) {
    // The labelling walk sums the fit's first plane and gathers the ring's points, every other point
    // being set below the fit's level: the fit walks the ring alone. The points the fit sets aside need
    // not be raised again, as every level is set on the residuals' walk.
    _PlaneStepSums firstStep(kOpeningSelected, _planeFitThresholdOrSystem(threshold));
    _FitPointView ring;
    _labelPointsInCylinderThen(scratch, axis, innerRadius, outerRadius, bandHalfWidth,
                               [&](_FeatScanPoint<double>& point) {
                                   firstStep.take(point);
                                   if (point.level >= kOpeningSelected)
                                       ring.add(&point);
                               });
    // The fit runs only over the ring's points, starting from the sums gathered during labelling.
    _robustFitPlane(ring.set(), plane, ringStatistics, kOpeningSelected, threshold, &firstStep,
                    _OutlierLevels::Leave);
    _computeResidualsWith(
        scratch, kOpeningSelected, residualLimit, plane, planeStatistics, nullptr,
        [](_FeatScanPoint<double>& point) {
            // The first callback raises any point at level 1 or above to kOpeningSelected. The
            // second leaves points as they are.
            if (point.level >= 1)
                point.level = kOpeningSelected;
        },
        [](_FeatScanPoint<double>&) {});
}

OpeningBoundaryPoints _collectOpeningBoundaryPoints(const _ScanSet<double>& scratch,
                                                    const _GeoPlane<double>& plane, double minGap,
                                                    double residualLimit) {
    // Each point is copied into both lines separately, so changing one line's points leaves the
    // other's unchanged.
    OpeningBoundaryPoints boundary{emptyLine(), emptyLine(), {}};
    // Line ends count as boundary points only when the scratch set holds more than one surface.
    const bool addLineEnds = scratch.surfaces.size() > 1;
    for (const _ScanSurface<double>* surface : scratch.surfaces) {
        const std::unique_ptr<_ScanLine<double>> found(_extractBoundaryPoints(
            *surface, plane.getPoint(), plane, plane, minGap, residualLimit, kOpeningSelected, addLineEnds));
        for (_ScanPoint<double>* point : found->points) {
            appendCopy(*boundary.forFit, point);
            appendCopy(*boundary.forResult, point);
        }
        // Records the running count after each surface. Surfaces yielding 4 and 6 points give {4,
        // 10}.
        boundary.surfaceEnds.push_back(boundary.forFit->points.size());
    }
    return boundary;
}

double _projectOpeningPointsOntoPlane(_ScanLine<double>& line, const _GeoPlane<double>& plane) {
    double sum = 0.0;
    for (_ScanPoint<double>* point : line.points) {
        const _GeoPoint<double> projection = _project(point->getPoint(), plane);
        sum += _distance(point->getPoint(), projection);
        // The distance is taken before the position is replaced by its projection.
        point->position() = projection;
    }
    // Returns the mean distance moved. An empty line returns 0, since the sum is divided by 1.
    return sum / (line.points.empty() ? 1.0 : static_cast<double>(line.points.size()));
}

unsigned _selectSheetBesideOpening(const _ScanSet<double>& scratch, const _GeoPoint<double>& centre,
                                   const MathVector& normal, double halfWidth) {
    constexpr unsigned kLeastSheetPoints = 3;
    constexpr double kNarrowest = 1e-3;
    const _GeoPlane<double> plane(centre, normal);
    double band = halfWidth;
    while (true) {
        const _GeoPlaneBoxVol<double> beyond(plane, band);
        // Counts the points labelled beyond the band. The band shrinks by a tenth until at least 3
        // points pass or it falls below 1e-3. From 0.002, seven shrinks reach about 0.000957, and
        // the eighth labelling returns whatever it counts. A width already below 1e-3 labels once.
        const unsigned passed = _labelPointsInVolume(scratch, beyond, true, 1, kOpeningSelected, 1, false);
        if (passed >= kLeastSheetPoints || band < kNarrowest)
            return passed;
        band *= 0.9;
    }
}

MathVector _meanScanLineDirection(const _ScanSet<double>& set) {
    MathVector sum(0.0, 0.0, 0.0);
    _forEachScanLine(set, [&](const _ScanLine<double>& line) {
        if (line.points.size() < 2)
            return;
        MathVector d = line.points.back()->getPoint() - line.points.front()->getPoint();
        // Each chord is flipped to agree with the running sum, so lines scanned in opposite senses
        // add rather than cancel. The first line sets the sense, since its dot product with the
        // zero sum is 0.
        if (d.dot(sum) < 0.0)
            d = -d;
        sum = sum + d;
    });
    const double length = sum.length();
    // Returns the zero vector when no line has two points or the chords cancel.
    return length > 0.0 ? (1.0 / length) * sum : sum;
}

} // namespace ZELM
