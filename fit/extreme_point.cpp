// Extreme point: the largest coordinate along a direction.
#include "fit/extreme_point.h"

#include <optional>

#include "errors/rv_exception.h"
#include "fit/fit_point_walk.h"

namespace ZELM {

_GeoPoint<double> _findExtremePoint(const _ScanLine<double>& line, const MathVector& direction,
                                    int minLevel) {
    const double length = direction.length();
    // Written negated so that a NaN length is rejected too.
    if (!(length >= kZeroTolerance))
        throw EGeoDegenerateVector();
    const MathVector axis = direction / length;
    std::optional<_GeoPoint<double>> extreme;
    double largest = 0.0;
    _forEachFitPoint(line, [&](const _FeatScanPoint<double>& point) {
        if (point.level < minLevel)
            return;
        // The position measured along the unit axis from the origin: for direction (0, 0, 2) this
        // is the point's z.
        const double coordinate = _coordinates(point).dot(axis);
        // The optional, rather than a starting value of 0, lets a line lying wholly at negative
        // coordinates still yield its extreme.
        if (!extreme || coordinate > largest) {
            extreme = point.getPoint();
            largest = coordinate;
        }
    });
    if (!extreme)
        throw EFeatIntersectionPointNotFound("Unable to find extreme point");
    return *extreme;
}

} // namespace ZELM
