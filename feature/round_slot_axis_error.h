#pragma once

#include "core/geo_point.h"
#include "core/math_vector.h"
#include "core/scan_line.h"

namespace ZELM {

// A round slot's outline in scan coordinates: centre, unit axis and sheet normal, overall length and
// end-arc radius.
struct RoundSlotOutline {
    _GeoPoint<double> centre;
    MathVector along;
    MathVector normal;
    double overallLength = 0.0;
    double radius = 0.0;
};

// Which part of the outline sets the axis: the two sides alone (the parallel-edges road) or the whole
// outline with its end arcs (the all-edges road).
enum class SlotAxisFrom { Sides, WholeOutline };

// The standard error (radians) of the outline's turn in a least-squares fit to the boundary points
// within `band` of it: the variance of the residuals about that fit times the turn's entry of the
// inverse normal matrix, linearised about the given outline. Points farther off than a few robust
// scales of the residuals, and farther than the point spacing, are left out. Infinite where the points
// cannot fix the outline's parameters.
double _roundSlotAxisStandardError(const _ScanLine<double>& boundary, const RoundSlotOutline& outline,
                                   double band, double pointSpacing, SlotAxisFrom from);

// The least-squares outline of the boundary points within `band` of the given one (the whole outline
// with its end arcs, points left out as above), by Gauss-Newton steps from it; false where the points
// cannot fix it.
bool _fitRoundSlotOutline(const _ScanLine<double>& boundary, RoundSlotOutline& outline, double band,
                          double pointSpacing);

} // namespace ZELM
