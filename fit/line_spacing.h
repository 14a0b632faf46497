#pragma once

#include "core/geo_plane.h"
#include "core/scan_set.h"

namespace ZELM {

// The answer when the spacing of scan lines cannot be measured.
inline constexpr double kUnmeasuredLineSpacing = -1.0;

// Mean distance between neighbouring scan lines of the set's first surface, each line represented by the
// plane through its points at level 1 or more (residuals below the plane-fit threshold), or, when they lie
// on a straight line and so span no plane, by that line; lines too short for a plane are passed over.
// -1.0 when fewer than two lines are represented.
double _computeLineSpacing(const _ScanSet<double>& set);

// Mean of the distance of each plane's point from the other plane: for the planes of two scan lines,
// whose points are the lines' centroids, the distance between the lines.
double _planeSeparation(const _GeoPlane<double>& first, const _GeoPlane<double>& second);

} // namespace ZELM
