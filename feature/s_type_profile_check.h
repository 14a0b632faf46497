#pragma once

#include "core/geo_plane.h"
#include "core/scan_set.h"
#include "feature/s_type_fillet_reach.h"

namespace ZELM {

// The step's three faces as found, and the rounded corners' reach about their corner lines.
struct _STypeStepFaces {
    const _GeoPlane<double>& start;
    const _GeoPlane<double>& end;
    const _GeoPlane<double>& middle;
    const _STypeFilletZone& startFillet;
    const _STypeFilletZone& endFillet;
};

// Raises EFeatFeatureNotFound unless three in four of the set's points lie within `lineThreshold` of one
// of the three faces found: on a stepped profile nearly every point does, while lines at a steep angle
// to the step can start or end beyond it, and faces taken from their ends miss the part.
void _requireFacesHoldTheScan(const _ScanSet<double>& set, const _GeoPlane<double>& start,
                              const _GeoPlane<double>& end, const _GeoPlane<double>& middle,
                              double lineThreshold);

// Raises EFeatFeatureNotFound unless the middle face found holds the points that lie between the outer
// faces. The scan's noise is read from the outer faces (a robust scale of the residuals of the points
// nearest each, within `outerBand`; the quieter face, as a face taken partly from another face's points
// reads noisier); a point lies on a face within kProfileNoiseScales of it. Of the points off both outer
// faces, between them and outside the rounded corners, no more than one in kLargestOffShare may lie off
// the middle face: strays are that few, while a middle face taken from strays or from another face's
// points leaves most of the step's own points off it. A middle face that holds none of them is not the
// step's either.
void _requireMiddleHoldsStep(const _ScanSet<double>& set, const _STypeStepFaces& faces, double outerBand);

// The standard error of a face's tilt about an axis in it: its noise (sigma) over the root of the
// summed squares of its points' distances across the axis from their mean, over the points of the set at
// minLevel or above. Infinite with fewer than 3 such points or no spread.
double _tiltUncertainty(const _ScanSet<double>& set, int minLevel, const _GeoPlane<double>& face,
                        const MathVector& axis, double sigma);

// Raises EFeatFeatureNotFound when the corner's orientation, the mean of an outer face's normal and the
// middle face's, is not set within kOrientationAccuracy by three standard errors (half the root of the
// faces' summed squared tilt uncertainties): where roundings leave a narrow flat of the middle face,
// its noise tilts it further than the corner may be off.
void _requireOrientationSet(double outerTilt, double middleTilt);

} // namespace ZELM
