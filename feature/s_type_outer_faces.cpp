// S-type outer faces: straight pieces of the scan lines, the outer faces' direction shared by most of
// them, and each line's step where its pieces in that direction jump sideways.
#include "feature/s_type_outer_faces.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "fit/fit_point_walk.h"
#include "fit/moment_sums.h"

namespace ZELM {

namespace {

constexpr std::size_t kLeastWindow = 5;
constexpr double kStraightScales = 3.0;
constexpr double kDirectionScales = 3.0;
constexpr double kJumpScales = 10.0;
constexpr int kLeastLines = 3;
constexpr double kGaussianScale = 1.4826; // sigma per median |residual|
constexpr int kPowerSteps = 30;

struct Window {
    std::size_t line = 0;
    std::size_t first = 0; // index of the line's first point in the window
    std::size_t end = 0;   // one past its last point
    MathVector centroid;
    MathVector direction;
    double scale = 0.0;
    double directionScale = 0.0;
    bool outer = false;
};

double median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The leading axis of the centred moments, from the chord of the window.
MathVector leadingAxis(const _CentredMoments& m, MathVector v) {
    for (int step = 0; step < kPowerSteps; ++step) {
        const MathVector w(m.mxx * v.x + m.mxy * v.y + m.mxz * v.z, m.mxy * v.x + m.myy * v.y + m.myz * v.z,
                           m.mxz * v.x + m.myz * v.y + m.mzz * v.z);
        const double length = w.length();
        if (!(length > 0.0))
            break;
        v = MathVector(w.x / length, w.y / length, w.z / length);
    }
    return v;
}

// The window's straight line, its robust scale and its direction's uncertainty; false when its points
// do not span a length.
bool fitWindow(const std::vector<const MathVector*>& points, Window& window, std::vector<double>& scratch) {
    _MomentSums sums;
    for (const MathVector* p : points)
        sums.add(p->x, p->y, p->z);
    const _CentredMoments m = _centre(sums);
    const MathVector chord = *points.back() - *points.front();
    const double length = chord.length();
    if (!(length > 0.0))
        return false;
    window.centroid = MathVector(m.cx, m.cy, m.cz);
    window.direction = leadingAxis(m, MathVector(chord.x / length, chord.y / length, chord.z / length));
    if (window.direction.dot(chord) < 0.0)
        window.direction = -window.direction;
    scratch.clear();
    for (const MathVector* p : points)
        scratch.push_back((*p - window.centroid).cross(window.direction).length());
    window.scale = kGaussianScale * median(scratch);
    window.directionScale = window.scale * std::sqrt(12.0 / static_cast<double>(points.size())) / length;
    return true;
}

// Every line's windows of z selected points, in order.
std::vector<Window> cutWindows(const _ScanSurface<double>& surface, int minLevel, std::size_t z) {
    std::vector<Window> windows;
    std::vector<const MathVector*> points;
    std::vector<double> scratch;
    std::size_t lineIndex = 0;
    _forEachScanLine(surface, [&](const _ScanLine<double>& line) {
        const std::vector<_ScanPoint<double>*>& all = _points(line);
        points.clear();
        std::size_t first = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const _FeatScanPoint<double>& point = _fitPoint(all[i]);
            if (point.level < minLevel)
                continue;
            if (points.empty())
                first = i;
            points.push_back(&_coordinates(point));
            if (points.size() == z) {
                Window window;
                window.line = lineIndex;
                window.first = first;
                window.end = i + 1;
                if (fitWindow(points, window, scratch))
                    windows.push_back(window);
                points.clear();
            }
        }
        ++lineIndex;
    });
    return windows;
}

// The direction shared by the most straight windows, or a zero vector when there is none.
MathVector sharedDirection(const std::vector<Window>& windows, const std::vector<std::size_t>& straight,
                           double tolerance) {
    const double cosine = std::cos(tolerance);
    std::size_t best = 0;
    std::size_t bestCount = 0;
    for (std::size_t i : straight) {
        std::size_t count = 0;
        for (std::size_t j : straight)
            count += windows[i].direction.dot(windows[j].direction) >= cosine ? 1 : 0;
        if (count > bestCount) {
            bestCount = count;
            best = i;
        }
    }
    if (bestCount == 0)
        return MathVector(0.0, 0.0, 0.0);
    MathVector sum(0.0, 0.0, 0.0);
    for (std::size_t j : straight)
        if (windows[best].direction.dot(windows[j].direction) >= cosine)
            sum = sum + windows[j].direction;
    return sum.normalize();
}

void addWindowPoints(const _ScanLine<double>& line, const Window& window, int minLevel, _FitPointView& view) {
    const std::vector<_ScanPoint<double>*>& all = _points(line);
    for (std::size_t i = window.first; i < window.end; ++i) {
        _FeatScanPoint<double>& point = _fitPoint(all[i]);
        if (point.level >= minLevel)
            view.add(&point);
    }
}

} // namespace

