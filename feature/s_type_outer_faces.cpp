// S-type outer faces: straight pieces of the scan lines, the outer faces' direction shared by most of
// them, and each line's step where its pieces in that direction jump sideways.
#include "feature/s_type_outer_faces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/math_median.h"
#include "fit/fit_point_walk.h"
#include "fit/moment_sums.h"

namespace ZELM {

namespace {

constexpr std::size_t kLeastWindow = 5;
constexpr double kStraightScales = 3.0;
constexpr double kDirectionScales = 3.0;
constexpr double kJumpScales = 10.0;
constexpr int kLeastLines = 3;
constexpr std::size_t kMostRetryCandidates = 1000;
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
    window.scale = kGaussianScale * _median(scratch);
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
                           double tolerance, std::size_t mostCandidates) {
    const double cosine = std::cos(tolerance);
    std::size_t best = 0;
    std::size_t bestCount = 0;
    const std::size_t stride = straight.size() / mostCandidates + 1;
    for (std::size_t c = 0; c < straight.size(); c += stride) {
        const std::size_t i = straight[c];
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

// The index among a line's outer windows of the first one past the step: the largest sideways jump
// between neighbours beyond `allowed` and the drift the direction's tolerance allows over their
// distance; 0 where there is none.
std::size_t stepAlongLine(const std::vector<Window>& windows, const std::vector<std::size_t>& outer,
                          const MathVector& across, double allowed, double tolerance) {
    std::size_t split = 0;
    double largest = 0.0;
    for (std::size_t k = 0; k + 1 < outer.size(); ++k) {
        const MathVector gap = windows[outer[k + 1]].centroid - windows[outer[k]].centroid;
        const double beyond = std::abs(across.dot(gap)) - allowed - tolerance * gap.length();
        if (beyond > 0.0 && beyond > largest) {
            largest = beyond;
            split = k + 1;
        }
    }
    return split;
}

// A scan line whose outer windows show no step: they lie on one outer face.
struct OneFaceLine {
    std::vector<std::size_t> outer;
    double position = 0.0; // across the scan planes
    double offset = 0.0;   // of its windows across the outer faces' direction, in its scan plane
    double along = 0.0;    // mean place of its windows along the line: 0 at its start, 1 at its end
    bool onStart = false;
};

OneFaceLine oneFaceLine(const std::vector<Window>& windows, const std::vector<std::size_t>& outer,
                        std::size_t linePoints, const MathVector& scanNormal, const MathVector& across) {
    OneFaceLine line;
    line.outer = outer;
    for (std::size_t i : outer) {
        line.position += scanNormal.dot(windows[i].centroid);
        line.offset += across.dot(windows[i].centroid);
        line.along +=
            0.5 * static_cast<double>(windows[i].first + windows[i].end) / static_cast<double>(linePoints);
    }
    const double n = static_cast<double>(outer.size());
    line.position /= n;
    line.offset /= n;
    line.along /= n;
    return line;
}

// Two parallel faces cross every scan plane in parallel lines whose offsets move alike from one scan
// plane to the next: each face's offset is linear in the scan plane's position, with one slope for both.
// The slope is the median over neighbouring lines (nearly all of which see the same face); what is left
// of each line's offset jumps, at one place in the lines' order, from one face to the other, as a
// straight corner line crosses the lines in turn. Each side must hold kLeastLines lines within
// `allowed` of its own median. The lines whose windows lie nearer their lines' starts are on the start
// face. False, leaving the lines unmarked, where the lines do not split so.
bool splitAcrossLines(std::vector<OneFaceLine>& lines, double allowed) {
    const std::size_t n = lines.size();
    if (n < 2 * static_cast<std::size_t>(kLeastLines))
        return false;
    std::vector<double> slopes;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const double apart = lines[k + 1].position - lines[k].position;
        if (apart != 0.0)
            slopes.push_back((lines[k + 1].offset - lines[k].offset) / apart);
    }
    const double slope = _median(slopes);
    std::vector<double> level(n);
    for (std::size_t k = 0; k < n; ++k)
        level[k] = lines[k].offset - slope * lines[k].position;
    std::size_t split = 0;
    double largest = allowed;
    for (std::size_t k = 0; k + 1 < n; ++k)
        if (std::abs(level[k + 1] - level[k]) > largest) {
            largest = std::abs(level[k + 1] - level[k]);
            split = k + 1;
        }
    if (split < static_cast<std::size_t>(kLeastLines) || n - split < static_cast<std::size_t>(kLeastLines))
        return false;
    // Each side about its own mean, with the slope both sides share fitted to them.
    double mean[2] = {0.0, 0.0};
    double position[2] = {0.0, 0.0};
    double along[2] = {0.0, 0.0};
    const double count[2] = {static_cast<double>(split), static_cast<double>(n - split)};
    for (std::size_t k = 0; k < n; ++k) {
        const int side = k < split ? 0 : 1;
        mean[side] += lines[k].offset / count[side];
        position[side] += lines[k].position / count[side];
        along[side] += lines[k].along / count[side];
    }
    double sxy = 0.0;
    double sxx = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const int side = k < split ? 0 : 1;
        sxy += (lines[k].position - position[side]) * (lines[k].offset - mean[side]);
        sxx += (lines[k].position - position[side]) * (lines[k].position - position[side]);
    }
    const double shared = sxx > 0.0 ? sxy / sxx : 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const int side = k < split ? 0 : 1;
        if (!(std::abs(lines[k].offset - mean[side] - shared * (lines[k].position - position[side])) <=
              allowed))
            return false;
    }
    const bool firstOnStart = along[0] < along[1];
    for (std::size_t k = 0; k < n; ++k)
        lines[k].onStart = (k < split) == firstOnStart;
    return true;
}

} // namespace

