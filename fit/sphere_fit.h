#pragma once

#include "core/geo_point.h"
#include "core/scan_set.h"

namespace ZELM {

// Algebraic sphere x^2 + y^2 + z^2 + D x + E y + F z + G = 0 through the points of the set with level
// >= minLevel and |residual| <= threshold. Returns 0, or -1 with centre and radius unchanged when the
// normal matrix has a zero pivot. The radius is not a number when its radicand is negative.
int _fitSphere(const _ScanSet<double>& set, double threshold, int minLevel, _GeoPoint<double>& centre,
               double& radius);

} // namespace ZELM
