#pragma once

// The cylinder's axis by least squares over its points. The circles of the profiles find the axis only
// where the scan lines cross it squarely: the more obliquely they cross, the more each circle leans with
// the previous axis' error, and below about 30 degrees the axis they give follows the previous one almost
// as it is, so the iteration stops short of the axis or never settles. The distances of the points from
// the axis pin it wherever the points cover the cylinder, however the lines cross it.
#include <optional>
#include <vector>

#include "core/geo_line.h"
#include "core/math_vector.h"
#include "core/scan_surface.h"

namespace ZELM {

using CylinderSurfaces = std::vector<const _ScanSurface<double>*>;

// The axis through the centre of the circle fitted to the points of level minLevel or more, seen along
// the direction; nothing when they give no circle.
std::optional<_GeoLine<double>> _cylinderAxisAlong(const CylinderSurfaces& surfaces, int minLevel,
                                                   const MathVector& direction);

// Gauss-Newton on the points' distances from the axis, the radius their mean; points beyond five times
// the noise (1.4826 times the median deviation) are set aside before each step. The axis is moved to the
// result when the steps come to rest (a step under a hundredth of the noise, or of a millionth of the
// radius, over the points' extent) within maxIterations; false leaves it as it was.
bool _refineCylinderAxis(const CylinderSurfaces& surfaces, int minLevel, int maxIterations,
                         _GeoLine<double>& axis);

} // namespace ZELM
