#pragma once

#include "core/geo_plane.h"
#include "core/math_stat.h"
#include "fit/fit_point_view.h"

namespace ZELM {

// A face of the S-type corner refitted to the points within its own noise. The robust fit keeps what
// lies within the plane threshold (half a millimetre), and near a rounded corner that takes in the
// fillet's points, which all lie on one side of the face and lean it: tens of micrometres at the corner
// line. The points that lie on the face show its noise (a robust scale of their residuals); those beyond
// kFaceNoiseScales scales are set aside and the face made again by least squares, until the kept points
// settle. The view's points end at the selected level when kept and set aside otherwise; the statistics
// describe the kept points. A face that keeps fewer than 3 points stays as it was.
void _fitFaceWithinNoise(_FitPointView& view, _GeoPlane<double>& face, MathStat<double>& statistics);

} // namespace ZELM
