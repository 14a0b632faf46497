#pragma once

#include "core/geo_plane.h"
#include "core/scan_set.h"
#include "fit/robust_plane_fit.h"

namespace ZELM {

// How a band about a plane is widened while it holds too few points: the first half-width, the factor
// of each widening and the most widenings.
struct _WideningBand {
    double halfWidth;
    double factor;
    int widenings;
};

// Labels by the band as the walks one per width would: among the points with level >= minLevel, those
// within the band get passLevel, the others failLevel unless leaveFailing is set; while fewer than
// `wanted` passed, the band is widened and the points labelled again. Returns the number that passed
// the last band. `step` is reset and takes every point after its last label (as a plane fit right
// after the labelling would).
//
// The points each width passes are counted on the walk of the first: a widened band costs one more
// walk, not one per width. This holds as the levels stay selected: passLevel >= minLevel, and
// failLevel >= minLevel unless leaveFailing. A band size that is not >= 0 throws EGeoNegativeBandSize
// as the band volume does.
int _labelInWideningBand(const _ScanSet<double>& set, const _GeoPlane<double>& plane,
                         const _WideningBand& band, int wanted, int minLevel, int passLevel, int failLevel,
                         bool leaveFailing, _PlaneStepSums& step);

} // namespace ZELM
