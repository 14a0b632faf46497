// The sheet's noise is read from the points' own distances from the plane (a robust sigma), since a
// chamfer's points are too many for a band cut to set them aside as strays. Points above the sheet (a
// burr, a stray) are left to the boundary search: a burr's lip stands on the sheet.
#include "feature/rim_chamfer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "core/geo_functions.h"
#include "fit/feat_scan_point.h"
#include "fit/fit_point_walk.h"

namespace ZELM {

namespace {

constexpr int kSetAside = 1;
constexpr double kGaussianScale = 1.4826; // sigma of Gaussian data per median absolute deviation
constexpr double kSigmas = 3.0;
// A chamfer shows at the ends of most lines, but the tilted view may hide it on one side, and a narrow one
// at coarse spacing holds a sample on some lines only: one end in four. The sheet's noise goes beyond
// three sigmas below it at about one in 700, strays and dropouts at a few in a hundred.
constexpr unsigned kChamferedEndsPer = 4;
constexpr double kRoundingShare = 0x1p-30; // of the largest coordinate: below it a depth is rounding

class ChamferRuns {
public:
    ChamferRuns(const _GeoPlane<double>& plane, const MathVector& outside, double leastGap, int minLevel)
        : plane_(plane),
          outside_(plane.getNormal().dot(outside) < 0.0 ? -plane.getNormal() : plane.getNormal()),
          leastGap_(leastGap), minLevel_(minLevel) {}

    // Three robust sigmas of the selected points' distances from the plane, at least their rounding.
    void measureNoise(const _ScanSet<double>& set) {
        std::vector<double> distances;
        double largest = 0.0;
        _forEachFitPoint(set, [&](const _FeatScanPoint<double>& point) {
            if (point.level < minLevel_)
                return;
            const MathVector p = _coordinates(point);
            distances.push_back(std::abs(height(p)));
            largest = std::max({largest, std::abs(p.x), std::abs(p.y), std::abs(p.z)});
        });
        double sigma = 0.0;
        if (!distances.empty()) {
            const auto middle = distances.begin() + static_cast<std::ptrdiff_t>(distances.size() / 2);
            std::nth_element(distances.begin(), middle, distances.end());
            sigma = kGaussianScale * *middle;
        }
        depth_ = std::max(kSigmas * sigma, kRoundingShare * largest);
    }

    // Counts the line's ends at the opening, and those whose last point stands below the sheet.
    void countEnds(const _ScanLine<double>& line, unsigned& ends, unsigned& below) const {
        const std::optional<std::size_t> before = widestStep(line);
        if (!before)
            return;
        ends += 2;
        below += runLength(line, *before, -1) > 0 ? 1 : 0;
        below += runLength(line, *before + 1, 1) > 0 ? 1 : 0;
    }

    unsigned setAside(const _ScanLine<double>& line) const {
        const std::optional<std::size_t> before = widestStep(line);
        if (!before)
            return 0;
        return setAsideRun(line, *before, -1) + setAsideRun(line, *before + 1, 1);
    }

private:
    double height(const MathVector& p) const { return (p - _vectorOf(plane_.getPoint())).dot(outside_); }

    bool below(const _FeatScanPoint<double>& point) const { return -height(_coordinates(point)) > depth_; }

    bool selected(std::ptrdiff_t i, const _ScanLine<double>& line) const {
        return _fitPoint(line.points[static_cast<std::size_t>(i)]).level >= minLevel_;
    }

    // The selected points from `from` on (walking by `way`) up to the first within the depth: the end of
    // the run, and how many it holds.
    std::ptrdiff_t runEnd(const _ScanLine<double>& line, std::size_t from, int way, unsigned& count) const {
        const auto n = static_cast<std::ptrdiff_t>(line.points.size());
        auto end = static_cast<std::ptrdiff_t>(from);
        for (; end >= 0 && end < n; end += way) {
            if (!selected(end, line))
                continue;
            if (!below(_fitPoint(line.points[static_cast<std::size_t>(end)])))
                break;
            ++count;
        }
        return end;
    }

    unsigned runLength(const _ScanLine<double>& line, std::size_t from, int way) const {
        unsigned count = 0;
        runEnd(line, from, way, count);
        return count;
    }

    unsigned setAsideRun(const _ScanLine<double>& line, std::size_t from, int way) const {
        unsigned count = 0;
        const std::ptrdiff_t end = runEnd(line, from, way, count);
        for (auto i = static_cast<std::ptrdiff_t>(from); i != end; i += way)
            if (selected(i, line))
                _fitPoint(line.points[static_cast<std::size_t>(i)]).level = kSetAside;
        return count;
    }

    // The index of the point before the widest step between selected points, projected on the plane.
    std::optional<std::size_t> widestStep(const _ScanLine<double>& line) const {
        std::optional<std::size_t> widest;
        double widestLength = 0.0;
        std::optional<std::size_t> previous;
        for (std::size_t i = 0; i < line.points.size(); ++i) {
            if (!selected(static_cast<std::ptrdiff_t>(i), line))
                continue;
            if (previous) {
                const double length = _distance(_project(line.points[*previous]->getPoint(), plane_),
                                                _project(line.points[i]->getPoint(), plane_));
                if (length >= leastGap_ && length > widestLength) {
                    widest = previous;
                    widestLength = length;
                }
            }
            previous = i;
        }
        return widest;
    }

    const _GeoPlane<double>& plane_;
    MathVector outside_;
    double leastGap_;
    int minLevel_;
    double depth_ = 0.0;
};

} // namespace

unsigned _setAsideRimChamfer(const _ScanSet<double>& set, const _GeoPlane<double>& plane,
                             const MathVector& outside, double leastGap, int minLevel) {
    ChamferRuns runs(plane, outside, leastGap, minLevel);
    runs.measureNoise(set);
    unsigned ends = 0, below = 0;
    _forEachScanLine(set, [&](const _ScanLine<double>& line) { runs.countEnds(line, ends, below); });
    if (below == 0 || below * kChamferedEndsPer < ends)
        return 0;
    unsigned count = 0;
    _forEachScanLine(set, [&](const _ScanLine<double>& line) { count += runs.setAside(line); });
    return count;
}

} // namespace ZELM
