#pragma once

// Where the lines run nearly along a cylinder and a length keeps only the few that pass near its
// location, the points form a narrow strip of the surface. Seen along a start direction a few degrees
// off, such a strip shows no circle near the axis, but its bend shows the axis however it is turned:
// the surface curves across the axis and not along it.
#include <optional>

#include "core/geo_line.h"
#include "core/math_vector.h"
#include "feature/cylinder_least_squares.h"

namespace ZELM {

// The axis from the points' bend: the points of level minLevel or more as heights over their own plane
// (x towards the hint), a quadric in x and y fitted to them by least squares, strays beyond five times
// its noise set aside and the quadric fitted again; the axis runs along the flatter of its two principal
// directions, one radius (the inverse of the other's curvature) off the surface at the points' centre.
// Nothing when the points do not span a quadric (fewer than six, or all on one line) or do not bend.
std::optional<_GeoLine<double>> _cylinderAxisFromCurvature(const CylinderSurfaces& surfaces, int minLevel,
                                                           const MathVector& hint);

} // namespace ZELM
