// First surface plane of an edge run: a least-squares plane on the ends of the scan lines, halved towards
// the line ends while they spread off it, then trimmed to the points near it.
#include "feature/edge_first_surface.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "core/geo_direction.h"
#include "core/math_vector.h"
#include "errors/rv_exception.h"
#include "fit/feat_scan_point.h"
#include "fit/fit_point_walk.h"
#include "fit/line_point_statistics.h"
#include "fit/plane_fit.h"
#include "fit/plane_normal.h"

namespace ZELM {

namespace {

constexpr int kSelected = 100;
// The first plane is refitted to fewer end points while they spread more than this share of the drop
// height off it, down to this many points per line.
constexpr double kEndSpreadShareOfDrop = 0.25;
constexpr unsigned kLeastEndPoints = 4;
constexpr unsigned kLeastEndShare = 4; // of the first half
constexpr int kMaxTrimPasses = 20;

class FirstSurface {
public:
    FirstSurface(const _ScanSurface<double>& first, int fitSide, double dropHeight)
        : first_(first), fitSide_(fitSide), dropHeight_(dropHeight) {}

    // The plane of the last (or first) half of every line. Where the surface ends within that half, the
    // half holds what lies beyond it too, and a plane through both would lead the walk past the edge:
    // while the points taken spread off their plane by more than a quarter of the drop height, the
    // plane is fitted again to half as many points at the same end, down to an eighth of every line (a
    // narrower strip of line ends would no longer hold the plane's tilt across the lines). Where lines
    // run off the surface even within that eighth, the plane is refitted to the points within half the
    // drop height of it until it keeps the same points: the surface most line ends lie on.
    _GeoPlane<double> fit() {
        const auto half = static_cast<unsigned>(_meanPointsPerLine(first_, 0) * 0.5);
        unsigned k = half;
        _fitPlaneToSurface(first_, kSelected, k, fitSide_, surface_);
        const double spreadLimit = kEndSpreadShareOfDrop * dropHeight_;
        bool spread = medianEndDistanceBeyond(k, spreadLimit);
        while (k / 2 >= half / kLeastEndShare && k / 2 >= kLeastEndPoints && spread) {
            k /= 2;
            _fitPlaneToSurface(first_, kSelected, k, fitSide_, surface_);
            spread = medianEndDistanceBeyond(k, spreadLimit);
        }
        if (spread) {
            collectEndPoints(k);
            trimFirstSurface(0.5 * dropHeight_);
        }
        return surface_;
    }

private:
    // Visits the points the first plane is fitted to: the k + 1 points at or above the selected level
    // nearest to the fitted end of every line.
    template <class Visit> void forEachEndPoint(unsigned k, Visit&& visit) const {
        const bool fromStart = fitSide_ == 0;
        _forEachScanLine(first_, [&](const _ScanLine<double>& line) {
            const std::size_t n = line.points.size();
            unsigned taken = 0;
            for (std::size_t step = 0; step < n && taken <= k; ++step) {
                const _FeatScanPoint<double>& point = _fitPoint(line.points[fromStart ? step : n - 1 - step]);
                if (point.level < kSelected)
                    continue;
                visit(_coordinates(point));
                ++taken;
            }
        });
    }

    // At most k + 1 points of every line.
    std::size_t endPointBound(unsigned k) const {
        std::size_t bound = 0;
        _forEachScanLine(first_, [&](const _ScanLine<double>& line) {
            bound += std::min<std::size_t>(line.points.size(), std::size_t(k) + 1);
        });
        return bound;
    }

    void collectEndPoints(unsigned k) {
        endPoints_.clear();
        endPoints_.reserve(endPointBound(k));
        forEachEndPoint(k, [&](const MathVector& p) { endPoints_.push_back(p); });
    }

    // Whether the median distance of the end points from the first plane exceeds the limit: so it does
    // when at most the median's index of them lie within it, which a count tells without sorting. A NaN
    // distance has no place in that count; the median is then taken as the sort takes it.
    bool medianEndDistanceBeyond(unsigned k, double limit) {
        const MathVector& origin = _vectorOf(surface_.getPoint());
        const MathVector& normal = surface_.getNormal();
        std::size_t count = 0;
        std::size_t within = 0;
        bool unordered = false;
        forEachEndPoint(k, [&](const MathVector& p) {
            const double distance = std::abs((p - origin).dot(normal));
            ++count;
            within += distance <= limit ? 1 : 0;
            unordered = unordered || std::isnan(distance);
        });
        if (unordered)
            return medianEndDistance(k) > limit;
        if (count == 0)
            return 0.0 > limit;
        return within <= count / 2;
    }

    // The median distance of the end points from the first plane, read from the lines themselves.
    double medianEndDistance(unsigned k) {
        endDistances_.clear();
        endDistances_.reserve(endPointBound(k));
        const MathVector& origin = _vectorOf(surface_.getPoint());
        const MathVector& normal = surface_.getNormal();
        forEachEndPoint(
            k, [&](const MathVector& p) { endDistances_.push_back(std::abs((p - origin).dot(normal))); });
        if (endDistances_.empty())
            return 0.0;
        const auto middle = endDistances_.begin() + static_cast<std::ptrdiff_t>(endDistances_.size() / 2);
        std::nth_element(endDistances_.begin(), middle, endDistances_.end());
        return *middle;
    }

    // Refits the first plane to the end points within the limit of it, until it keeps the same points.
    void trimFirstSurface(double limit) {
        std::vector<bool> kept(endPoints_.size(), false);
        for (int pass = 0; pass < kMaxTrimPasses; ++pass) {
            bool changed = false;
            unsigned count = 0;
            MathVector sum(0.0, 0.0, 0.0);
            const MathVector origin = _vectorOf(surface_.getPoint());
            for (std::size_t i = 0; i < endPoints_.size(); ++i) {
                const bool in = std::abs((endPoints_[i] - origin).dot(surface_.getNormal())) <= limit;
                changed = changed || in != kept[i];
                kept[i] = in;
                if (in) {
                    sum = sum + (endPoints_[i] - origin);
                    ++count;
                }
            }
            if (!changed || count < kLeastEndPoints)
                return;
            const MathVector centroid = origin + sum / static_cast<double>(count);
            double m[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
            for (std::size_t i = 0; i < endPoints_.size(); ++i) {
                if (!kept[i])
                    continue;
                const MathVector d = endPoints_[i] - centroid;
                m[0] += d.x * d.x;
                m[1] += d.y * d.y;
                m[2] += d.z * d.z;
                m[3] += d.x * d.y;
                m[4] += d.x * d.z;
                m[5] += d.y * d.z;
            }
            MathVector normal;
            try {
                _solvePlaneNormal(m[0] / count, m[1] / count, m[2] / count, m[3] / count, m[4] / count,
                                  m[5] / count, normal);
            } catch (const EFeatPlaneVectorNoSolution&) {
                return;
            }
            normal = _normalizedCopy(normal);
            if (normal.dot(surface_.getNormal()) < 0.0)
                normal = -normal;
            surface_ = _GeoPlane<double>(_GeoPoint<double>(centroid), normal);
        }
    }

    const _ScanSurface<double>& first_;
    const int fitSide_;
    const double dropHeight_;
    _GeoPlane<double> surface_;
    std::vector<MathVector> endPoints_;
    std::vector<double> endDistances_;
};

} // namespace

_GeoPlane<double> _fitEdgeFirstSurface(const _ScanSurface<double>& first, int fitSide, double dropHeight) {
    return FirstSurface(first, fitSide, dropHeight).fit();
}

} // namespace ZELM
