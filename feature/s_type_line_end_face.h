#pragma once

#include "core/geo_plane.h"
#include "core/scan_surface.h"
#include "fit/fit_point_view.h"

namespace ZELM {

// The plane of the first (end 0) or last (end 1) k + 1 selected points of every line of the surface,
// fitted robustly: lines at an angle to the step start or end beyond it near the scan's corners, and a
// plain fit through those points leans so far that the band about it misses the face. The fit walks
// those points alone, gathered in scan order into `points`, and no other level changes; the fit's
// outliers are selected again after it, as candidates of the other end and of the bands.
void _robustFaceAtLineEnds(const _ScanSurface<double>& surface, unsigned k, int end, double planeThreshold,
                           _FitPointView& points, _GeoPlane<double>& face);

} // namespace ZELM
