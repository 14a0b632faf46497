// Line spacing: distances between the planes of neighbouring scan lines.
#include "fit/line_spacing.h"

#include <cmath>
#include <optional>

#include "errors/rv_exception.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_walk.h"
#include "fit/plane_fit.h"

namespace ZELM {

namespace {

constexpr int kLineFitMinLevel = 1;

double distanceFromPlane(const _GeoPoint<double>& point, const _GeoPlane<double>& plane) {
    return std::abs((point - plane.getPoint()).dot(plane.getNormal()));
}

// The plane of one scan line, or none when the line has too few points. A normal that cannot be solved
// leaves the fit's plane unchanged, so such a line yields no plane either rather than a stale one.
std::optional<_GeoPlane<double>> linePlane(const _ScanLine<double>& line, float threshold) {
    _GeoPlane<double> plane;
    try {
        if (_fitPlane(line, kLineFitMinLevel, threshold, plane) != 0)
            return std::nullopt;
    } catch (const EFeatPlaneFitInsufficientData&) {
        return std::nullopt;
    }
    return plane;
}

std::optional<_GeoPlane<double>> framePlane(const _ScanSurface<double>& surface, int index, float threshold) {
    const _ScanFrame<double>* frame = surface.at(index);
    if (!frame->hasScanLine())
        return std::nullopt;
    return linePlane(*frame->getScanLine(), threshold);
}

double twoLineSpacing(const _ScanSurface<double>& surface, float threshold) {
    const std::optional<_GeoPlane<double>> first = framePlane(surface, 0, threshold);
    const std::optional<_GeoPlane<double>> second = framePlane(surface, 1, threshold);
    if (!first || !second)
        return kUnmeasuredLineSpacing;
    return _planeSeparation(*first, *second);
}

double meanLineSpacing(const _ScanSurface<double>& surface, float threshold) {
    std::optional<_GeoPlane<double>> previous;
    double sum = 0.0;
    unsigned count = 0;
    _forEachScanLine(surface, [&](const _ScanLine<double>& line) {
        std::optional<_GeoPlane<double>> plane = linePlane(line, threshold);
        if (!plane)
            return;
        if (previous) {
            sum += _planeSeparation(*plane, *previous);
            ++count;
        }
        previous = std::move(plane);
    });
    // A single line with a plane has no neighbour to measure against.
    return count == 0 ? kUnmeasuredLineSpacing : sum / count;
}

} // namespace

double _planeSeparation(const _GeoPlane<double>& first, const _GeoPlane<double>& second) {
    return 0.5 * (distanceFromPlane(first.getPoint(), second) + distanceFromPlane(second.getPoint(), first));
}

double _computeLineSpacing(const _ScanSet<double>& set) {
    const FeatLocalPlaneFitThreshold threshold;
    if (set.surfaces.empty())
        return kUnmeasuredLineSpacing;
    const _ScanSurface<double>& surface = *set.surfaces.front();
    const int frameCount = surface.size();
    if (frameCount < 2)
        return kUnmeasuredLineSpacing;
    const float limit = static_cast<float>(threshold.getValue());
    return frameCount == 2 ? twoLineSpacing(surface, limit) : meanLineSpacing(surface, limit);
}

} // namespace ZELM
