// Point spacing: mean step along the longest scan line, without gaps and repeated points.
#include "fit/point_spacing.h"

#include "core/geo_functions.h"
#include "fit/fit_point_walk.h"

namespace ZELM {

namespace {

// Steps of 20.0 or less are noise, not spacing.
constexpr double kSmallestCountedStep = 20.0;
constexpr double kNoSmallestStep = 1.0e9;

const _ScanSurface<double>* surfaceWithMostFrames(const _ScanSet<double>& set) {
    const _ScanSurface<double>* best = nullptr;
    int bestCount = 0;
    for (const _ScanSurface<double>* surface : set.surfaces) {
        const int count = surface->size();
        if (count > bestCount) {
            best = surface;
            bestCount = count;
        }
    }
    return best;
}

const _ScanLine<double>* longestLine(const _ScanSurface<double>& surface) {
    const _ScanLine<double>* best = nullptr;
    _forEachScanLine(surface, [&](const _ScanLine<double>& line) {
        if (best == nullptr || line.points.size() > best->points.size())
            best = &line;
    });
    return best;
}

double step(const _ScanLine<double>& line, std::size_t i) {
    return _distance(line.points[i]->getPoint(), line.points[i + 1]->getPoint());
}

double smallestStepAbove(const _ScanLine<double>& line, double floor) {
    double smallest = kNoSmallestStep;
    for (std::size_t i = 0; i + 1 < line.points.size(); ++i) {
        const double s = step(line, i);
        if (s > floor && s < smallest)
            smallest = s;
    }
    return smallest;
}

} // namespace

double _computePointSpacing(const _ScanSet<double>& set) {
    const _ScanSurface<double>* surface = surfaceWithMostFrames(set);
    if (surface == nullptr)
        return kDefaultPointSpacing;
    const _ScanLine<double>* line = longestLine(*surface);
    if (line == nullptr || line->points.size() < 2)
        return kDefaultPointSpacing;

    const double limit = 3.0 * smallestStepAbove(*line, kSmallestCountedStep);
    double sum = 0.0;
    unsigned count = 0;
    for (std::size_t i = 0; i + 1 < line->points.size(); ++i) {
        const double s = step(*line, i);
        if (s < limit && s != 0.0) {
            sum += s;
            ++count;
        }
    }
    // Every step 0: nothing to measure, so the caller gets the same spacing as for a one-point line.
    return count == 0 ? kDefaultPointSpacing : sum / count;
}

} // namespace ZELM
