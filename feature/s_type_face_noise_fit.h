#pragma once

#include "core/geo_plane.h"
#include "core/math_stat.h"
#include "core/scan_set.h"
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

// The noise of a set's points across a face, read from all of them as a robust scale of their distances
// from it (infinite without points): a fit's own statistics come from the points it kept, which its cut
// of the tails leaves quieter than the scan.
double _faceNoise(const _ScanSet<double>& set, const _GeoPlane<double>& face);

// The band about a face that its noise fills: kFaceBandScales of it, which a face's points leave but for
// one in a million, and at least the rounding of the face's coordinates.
double _faceNoiseBand(const _GeoPlane<double>& face, double noise);

} // namespace ZELM
