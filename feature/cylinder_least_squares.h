#pragma once

// The cylinder's axis by least squares over its points. The circles of the profiles land on the axis at
// once only where the scan lines cross it squarely: the more obliquely they cross, the more each circle
// leans with the previous axis' error, so below about 30 degrees the iteration stops tens of micrometres
// short of the axis, and below about 20 it overshoots and never settles. The distances of the points from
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

// The noise of the points of level minLevel or more along their lines (1.4826 times the median third
// difference, over the square root of 20); 0 when no line has four such points.
double _noiseAlongLines(const CylinderSurfaces& surfaces, int minLevel);

struct CylinderAxisFit {
    _GeoLine<double> axis;
    double noise; // of the points about the cylinder: 1.4826 times their median deviation
    // Standard errors from that noise: of the axis' place amid the points and of its direction (radians).
    double placeError;
    double directionError;
};

// Gauss-Newton on the points' distances from the axis, the radius their mean; points beyond five times
// the noise are set aside before each step. Nothing when the steps do not come to rest (a step under a
// hundredth of the noise, or a millionth of the radius, over the points' extent) within maxIterations.
std::optional<CylinderAxisFit> _refineCylinderAxis(const CylinderSurfaces& surfaces, int minLevel,
                                                   int maxIterations, const _GeoLine<double>& start);

} // namespace ZELM
