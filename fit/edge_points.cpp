// Edge points: per scan line, the first point that leaves the reference plane after reaching it and
// stays off it at the next point, or the point farthest from the plane's normal through the line's end.
#include "fit/edge_points.h"

#include <cmath>
#include <vector>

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
    EdgeSearch(const _GeoPlane<double>& plane, double edgeDistance, int minLevel, bool farthestPointMode,
               std::vector<double>* depthsBeyond)
        : plane_(plane), edgeDistance_(edgeDistance), minLevel_(minLevel),
          farthestPointMode_(farthestPointMode), depthsBeyond_(depthsBeyond) {}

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
        std::size_t farthestStep = 0;
        std::size_t lastSelectedStep = 0;
        double farthestDistance = 0.0;
        bool surfaceReached = false;
        // A drop is an edge only when the next selected point lies off the plane too: a single stray
        // sample (a reflection, dust) off a finely sampled surface would otherwise end the surface.
        const _FeatScanPoint<double>* drop = nullptr;
        for (std::size_t step = 0; step < n; ++step) {
            const _FeatScanPoint<double>& point = pointAt(step);
            if (point.level < minLevel_)
                continue;
            lastSelectedStep = step;
            const double distance = _distance(point.getPoint(), _project(point.getPoint(), probe));
            if (farthest == nullptr || distance > farthestDistance) {
                farthest = &point;
                farthestStep = step;
                farthestDistance = distance;
            }
            const bool offSurface = distanceFromPlane(point.getPoint(), plane_) >= edgeDistance_;
            if (farthestPointMode_) {
                surfaceReached = surfaceReached || !offSurface;
                continue;
            }
            if (!surfaceReached) {
                surfaceReached = !offSurface;
            } else if (offSurface && drop != nullptr) {
                _appendFitPoint(result, _newFitPointCopy(*drop, drop->level, drop->residual));
                if (depthsBeyond_ != nullptr)
                    noteDepthBeyond(*drop, [&](std::size_t later) { return &pointAt(later); }, step, n);
                return;
            } else {
                drop = offSurface ? &point : nullptr;
            }
        }
        // The walk read the line through to its other end. A line that never came near the plane holds no
        // edge of it: its farthest point is set apart below the minimum level, so that it cannot pass for
        // one (lines that run wholly beyond the edge would otherwise line up along their far ends).
        // A drop at the last selected point, where the line runs on beyond the selection (off a nominal's
        // band), holds: the line leaves the plane further.
        if (drop != nullptr && drop == &pointAt(lastSelectedStep) && lastSelectedStep + 1 < n) {
            _appendFitPoint(result, _newFitPointCopy(*drop, drop->level, drop->residual));
            return;
        }
        if (farthest != nullptr && !farthestPointMode_ && surfaceReached && farthestStep == lastSelectedStep &&
            farthestStep + 1 < n) {
            _appendFitPoint(result, _newFitPointAt(beyondSelection(*farthest, pointAt(farthestStep + 1)),
                                                   farthest->level, farthest->residual));
            return;
        }
        if (farthest != nullptr) {
            const int level = surfaceReached ? farthest->level : minLevel_ - 1;
            _appendFitPoint(result, _newFitPointCopy(*farthest, level, farthest->residual));
            return;
        }
        const _FeatScanPoint<double>& last = pointAt(n - 1);
        _appendFitPoint(result, _newFitPointAt(start, last.level, last.residual));
    }

private:
    // How far off the plane the line lies the edge distance beyond its drop, along the plane (the first
    // selected point at least that far on, or the last one).
    template <class PointAt>
    void noteDepthBeyond(const _FeatScanPoint<double>& drop, PointAt pointAt, std::size_t step,
                         std::size_t n) const {
        const _FeatScanPoint<double>* reached = nullptr;
        for (std::size_t later = step; later < n; ++later) {
            const _FeatScanPoint<double>* point = pointAt(later);
            if (point->level < minLevel_)
                continue;
            reached = point;
            const MathVector d = point->getPoint() - drop.getPoint();
            if ((d - d.dot(plane_.getNormal()) * plane_.getNormal()).length() >= edgeDistance_)
                break;
        }
        depthsBeyond_->push_back(distanceFromPlane(reached->getPoint(), plane_));
    }

    // The drop-off walk's selection ended at its farthest point, and the line runs on beyond it (a
    // nominal's band set aside what lies past the edge): the surface ends between that point and the next
    // sample, on average half the step along the plane beyond the point. The point itself would stand
    // half a step inside the edge on every line.
    _GeoPoint<double> beyondSelection(const _FeatScanPoint<double>& last, const _FeatScanPoint<double>& next) const {
        const MathVector step = next.getPoint() - last.getPoint();
        const MathVector along = step - step.dot(plane_.getNormal()) * plane_.getNormal();
        return _GeoPoint<double>(last.getPoint().getCoordinates() + 0.5 * along);
    }

    const _GeoPlane<double>& plane_;
    double edgeDistance_;
    int minLevel_;
    bool farthestPointMode_;
    std::vector<double>* depthsBeyond_;
};

} // namespace

_ScanLine<double>* _extractEdgePoints(const _ScanSurface<double>& surface, const _GeoPlane<double>& plane,
                                      int walk, double edgeDistance, int minLevel, bool farthestPointMode,
                                      std::vector<double>* depthsBeyond) {
    auto result = _newEmptyScanLine();
    if (walk != kWalkFromLineStart && walk != kWalkFromLineEnd)
        return result.release();
    const EdgeSearch search(plane, edgeDistance, minLevel, farthestPointMode, depthsBeyond);
    _forEachScanLine(surface, [&](const _ScanLine<double>& line) {
        search.scan(line, walk == kWalkFromLineStart, *result);
    });
    return result.release();
}

} // namespace ZELM
