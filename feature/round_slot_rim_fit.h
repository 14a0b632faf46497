#pragma once

#include "core/math_vector.h"
#include "core/scan_line.h"
#include "feature/round_slot_axis_error.h"

namespace ZELM {

// The outline that best places the rim between each boundary point and the next sample of its scan
// line (one point spacing on along `lineDirection`, a unit vector in the sheet plane): the boundary
// points are the last sheet samples, so each stands off the rim by an unknown part of its line's
// spacing. Maximum likelihood with that offset uniform over its reach (the spacing times the cosine of
// the line's angle to the outline's normal) under Gaussian noise of the points' own scale. From the given
// outline, over the points within `band` of it (and within a few robust scales, never under a spacing).
// False, leaving the outline as it was, where the points cannot fix it (too few, or a side's points on
// a column of samples) or the fit leaves the band. `turnError` is then infinite; else it is the standard
// error (radians) of the placed outline's turn from the likelihood's curvature there, the other
// parameters free: where the samples' phase drifts along a side without wrapping, every turn that keeps
// the points within their reaches is about as likely, and the error grows with that spread, which the
// residuals about a least-squares outline do not show.
bool _fitRoundSlotOutlineToRim(const _ScanLine<double>& boundary, RoundSlotOutline& outline, double band,
                               double pointSpacing, const MathVector& lineDirection, double& turnError);

// Where a side of the given outline stands on a column of samples (the placement above is then not
// made), the turn (radians) by which the rim's likeliest outline would leave the given one; 0 elsewhere.
// The given outline holds the axis by the column's own line, the rim's by the points' reaches: where
// the two part by more than about the axis's accuracy, the column's jumps between its groups have
// turned the one and left the other free, and the points do not place the axis.
double _roundSlotRimTurnOnSampleColumn(const _ScanLine<double>& boundary, const RoundSlotOutline& outline,
                                       double band, double pointSpacing, const MathVector& lineDirection);

} // namespace ZELM
