#pragma once

// A chamfer (or a rounded edge) about an opening in a sheet: the scan lines run down it from the sheet
// into the opening, and taken as sheet it moves the boundary points to its foot, wherever the tilted
// view still sees it, or to its top edge where the view grazes it.
#include "core/geo_plane.h"
#include "core/math_vector.h"
#include "core/scan_set.h"

namespace ZELM {

// On every scan line, the selected points (minLevel or above) either side of its widest step of at
// least leastGap (the opening) that lie below the sheet, on the side away from `outside`, by more than
// three robust sigmas of the sheet's own noise, get level 1, each run from the step outwards up to the
// first point within that depth. The boundary points are then the last sheet points, where the surface
// leaves the sheet's plane. Returns the number set aside.
unsigned _setAsideRimChamfer(const _ScanSet<double>& set, const _GeoPlane<double>& plane,
                             const MathVector& outside, double leastGap, int minLevel);

} // namespace ZELM
