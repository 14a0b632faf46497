#pragma once

// The first samples of the scan lines inside a round opening: each boundary point (the last sheet point
// before the opening) moved one step along its line into the opening.
#include <cstddef>
#include <optional>
#include <vector>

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

// The surface's selected points (minLevel or above) that end their line's sheet before a gap with a
// single point set aside (a stray) as their neighbour towards it: the stray may have been the rim's
// last sheet sample, so the rim lies up to two steps beyond them.
std::vector<MathVector> _sheetEndsBesideAStray(const _ScanSurface<double>& surface, int minLevel,
                                               double pointSpacing);

// Moves the points [begin, end) of the line one step towards the centre's side along the step, and
// those standing at one of `besideStray` two steps: so each lies inside the opening.
void _stepIntoOpening(_ScanLine<double>& boundary, std::size_t begin, std::size_t end, const MathVector& step,
                      const MathVector& centre, const std::vector<MathVector>& besideStray);

} // namespace ZELM
