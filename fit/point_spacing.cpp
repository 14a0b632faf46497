// Point spacing: mean step along the longest scan line, without gaps and repeated points.
#include "fit/point_spacing.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "core/geo_functions.h"
#include "fit/fit_point_walk.h"

namespace ZELM {

namespace {

// Steps of 20.0 or less are noise, not spacing.
constexpr double kSmallestCountedStep = 20.0;
constexpr double kNoSmallestStep = 1.0e9;
// A line holding more than this many times the points of the surface's typical line is not of the
// surface's pattern (a scanner that stood still, or merged data): its steps do not tell the spacing.
constexpr std::size_t kMostPointsPerTypicalLine = 10;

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

// The upper median of the point counts of the lines with steps; none: every line is typical.
std::size_t typicalPointsPerLine(const _ScanSurface<double>& surface) {
    std::vector<std::size_t> counts;
    _forEachScanLine(surface, [&](const _ScanLine<double>& line) {
        if (line.points.size() >= 2)
            counts.push_back(line.points.size());
    });
    if (counts.empty())
        return std::numeric_limits<std::size_t>::max() / kMostPointsPerTypicalLine;
    const auto middle = counts.begin() + static_cast<std::ptrdiff_t>(counts.size() / 2);
    std::nth_element(counts.begin(), middle, counts.end());
    return *middle;
}

const _ScanLine<double>* longestLine(const _ScanSurface<double>& surface) {
    const std::size_t most = kMostPointsPerTypicalLine * typicalPointsPerLine(surface);
    const _ScanLine<double>* best = nullptr;
    _forEachScanLine(surface, [&](const _ScanLine<double>& line) {
        if (line.points.size() <= most && (best == nullptr || line.points.size() > best->points.size()))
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
