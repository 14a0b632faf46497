// The corner line of an S-type corner's faces and the orientation about it.
#include "feature/s_type_corner_line.h"

#include "core/geo_direction.h"
#include "core/geo_functions.h"
#include "errors/rv_exception.h"

namespace ZELM {

_GeoLine<double> _sTypeCornerLine(const _GeoPlane<double>& face, const _GeoPlane<double>& middle,
                                  const _GeoPlane<double>& firstLinePlane,
                                  const _GeoPlane<double>& lastLinePlane) {
    _GeoLine<double> line;
    try {
        // Written as a negated >= so that a NaN length from a degenerate normal also counts as too
        // close to parallel.
        if (!(face.getNormal().cross(middle.getNormal()).length() >= _kSTypeLeastFaceAngleSine))
            throw EGeoPlanesParallel();
        line = _intersect(face, middle);
    } catch (const EGeoException&) {
        throw EFeatFeatureNotFound("STypeCorner-fit: Unable to compute corner line between parallel faces");
    }
    try {
        // The corner point is the midpoint of where the line crosses the last and the first scan
        // line's planes, which centres it on the scanned stretch.
        line.setPoint(_midPoint(_intersect(line, lastLinePlane), _intersect(line, firstLinePlane)));
    } catch (const EGeoLineParallelToPlane&) {
        throw EFeatFeatureNotFound(
            "STypeCorner-fit: Unable to place corner point: corner line parallel to a scan line's plane");
    }
    return line;
}

MathVector _sTypeCornerOrientation(const _GeoPlane<double>& outer, const _GeoPlane<double>& middle,
                                   const _GeoLine<double>& corner) {
    const MathVector u = _normalizedCopy(outer.getPoint() - corner.getPoint());
    const MathVector v = _normalizedCopy(middle.getPoint() - corner.getPoint());
    // u and v point from the corner towards each face's point, so r points away from both faces.
    const MathVector r = _normalizedCopy(-(u + v));
    MathVector q1 = outer.getNormal();
    // Each normal is flipped to lie on r's side, so both face outward before they are averaged.
    if (r.dot(q1) < 0.0)
        q1 = -q1;
    MathVector qm = middle.getNormal();
    if (r.dot(qm) < 0.0)
        qm = -qm;
    return _normalizedCopy(q1 + qm);
}

} // namespace ZELM
