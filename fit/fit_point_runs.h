#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "core/geo_line.h"
#include "core/math_vector.h"
#include "core/scan_line.h"
#include "core/scan_set.h"
#include "fit/fit_point_walk.h"

namespace ZELM {

// The points of a scan in runs of neighbours along a line, each run with the sphere about its finite
// points. A walk that looks for the points within a radius of an axis visits only the runs whose sphere
// comes that near, in the scan's order, and finds the points a walk over the whole scan finds: a point
// outside a skipped run's sphere lies farther from the axis than the radius by more than any rounding.
// The runs hold on to the scan's lines: the points must neither move nor change lines while they are used.
class _FitPointRuns {
public:
    static constexpr std::size_t kRunLength = 32;

    bool built() const { return built_; }

    // Cuts the scan into runs, handing every point to `visit` on the way in walk order.
    template <class Visit> void build(const _ScanSet<double>& set, Visit&& visit) {
        runs_.clear();
        _forEachScanLine(set, [&](const _ScanLine<double>& line) {
            const std::size_t n = line.points.size();
            for (std::size_t begin = 0; begin < n; begin += kRunLength) {
                const std::size_t end = std::min(n, begin + kRunLength);
                Bounds bounds;
                for (std::size_t i = begin; i < end; ++i) {
                    _FeatScanPoint<double>& point = _fitPoint(line.points[i]);
                    bounds.take(_coordinates(point));
                    visit(point);
                }
                runs_.push_back(bounds.run(&line, begin, end));
            }
        });
        built_ = true;
    }

    // Hands to `visit`, in walk order, every point of the runs that may hold a point within `radius` of
    // the axis. A non-finite axis or radius skips no run.
    template <class Visit>
    void forEachPointNear(const _GeoLine<double>& axis, double radius, Visit&& visit) const {
        const MathVector& origin = axis.getPoint().getCoordinates();
        const MathVector& along = axis.getDirection();
        const double scale = 1.0 + origin.length() + std::abs(radius);
        for (const Run& run : runs_) {
            if (farFrom(run, origin, along, radius, scale))
                continue;
            for (std::size_t i = run.begin; i < run.end; ++i)
                visit(_fitPoint(run.line->points[i]));
        }
    }

private:
    struct Run {
        const _ScanLine<double>* line;
        unsigned begin;
        unsigned end;
        MathVector centre;
        double reach; // no finite point of the run is farther from the centre; below 0 when none is finite
    };

    // The box about the finite points of a run: points that are not finite lie in no volume.
    struct Bounds {
        MathVector low{0.0, 0.0, 0.0};
        MathVector high{0.0, 0.0, 0.0};
        bool any = false;

        void take(const MathVector& p) {
            if (!(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)))
                return;
            if (!any) {
                low = high = p;
                any = true;
                return;
            }
            low = MathVector(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
            high = MathVector(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
        }

        Run run(const _ScanLine<double>* line, std::size_t begin, std::size_t end) const {
            if (!any)
                return {line, unsigned(begin), unsigned(end), MathVector(0.0, 0.0, 0.0), -1.0};
            return {line, unsigned(begin), unsigned(end), 0.5 * (low + high), 0.5 * (high - low).length()};
        }
    };

    // Whether no finite point of the run can lie within the radius of the axis. The distance from an
    // axis changes no faster than the point moves, so every point of the run is at least the centre's
    // distance less the reach from it; the margin, a millionth of the lengths involved, outweighs the
    // rounding of that bound and of the volume's own test many times over. Any NaN fails the test.
    static bool farFrom(const Run& run, const MathVector& origin, const MathVector& along, double radius,
                        double scale) {
        if (run.reach < 0.0)
            return true;
        const MathVector d = run.centre - origin;
        const double distance = (d - d.dot(along) * along).length();
        const double margin = 1e-6 * (scale + run.centre.length() + run.reach);
        return distance > radius + run.reach + margin;
    }

    std::vector<Run> runs_;
    bool built_ = false;
};

} // namespace ZELM
