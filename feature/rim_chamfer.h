#pragma once

// A chamfer (or a rounded edge) about an opening in a sheet: the scan lines run down it from the sheet
// into the opening, and taken as sheet it moves the boundary points to its foot, wherever the tilted
// view still sees it, or to its top edge where the view grazes it.
#include <vector>

#include "core/geo_plane.h"
#include "core/geo_point.h"
#include "core/math_vector.h"
#include "core/scan_point.h"
#include "core/scan_set.h"

namespace ZELM {

// A line's last sheet point moved onto the sheet's edge, where it was sampled and where it stands now.
struct MovedSheetEnd {
    _ScanPoint<double>* point;
    _GeoPoint<double> was;
    MathVector onEdge;
};

// On every scan line, the selected points (minLevel or above) either side of its widest step of at
// least leastGap (the opening) that lie below the sheet, on the side away from `outside`, by more than
// three robust sigmas of the sheet's own noise, form a run from the step outwards up to the first point
// within that depth. Where the run's upper part (three points at least) and the sheet after it hold a
// slope meeting the sheet,
// every point before that edge gets level 1 and the first one after it (the last sheet point) moves
// back along the line onto the edge; elsewhere the run gets level 1. The boundary points are then the
// last sheet points, where the surface leaves the sheet's plane. Returns the points moved, for
// _restoreSheetEnds once the boundary points are taken.
std::vector<MovedSheetEnd> _setAsideRimChamfer(const _ScanSet<double>& set, const _GeoPlane<double>& plane,
                                               const MathVector& outside, double leastGap, int minLevel);

// Puts the moved last sheet points back where they were sampled, so that the plane's refit and the next
// pass read the scan as measured.
void _restoreSheetEnds(const std::vector<MovedSheetEnd>& moved);

} // namespace ZELM
