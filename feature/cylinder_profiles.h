#pragma once

// The profile operations of the cylinder extraction: a circle per profile in the frame of the current axis,
// the axis through the circle centres, the radius as the mean distance of the points from the axis.
#include <vector>

#include "core/geo_line.h"
#include "core/geo_plane.h"
#include "core/geo_point.h"
#include "core/math_stat.h"
#include "core/projection_functor.h"
#include "core/scan_set.h"
#include "core/scan_surface.h"
#include "feature/feat_intermediate_result.h"
#include "fit/fit_point_walk.h"

namespace ZELM {

// The level of the points the extraction works on (the search cylinder, the kept frames, the centres).
inline constexpr int kCylinderSelected = 100;

// Visits the points of the surface of level minLevel or more.
template <class Visit>
void _forEachSelectedPoint(const _ScanSurface<double>& surface, int minLevel, Visit&& visit) {
    _forEachScanLine(surface, [&](const _ScanLine<double>& line) {
        _forEachFitPoint(line, [&](const _FeatScanPoint<double>& point) {
            if (point.level >= minLevel) {
                visit(point);
            }
        });
    });
}

// Keeps the frames of the first surface whose profile plane meets the axis within halfLength of the
// axis point; the set then holds only their copy, at level 100.
void _selectFramesAlongAxis(_ScanSet<double>& set, const _GeoLine<double>& axis, double halfLength);

// Axis through the profile centroids, its point midway between the first and the last profile plane.
void _cylinderStartAxis(const _ScanSurface<double>& surface, int minLevel, _GeoPlane<double>& firstPlane,
                        _GeoPlane<double>& lastPlane, _GeoLine<double>& axis);

// 0 with the axis, radius and statistics set; -1 (nothing written) when no profile or no axis came out.
int _fitCylinderToSurface(const _ScanSurface<double>& surface, int minLevel, const _GeoLine<double>& previous,
                          _GeoLine<double>& axis, double& radius, MathStat<double>& statistics,
                          _FeatIntermediateResult<double>& results);

// The foot of a point on the line through axisPoint along direction (normalised here).
_GeoPoint<double> _projectOntoAxis(const _GeoPoint<double>& axisPoint, const MathVector& direction,
                                   const _GeoPoint<double>& point);

// Mean distance of the points of level minLevel or more from the axis; 0.0 for fewer than two.
double _meanDistanceFromAxis(const _ScanSurface<double>& surface, int minLevel, double radius,
                             const _GeoPoint<double>& axisPoint, const MathVector& direction,
                             const ProjectionFunctor& projection);

// Deviations of those points' axis distances from the radius; fewer than two points change nothing.
void _cylinderStatistics(const _ScanSurface<double>& surface, int minLevel, double radius,
                         const _GeoPoint<double>& axisPoint, const MathVector& direction,
                         const ProjectionFunctor& projection, MathStat<double>& statistics);

} // namespace ZELM
