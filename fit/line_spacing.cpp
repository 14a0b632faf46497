// Line spacing: distances between the planes of neighbouring scan lines, or between the lines themselves
// where a line is straight and so lies in no one plane.
#include "fit/line_spacing.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "errors/rv_exception.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_walk.h"
#include "fit/plane_fit.h"

namespace ZELM {

namespace {

constexpr int kLineFitMinLevel = 1;
constexpr unsigned kPlanePoints = 3;
// A line whose points all lie this close to their chord is straight: its plane is undetermined.
constexpr double kStraightTolerance = 1e-3;

double distanceFromPlane(const _GeoPoint<double>& point, const _GeoPlane<double>& plane) {
    return std::abs((point - plane.getPoint()).dot(plane.getNormal()));
}

double distanceFromLine(const _GeoPoint<double>& point, const _GeoPoint<double>& through,
                        const MathVector& along) {
    const MathVector d = point - through;
    return (d - d.dot(along) * along).length();
}

// One scan line as the spacing sees it: the plane through its points, or, when the line is straight
// and so has no plane, the line through their centroid along the chord.
struct LineShape {
    _GeoPoint<double> centroid;
    MathVector chord;
    std::optional<_GeoPlane<double>> plane;

    double distanceTo(const _GeoPoint<double>& point) const {
        return plane ? distanceFromPlane(point, *plane) : distanceFromLine(point, centroid, chord);
    }
};

bool selected(const _FeatScanPoint<double>& point, float threshold) {
    return point.level >= kLineFitMinLevel && std::fabs(point.residual) < threshold;
}

// The centroid and chord of the selected points, and whether they all lie on that chord.
struct Chord {
    unsigned count = 0;
    _GeoPoint<double> centroid;
    MathVector direction;
    bool straight = false;
};

Chord chordOf(const _ScanLine<double>& line, float threshold) {
    Chord chord;
    std::optional<MathVector> first;
    MathVector last;
    MathVector sum(0.0, 0.0, 0.0);
    _forEachFitPoint(line, [&](const _FeatScanPoint<double>& point) {
        if (!selected(point, threshold))
            return;
        const MathVector p = _coordinates(point);
        if (!first)
            first = p;
        last = p;
        sum = sum + (p - *first); // about the first point, so far lines keep their digits
        ++chord.count;
    });
    if (chord.count < kPlanePoints || !((last - *first).length() > 0.0))
        return chord;
    chord.centroid = _GeoPoint<double>(*first + sum / static_cast<double>(chord.count));
    chord.direction = (last - *first).normalize();
    double spread = 0.0;
    _forEachFitPoint(line, [&](const _FeatScanPoint<double>& point) {
        if (selected(point, threshold))
            spread = std::max(spread, distanceFromLine(point.getPoint(), chord.centroid, chord.direction));
    });
    chord.straight = spread <= kStraightTolerance;
    return chord;
}

// The shape of one scan line, or none when the line has too few points. A straight line (or one whose
// normal cannot be solved) is kept as a line, so exact synthetic lines are measured too.
std::optional<LineShape> lineShape(const _ScanLine<double>& line, float threshold) {
    _GeoPlane<double> plane;
    bool solved = false;
    try {
        solved = _fitPlane(line, kLineFitMinLevel, threshold, plane) == 0;
    } catch (const EFeatPlaneFitInsufficientData&) {
        return std::nullopt;
    }
    const Chord chord = chordOf(line, threshold);
    if (solved && !chord.straight)
        return LineShape{chord.centroid, chord.direction, plane};
    if (chord.count < kPlanePoints || !(chord.direction.length() > 0.0))
        return std::nullopt;
    return LineShape{chord.centroid, chord.direction, std::nullopt};
}

// Between two planes their separation; where a line is straight, each centroid's distance from the
// other line across its direction (or from its plane).
double separation(const LineShape& a, const LineShape& b) {
    if (a.plane && b.plane)
        return _planeSeparation(*a.plane, *b.plane);
    return 0.5 * (b.distanceTo(a.centroid) + a.distanceTo(b.centroid));
}

std::optional<LineShape> frameShape(const _ScanSurface<double>& surface, int index, float threshold) {
    const _ScanFrame<double>* frame = surface.at(index);
    if (!frame->hasScanLine())
        return std::nullopt;
    return lineShape(*frame->getScanLine(), threshold);
}

double twoLineSpacing(const _ScanSurface<double>& surface, float threshold) {
    const std::optional<LineShape> first = frameShape(surface, 0, threshold);
    const std::optional<LineShape> second = frameShape(surface, 1, threshold);
    if (!first || !second)
        return kUnmeasuredLineSpacing;
    return separation(*first, *second);
}

double meanLineSpacing(const _ScanSurface<double>& surface, float threshold) {
    std::optional<LineShape> previous;
    double sum = 0.0;
    unsigned count = 0;
    _forEachScanLine(surface, [&](const _ScanLine<double>& line) {
        std::optional<LineShape> shape = lineShape(line, threshold);
        if (!shape)
            return;
        if (previous) {
            sum += separation(*shape, *previous);
            ++count;
        }
        previous = std::move(shape);
    });
    // A single line with a shape has no neighbour to measure against.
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
