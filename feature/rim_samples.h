#pragma once

// The first samples of the scan lines inside a round opening: each boundary point (the last sheet point
// before the opening) moved one step along its line into the opening.
#include <cstddef>
#include <optional>

#include "core/geo_plane.h"
#include "core/math_vector.h"
#include "core/scan_line.h"
#include "core/scan_surface.h"

namespace ZELM {

// The step between neighbouring points along the surface's scan lines, within the plane: per line its
// first step between selected points within 1.5 point spacings, the median over the lines (each turned
// the way of the first one). None when no line has such a step.
std::optional<MathVector> _sheetLineStep(const _ScanSurface<double>& surface, const _GeoPlane<double>& plane,
                                         int minLevel, double pointSpacing);

// Moves the points [begin, end) of the line one step towards the centre's side along the step.
void _stepIntoOpening(_ScanLine<double>& boundary, std::size_t begin, std::size_t end, const MathVector& step,
                      const MathVector& centre);

} // namespace ZELM
