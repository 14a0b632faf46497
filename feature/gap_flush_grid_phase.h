#pragma once

// How far the scan's sample grid leaves a gap and flush joint's direction and its borders' places open.
#include <optional>

#include "core/math_vector.h"
#include "feature/gap_flush_borders.h"

namespace ZELM {

// The directions of the lines that cross every scan line within `halfStep` (half a point spacing, across
// the joint) of both borders' vertex points on it, as slopes from `along` towards `across` (radians):
// the lowest and the highest. Where the points' own scatter passes that band, a border keeps only the
// direction it scatters least about. None when no direction suits both borders.
struct _PhaseDirections {
    double low = 0.0;
    double high = 0.0;
};

std::optional<_PhaseDirections> _phaseDirections(const _JointBorder& first, const _JointBorder& second,
                                                 const MathVector& along, const MathVector& across,
                                                 double halfStep);

// How far the grid's phase leaves the border's place across the joint (along `across`) open: half the
// widest range of phases, offsets from a line at the border's least-spread direction modulo the spacing
// across (twice `halfStep`), that no vertex point takes. Points a whole spacing apart share a phase: on
// lines whose samples lie on the wall, the wall's sample is seen on some and not on others.
double _phaseOffsetHalfRange(const _JointBorder& border, const MathVector& along, const MathVector& across,
                             double halfStep);

} // namespace ZELM
