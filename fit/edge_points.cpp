// Edge points: per scan line, the first point that leaves the reference plane after reaching it, or the
// point farthest from the plane's normal through the line's end.
#include "fit/edge_points.h"

#include <cmath>

#include "core/geo_functions.h"
#include "fit/fit_point_walk.h"
#include "fit/new_fit_point.h"

namespace ZELM {

namespace {

double distanceFromPlane(const _GeoPoint<double>& point, const _GeoPlane<double>& plane) {
    return std::abs((point - plane.getPoint()).dot(plane.getNormal()));
}

class EdgeSearch {
public:
    EdgeSearch(const _GeoPlane<double>& plane, double edgeDistance, int minLevel, bool farthestPointMode)
        : plane_(plane), edgeDistance_(edgeDistance), minLevel_(minLevel),
          farthestPointMode_(farthestPointMode) {}

    // Appends the line's edge point, or its farthest point, to the result. A line without points has no
    // start to walk from and contributes nothing.
    void scan(const _ScanLine<double>& line, bool fromStart, _ScanLine<double>& result) const {
        const std::size_t n = line.points.size();
        if (n == 0)
            return;
        auto pointAt = [&](std::size_t step) -> const _FeatScanPoint<double>& {
            return _fitPoint(line.points[fromStart ? step : n - 1 - step]);
        };
        const _GeoPoint<double> start = pointAt(0).getPoint();
        const _GeoLine<double> probe(start, plane_.getNormal());
        // The farthest point keeps its own level and residual: those of the line's last point would set
        // it apart whenever that point lies outside the caller's selection.
        const _FeatScanPoint<double>* farthest = nullptr;
        double farthestDistance = 0.0;
        bool surfaceReached = false;
        for (std::size_t step = 0; step < n; ++step) {
            const _FeatScanPoint<double>& point = pointAt(step);
            if (point.level < minLevel_)
                continue;
            const double distance = _distance(point.getPoint(), _project(point.getPoint(), probe));
            if (farthest == nullptr || distance > farthestDistance) {
                farthest = &point;
                farthestDistance = distance;
            }
            const bool offSurface = distanceFromPlane(point.getPoint(), plane_) >= edgeDistance_;
            if (farthestPointMode_) {
                surfaceReached = surfaceReached || !offSurface;
                continue;
            }
            if (!surfaceReached) {
                surfaceReached = !offSurface;
            } else if (offSurface) {
                _appendFitPoint(result, _newFitPointCopy(point, point.level, point.residual));
                return;
            }
        }
        // The walk read the line through to its other end. A line that never came near the plane holds no
        // edge of it: its farthest point is set apart below the minimum level, so that it cannot pass for
        // one (lines that run wholly beyond the edge would otherwise line up along their far ends).
        if (farthest != nullptr) {
            const int level = surfaceReached ? farthest->level : minLevel_ - 1;
            _appendFitPoint(result, _newFitPointCopy(*farthest, level, farthest->residual));
            return;
        }
        const _FeatScanPoint<double>& last = pointAt(n - 1);
        _appendFitPoint(result, _newFitPointAt(start, last.level, last.residual));
    }

private:
    const _GeoPlane<double>& plane_;
    double edgeDistance_;
    int minLevel_;
    bool farthestPointMode_;
};

} // namespace

_ScanLine<double>* _extractEdgePoints(const _ScanSurface<double>& surface, const _GeoPlane<double>& plane,
                                      int walk, double edgeDistance, int minLevel, bool farthestPointMode) {
    auto result = _newEmptyScanLine();
    if (walk != kWalkFromLineStart && walk != kWalkFromLineEnd)
        return result.release();
    const EdgeSearch search(plane, edgeDistance, minLevel, farthestPointMode);
    _forEachScanLine(surface, [&](const _ScanLine<double>& line) {
        search.scan(line, walk == kWalkFromLineStart, *result);
    });
    return result.release();
}

} // namespace ZELM
