#pragma once

// Stray points off a sheet, set aside before the boundary search of an opening in it.
#include "core/geo_plane.h"
#include "core/scan_set.h"

namespace ZELM {

// Every selected point (level 100) takes its distance from the plane as its residual. Points farther
// from the plane than the limit, or than the band of the sheet's own noise where that is narrower, form
// spikes; a spike of a few points whose projection stands off its place in the row is set aside
// (level 1), see off_plane_spikes.cpp.
void _setAsideOffPlaneSpikes(const _ScanSet<double>& set, const _GeoPlane<double>& plane, double limit,
                             double pointSpacing);

} // namespace ZELM
