// Small statistics of scan lines: points per line, the point nearest to a plane.
#include "fit/line_point_statistics.h"

#include "core/geo_functions.h"
#include "errors/rv_exception.h"
#include "fit/fit_point_walk.h"

namespace ZELM {

int _meanPointsPerLine(const _ScanSurface<double>& surface, int minLevel) {
    long long pointCount = 0;
    long long lineCount = 0;
    _forEachScanLine(surface, [&](const _ScanLine<double>& line) {
        if (line.points.size() < 2)
            return;
        ++lineCount;
        if (minLevel <= 0) {
            pointCount += static_cast<long long>(line.points.size());
            return;
        }
        _forEachFitPoint(line, [&](const _FeatScanPoint<double>& point) {
            if (point.level >= minLevel)
                ++pointCount;
        });
    });
    // No line of two points: no mean to take, and the callers scale by the count, so 0.
    return lineCount == 0 ? 0 : static_cast<int>(pointCount / lineCount);
}

_GeoPoint<double> _nearestPointToPlane(const _ScanLine<double>& line, const _GeoPlane<double>& plane) {
    if (line.points.empty())
        throw EFeatInsufficientData();
    _GeoPoint<double> nearest = line.points.front()->getPoint();
    double nearestDistance = 1e100;
    for (const _ScanPoint<double>* point : line.points) {
        const _GeoPoint<double>& position = point->position();
        const double distance = _distance(position, _project(position, plane));
        if (distance < nearestDistance) {
            nearest = position;
            nearestDistance = distance;
        }
    }
    return nearest;
}

} // namespace ZELM
