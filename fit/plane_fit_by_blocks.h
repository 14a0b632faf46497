#pragma once

#include "core/geo_plane.h"
#include "core/math_stat.h"
#include "core/scan_set.h"

namespace ZELM {

// Plane over a one-surface scan set: least-squares planes of 6 or 9 blocks of the surface, a band
// widened about the steadiest block's plane until it holds as many points as that block, and a final
// fit of the band. Uses the process-wide plane-fit threshold. A set of several surfaces, or of none,
// is left alone.
void _robustFitPlaneByBlocks(_ScanSet<double>& set, _GeoPlane<double>& plane, MathStat<double>& stat,
                             int minLevel);

} // namespace ZELM
