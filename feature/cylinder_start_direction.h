#pragma once

// Where the scan lines cross a cylinder obliquely and the scan cuts its profiles short, the line through
// the profile centroids can lie far off the axis (at a few degrees, across it). Every normal of a
// cylinder is normal to its axis, so the axis is the direction least along the surface normals, however
// the lines cross it.
#include <optional>

#include "core/math_vector.h"
#include "core/scan_surface.h"

namespace ZELM {

// The direction least along the normals of the triangles between neighbouring points of consecutive
// lines (points of level minLevel or more; neighbours at most twice lineSpacing apart); nothing when
// fewer than three such triangles span the surface.
std::optional<MathVector> _cylinderDirectionFromNormals(const _ScanSurface<double>& surface, int minLevel,
                                                        double lineSpacing);

} // namespace ZELM
