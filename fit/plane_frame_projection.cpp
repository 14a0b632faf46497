/*
 * Flattens a scan line into a plane's own frame: each fit point is projected orthogonally onto the
 * plane through origin with normal zAxis, its distance from that plane is summed, and its
 * coordinates are overwritten in place with the projection mapped through the frame transform.
 */
#include "fit/plane_frame_projection.h"

#include "core/geo_functions.h"
#include "core/geo_plane.h"
#include "errors/rv_exception.h"
#include "fit/fit_point_walk.h"

namespace ZELM {

MathMatrix _projectToPlaneFrame(const _ScanLine<double>& line, const _GeoPoint<double>& origin,
                                const MathVector& zAxis, const MathVector& xzVector, double& meanDistance) {
    const MathMatrix frame = _frameTransform(origin, zAxis, xzVector);
    const _GeoPlane<double> plane(origin, zAxis);
    double sum = 0.0;
    unsigned count = 0;
    _forEachFitPoint(line, [&](_FeatScanPoint<double>& point) {
        const _GeoPoint<double> p = point.getPoint();
        const _GeoPoint<double> q = _project(p, plane);
        sum += _distance(p, q);
        ++count;
        // Checked before the first rewrite, so a singular frame throws with no point changed; an
        // empty line never checks and returns the frame as is.
        if (frame.isSingular())
            throw EMathSingularMatrix();
        _setCoordinates(point, frame.apply(_vectorOf(q)));
    });
    meanDistance = count == 0 ? 0.0 : sum / count;
    return frame;
}

} // namespace ZELM
