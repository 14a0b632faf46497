/*
 * Gathers signed deviations of a scan line's selected points from a fitted circle or line into one
 * statistics record, and supplies the projection each shape measures from.
 */
#include "fit/deviation_statistics.h"

#include <cmath>

#include "core/geo_functions.h"
#include "core/geo_line.h"
#include "fit/fit_point_walk.h"
#include "fit/fit_statistics.h"

namespace ZELM {

void _computeDeviationStats(const _ScanLine<double>& line, int minLevel, double offset,
                            const _GeoPoint<double>& entityPoint, const MathVector& entityVector,
                            const ProjectionFunctor& project, MathStat<double>& stat) {
    unsigned count = 0;
    double sum = 0.0, sumAbs = 0.0, sumSquares = 0.0;
    double smallest = 0.0, largest = 0.0, largestAbs = 0.0;
    _forEachFitPoint(line, [&](const _FeatScanPoint<double>& point) {
        if (point.level < minLevel)
            return;
        const _GeoPoint<double> p = point.getPoint();
        const double d = _distance(p, project(entityPoint, entityVector, p)) - offset;
        const double absD = std::fabs(d);
        // The first selected point seeds the extremes, so they never default to 0 when every
        // deviation has the same sign.
        if (count == 0) {
            smallest = largest = d;
            largestAbs = absD;
        } else {
            if (d < smallest)
                smallest = d;
            if (d > largest)
                largest = d;
            if (absD > largestAbs)
                largestAbs = absD;
        }
        sum += d;
        sumAbs += absD;
        sumSquares += d * d;
        ++count;
    });
    if (count < 2)
        return;
    const double mean = sum / count;
    // Mean, largest and smallest are shifted back by offset to read as distances, so a circle of
    // radius 10 with mean deviation 0.2 reports 10.2; the mean absolute and largest absolute
    // deviations stay relative.
    _fillFitStat(stat, count, offset + mean, offset + largest, offset + smallest, sumAbs / count,
                 _oneSigmaError(sumSquares, count, mean), largestAbs);
}

// Ignores the normal and the point, so a circle's deviation is the point's full distance from the
// centre minus the radius.
_GeoPoint<double> _projectOnCircle(const _GeoPoint<double>& centre, const MathVector&,
                                   const _GeoPoint<double>&) {
    return centre;
}

_GeoPoint<double> _projectOnLine(const _GeoPoint<double>& linePoint, const MathVector& direction,
                                 const _GeoPoint<double>& point) {
    return _project(point, _GeoLine<double>(linePoint, direction));
}

} // namespace ZELM