bool _gatherOuterFaces(const _ScanSurface<double>& surface, int minLevel, int meanPoints,
                       const MathVector& scanNormal, _FitPointView& start, _FitPointView& end) {
    start.clear();
    end.clear();
    const std::size_t z =
        std::max<std::size_t>(kLeastWindow, static_cast<std::size_t>(std::max(meanPoints, 0)) / 10);
    std::vector<Window> windows = cutWindows(surface, minLevel, z);
    std::vector<double> scales;
    for (const Window& w : windows)
        scales.push_back(w.scale);
    const double noise = median(scales);
    std::vector<std::size_t> straight;
    std::vector<double> directionScales;
    for (std::size_t i = 0; i < windows.size(); ++i)
        if (windows[i].scale <= kStraightScales * noise) {
            straight.push_back(i);
            directionScales.push_back(windows[i].directionScale);
        }
    // Exact data: the rounding of the coordinates is the least uncertainty a direction has.
    const double tolerance = std::max(kDirectionScales * median(directionScales), 1e-9);
    const MathVector direction = sharedDirection(windows, straight, tolerance);
    if (!(direction.length() > 0.0))
        return false;
    const double cosine = std::cos(tolerance);
    for (std::size_t i : straight)
        windows[i].outer = windows[i].direction.dot(direction) >= cosine;
    const MathVector across = scanNormal.cross(direction).normalize();

    // Each line's outer windows, split at their largest sideways jump.
    std::vector<const _ScanLine<double>*> lines;
    _forEachScanLine(surface, [&](const _ScanLine<double>& line) { lines.push_back(&line); });
    int stepped = 0;
    std::size_t from = 0;
    while (from < windows.size()) {
        std::size_t to = from;
        std::vector<std::size_t> outer;
        while (to < windows.size() && windows[to].line == windows[from].line) {
            if (windows[to].outer)
                outer.push_back(to);
            ++to;
        }
        std::size_t split = 0;
        double largest = 0.0;
        for (std::size_t k = 0; k + 1 < outer.size(); ++k) {
            const MathVector gap = windows[outer[k + 1]].centroid - windows[outer[k]].centroid;
            const double jump = std::abs(across.dot(gap));
            const double allowed = kJumpScales * noise + tolerance * gap.length();
            if (jump > allowed && jump - allowed > largest) {
                largest = jump - allowed;
                split = k + 1;
            }
        }
        if (split > 0) {
            ++stepped;
            const _ScanLine<double>& line = *lines[windows[from].line];
            for (std::size_t k = 0; k < outer.size(); ++k)
                addWindowPoints(line, windows[outer[k]], minLevel, k < split ? start : end);
        }
        from = to;
    }
    if (stepped < kLeastLines) {
        start.clear();
        end.clear();
        return false;
    }
    return true;
}

} // namespace ZELM
