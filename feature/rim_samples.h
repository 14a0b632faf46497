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

// Moves the points [begin, end) of the line one step towards the centre's side along the step, those
// standing at one of `besideStray` two steps, and leaves those at one of `onRim` (placed on the rim
// already) where they are: so each lies inside the opening or on its rim.
void _stepIntoOpening(_ScanLine<double>& boundary, std::size_t begin, std::size_t end, const MathVector& step,
                      const MathVector& centre, const std::vector<MathVector>& besideStray,
                      const std::vector<MathVector>& onRim);

// The rim lies between each line's last sheet point and its first sample inside the opening. Where a
// dropout or a stray took a line's last samples on the sheet, both stand outside the rim; the first
// samples then read as the opening's outermost, and the smallest circle enclosing them rests on them.
// The points of `firstSamples` (at minLevel or above; `sheetEnds` holds their last sheet points) that
// stand outside the least-squares circle through the middles of all the lines' spans by more than three
// noise sigmas and three times the middles' radial spread over the root of a third of their count (what
// a circle's three parameters leave of it) get level 1. Returns how many.
unsigned _setAsideFirstSamplesBeyondTheRim(_ScanLine<double>& firstSamples,
                                           const std::vector<MathVector>& sheetEnds, const MathVector& normal,
                                           double noiseSigma, int minLevel);

} // namespace ZELM
