#pragma once

// A burr's lip about a hole, seen at a tilt: on the side the view grazes, the scan lines leave the lip
// over its crest and fall into the bore, so their last sheet points stand on the lip's top, the lip's
// silhouette out from where it meets the bore; on the side it faces, they run down its flank to the bore.
#include "core/geo_plane.h"
#include "core/math_vector.h"
#include "core/scan_line.h"

namespace ZELM {

// The boundary points of `line` (at minLevel or above, in scan coordinates) that stand above the sheet,
// on the side towards `outside`, by more than three sigmas of its noise and by more than half the lip's
// height (the upper tenth of those above the noise) get level 1: a point up on the lip is its silhouette,
// not where it meets the bore. Returns how many.
unsigned _setAsideLipCrestPoints(_ScanLine<double>& line, const _GeoPlane<double>& plane,
                                 const MathVector& outside, double noiseSigma, int minLevel);

} // namespace ZELM
