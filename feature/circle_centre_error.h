#pragma once

// How well the boundary points of a round opening place its centre.
#include "core/geo_circle.h"
#include "core/scan_line.h"

namespace ZELM {

// The standard error of the circle's centre (both axes together) that a least-squares circle on the
// boundary points within `band` of it would have: their radial spread about the circle of their mean
// radius carried through the fit's equations, so it grows where few points, or points on part of the
// rim only, hold the centre. Infinite with fewer than four such points.
double _circleCentreStandardError(const _ScanLine<double>& boundary, const _GeoCircle<double>& circle,
                                  double band);

} // namespace ZELM