// _gatherOuterFaces with windows of z points; candidates for the shared direction are taken at a stride
// that leaves no more than `mostCandidates` of them.
bool gatherWithWindows(const _ScanSurface<double>& surface, int minLevel, std::size_t z,
                       std::size_t mostCandidates, const MathVector& scanNormal, _FitPointView& start,
                       _FitPointView& end) {
    start.clear();
    end.clear();
    std::vector<Window> windows = cutWindows(surface, minLevel, z);
    std::vector<double> scales;
    for (const Window& w : windows)
        scales.push_back(w.scale);
    const double noise = _median(scales);
    std::vector<std::size_t> straight;
    std::vector<double> directionScales;
    for (std::size_t i = 0; i < windows.size(); ++i)
        if (windows[i].scale <= kStraightScales * noise) {
            straight.push_back(i);
            directionScales.push_back(windows[i].directionScale);
        }
    // Exact data: the rounding of the coordinates is the least uncertainty a direction has.
    const double tolerance = std::max(kDirectionScales * _median(directionScales), 1e-9);
    const MathVector direction = sharedDirection(windows, straight, tolerance, mostCandidates);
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
    std::vector<OneFaceLine> oneFace;
    std::size_t from = 0;
    while (from < windows.size()) {
        std::size_t to = from;
        std::vector<std::size_t> outer;
        while (to < windows.size() && windows[to].line == windows[from].line) {
            if (windows[to].outer)
                outer.push_back(to);
            ++to;
        }
        const std::size_t split = stepAlongLine(windows, outer, across, kJumpScales * noise, tolerance);
        if (split > 0) {
            ++stepped;
            const _ScanLine<double>& line = *lines[windows[from].line];
            for (std::size_t k = 0; k < outer.size(); ++k)
                addWindowPoints(line, windows[outer[k]], minLevel, k < split ? start : end);
        } else if (!outer.empty()) {
            oneFace.push_back(
                oneFaceLine(windows, outer, _points(*lines[windows[from].line]).size(), scanNormal, across));
        }
        from = to;
    }
    if (stepped >= kLeastLines)
        return true;
    // Too few lines cross the whole step (lines at a steep angle to it on a narrow scan): the lines
    // that see one outer face each tell the faces apart by where they lie.
    start.clear();
    end.clear();
    if (!splitAcrossLines(oneFace, kJumpScales * noise))
        return false;
    for (const OneFaceLine& line : oneFace)
        for (std::size_t i : line.outer)
            addWindowPoints(*lines[windows[i].line], windows[i], minLevel, line.onStart ? start : end);
    return true;
}

bool _gatherOuterFaces(const _ScanSurface<double>& surface, int minLevel, int meanPoints,
                       const MathVector& scanNormal, _FitPointView& start, _FitPointView& end) {
    const std::size_t z =
        std::max<std::size_t>(kLeastWindow, static_cast<std::size_t>(std::max(meanPoints, 0)) / 10);
    if (gatherWithWindows(surface, minLevel, z, SIZE_MAX, scanNormal, start, end))
        return true;
    // An outer face narrower than a window holds none: the least windows find it, their many
    // candidates for the direction sampled.
    return z > kLeastWindow &&
           gatherWithWindows(surface, minLevel, kLeastWindow, kMostRetryCandidates, scanNormal, start, end);
}

} // namespace ZELM
