#pragma once

// Boundary points of a round opening that stand off its rim, set aside before a circle fit that rests
// on single extreme points (the smallest circumscribed or the largest inscribed circle) or that judges
// sub-sampled candidates by all points.
#include "core/scan_line.h"

namespace ZELM {

// The line's points lie in the x-y plane of the opening's frame. Points at minLevel or above farther
// from the rim's circle than the boundary's own spread (three robust sigmas of the radial deviations, at
// least one point spacing) beyond their median get level 1; the rim's circle is the least-squares or the
// largest inscribed circle of the others, whichever they spread less about, and is found again without
// them until none is added. Returns the number set aside.
unsigned _setAsideRimStrays(const _ScanLine<double>& line, int minLevel, double pointSpacing);

} // namespace ZELM
