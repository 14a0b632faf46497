// The first samples of scan lines inside an opening, from the boundary points and the lines' step.
#include "feature/rim_samples.h"

#include <algorithm>
#include <vector>

#include "fit/feat_scan_point.h"
#include "fit/fit_point_walk.h"

namespace ZELM {

namespace {

// Two samples' places (the point's neighbour and the one after it) and half a spacing for the scatter.
constexpr double kStrayPlaceSpacings = 2.5;

MathVector inPlane(const MathVector& v, const MathVector& normal) {
    return v - normal * v.dot(normal);
}

double median(std::vector<double>& values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

std::optional<MathVector> firstStep(const _ScanLine<double>& line, const MathVector& normal, int minLevel,
                                    double longest) {
    const MathVector* previous = nullptr;
    for (const _ScanPoint<double>* point : line.points) {
        const auto& p = static_cast<const _FeatScanPoint<double>&>(*point);
        if (p.level < minLevel)
            continue;
        if (previous) {
            const MathVector step = inPlane(_coordinates(p) - *previous, normal);
            if (step.length() <= longest)
                return step;
        }
        previous = &_coordinates(p);
    }
    return std::nullopt;
}

} // namespace

std::optional<MathVector> _sheetLineStep(const _ScanSurface<double>& surface, const _GeoPlane<double>& plane,
                                         int minLevel, double pointSpacing) {
    std::vector<double> x, y, z;
    std::optional<MathVector> way;
    _forEachScanLine(surface, [&](const _ScanLine<double>& line) {
        std::optional<MathVector> step = firstStep(line, plane.getNormal(), minLevel, 1.5 * pointSpacing);
        if (!step)
            return;
        if (!way)
            way = *step;
        if (step->dot(*way) < 0.0)
            step = -*step;
        x.push_back(step->x);
        y.push_back(step->y);
        z.push_back(step->z);
    });
    if (x.empty())
        return std::nullopt;
    return MathVector(median(x), median(y), median(z));
}

std::vector<MathVector> _sheetEndsBesideAStray(const _ScanSurface<double>& surface, int minLevel,
                                               double pointSpacing) {
    std::vector<MathVector> ends;
    _forEachScanLine(surface, [&](const _ScanLine<double>& line) {
        const auto n = static_cast<std::ptrdiff_t>(line.points.size());
        const auto selected = [&](std::ptrdiff_t i) {
            return i >= 0 && i < n && _fitPoint(line.points[static_cast<std::size_t>(i)]).level >= minLevel;
        };
        const auto at = [&](std::ptrdiff_t i) {
            return _coordinates(*line.points[static_cast<std::size_t>(i)]);
        };
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            if (!selected(i))
                continue;
            for (const std::ptrdiff_t way : {-1, 1}) {
                const std::ptrdiff_t stray = i + way, beyond = i + 2 * way;
                if (stray < 0 || stray >= n || selected(stray))
                    continue;
                // Beyond the stray: the line's end, or the far side of a gap wider than the stray's place.
                const bool gap =
                    beyond < 0 || beyond >= n ||
                    (selected(beyond) && (at(beyond) - at(i)).length() > kStrayPlaceSpacings * pointSpacing);
                if (gap)
                    ends.push_back(at(i));
            }
        }
    });
    return ends;
}

void _stepIntoOpening(_ScanLine<double>& boundary, std::size_t begin, std::size_t end, const MathVector& step,
                      const MathVector& centre, const std::vector<MathVector>& besideStray) {
    for (std::size_t i = begin; i < end; ++i) {
        _ScanPoint<double>& point = *boundary.points[i];
        const MathVector p = _coordinates(point);
        const bool doubtful = std::find(besideStray.begin(), besideStray.end(), p) != besideStray.end();
        const MathVector way = doubtful ? step * 2.0 : step;
        const MathVector moved = (centre - p).dot(step) >= 0.0 ? p + way : p - way;
        point.position() = _GeoPoint<double>(moved);
    }
}

} // namespace ZELM
