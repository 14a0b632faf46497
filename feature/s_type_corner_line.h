#pragma once

#include "core/geo_line.h"
#include "core/geo_plane.h"
#include "core/math_vector.h"

namespace ZELM {

// Faces closer to parallel than this (the sine of their angle) meet, if at all, far beyond the data;
// a line from them would be noise.
constexpr double _kSTypeLeastFaceAngleSine = 1e-3;

// Where an outer face meets the middle face, placed midway between the planes of the first and the last
// scan line. Raises EFeatFeatureNotFound for faces too close to parallel, or a corner line parallel to a
// scan line's plane: the geometry layer's errors name no cause, these name one the user can act on.
_GeoLine<double> _sTypeCornerLine(const _GeoPlane<double>& face, const _GeoPlane<double>& middle,
                                  const _GeoPlane<double>& firstLinePlane,
                                  const _GeoPlane<double>& lastLinePlane);

// The corner orientation: both normals turned outward, away from the two faces, and averaged.
MathVector _sTypeCornerOrientation(const _GeoPlane<double>& outer, const _GeoPlane<double>& middle,
                                   const _GeoLine<double>& corner);

} // namespace ZELM
