#pragma once

#include "core/geo_plane.h"
#include "core/scan_line.h"
#include "core/scan_set.h"
#include "core/scan_surface.h"
#include "fit/moment_sums.h"

namespace ZELM {

// Sets the plane from raw moment sums: fewer than 3 points throw EFeatPlaneFitInsufficientData, an
// unsolvable normal throws EFeatPlaneVectorNoSolution; the normal is set first, then the point.
void _planeFromMoments(const _MomentSums& sums, _GeoPlane<double>& plane);

// Least-squares plane through the points of one scan line with level >= minLevel and |residual| strictly
// below the threshold. Returns 0, or -1 with the plane unchanged when the normal cannot be solved.
int _fitPlane(const _ScanLine<double>& line, int minLevel, float threshold, _GeoPlane<double>& plane);

// The same over every point of a scan set; an unsolvable normal propagates. Returns 0.
int _fitPlaneToSet(const _ScanSet<double>& set, int minLevel, float threshold, _GeoPlane<double>& plane);

// Plane through the first and/or last count + 1 points of level >= minLevel of every scan line of the
// surface. End selector: 0 start, 1 end, 2 both, anything else selects nothing. Returns 0.
int _fitPlaneToSurface(const _ScanSurface<double>& surface, int minLevel, unsigned count, int endSelector,
                       _GeoPlane<double>& plane);

} // namespace ZELM
