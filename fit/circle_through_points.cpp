// Circle through three points from the intersection of two bisecting planes.
#include "fit/circle_through_points.h"

#include "core/geo_functions.h"
#include "errors/rv_exception.h"

namespace ZELM {

bool _circleThroughPoints(const _GeoPoint<double>& a, const _GeoPoint<double>& b, const _GeoPoint<double>& c,
                          _GeoCircle<double>& circle) {
    // Coincident points fail the plane constructor's check; testing first keeps the min/max fit's loop
    // over triples from raising (the outcome is the same).
    if (!((b - a).length() >= kNormalisationTolerance) || !((c - b).length() >= kNormalisationTolerance))
        return false;
    try {
        const _GeoPlane<double> bisectorAB(_midPoint(a, b), b - a);
        const _GeoPlane<double> bisectorBC(_midPoint(b, c), c - b);
        const _GeoLine<double> axis = _intersect(bisectorAB, bisectorBC);
        const _GeoPoint<double> center = _project(a, axis);
        circle = _GeoCircle<double>(center, axis.getDirection(), _distance(a, center));
        return true;
    } catch (const ERVException&) {
        return false;
    }
}

} // namespace ZELM
