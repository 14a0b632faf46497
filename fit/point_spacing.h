#pragma once

#include "core/scan_set.h"

namespace ZELM {

// Spacing the extractors assume when the scan data cannot tell them.
inline constexpr double kDefaultPointSpacing = 60.0;

// Mean distance between neighbouring points along the longest scan line of the surface with the most
// frames, over the steps shorter than three times the smallest step above 20.0 and not 0; 60.0 when no
// line of two points or no such step exists.
double _computePointSpacing(const _ScanSet<double>& set);

} // namespace ZELM
