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
// A slope's line through three points at least (through two, the noise of each moves the edge much, and
// the inscribed and circumscribed circles rest on single edges), and four sheet points after it.
constexpr std::size_t kLeastSlopePoints = 3;
constexpr std::size_t kLeastSheetPoints = 4;
constexpr double kSlopeWindow = 16.0;      // depths of the run: the upper part of the slope, nearly straight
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

    void setAside(const _ScanLine<double>& line, std::vector<MovedSheetEnd>& moved) const {
        const std::optional<std::size_t> before = widestStep(line);
        if (!before)
            return;
        setAsideRun(line, *before, -1, moved);
        setAsideRun(line, *before + 1, 1, moved);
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

    void setAsideRun(const _ScanLine<double>& line, std::size_t from, int way,
                     std::vector<MovedSheetEnd>& moved) const {
        unsigned count = 0;
        std::ptrdiff_t end = runEnd(line, from, way, count);
        if (count >= kLeastSlopePoints)
            end = placeOnSheetEdge(line, endProfile(line, from, way, end), end, moved);
        for (auto i = static_cast<std::ptrdiff_t>(from); i != end; i += way)
            if (selected(i, line))
                _fitPoint(line.points[static_cast<std::size_t>(i)]).level = kSetAside;
    }

    // A line's end at the opening: its selected points from the opening outwards, each with its distance
    // along the line within the plane (u) and its height over the plane (h).
    struct EndProfile {
        std::vector<std::ptrdiff_t> index;
        std::vector<double> u;
        std::vector<double> h;
        std::size_t onSlope = 0; // the first points, from the run below the sheet
    };

    // The run's upper part (within kSlopeWindow depths: deeper, a line crossing the cone off its axis
    // bends away from a straight slope) and as many sheet points after it, at least kLeastSheetPoints.
    EndProfile endProfile(const _ScanLine<double>& line, std::size_t from, int way,
                          std::ptrdiff_t runEnd) const {
        EndProfile profile;
        const auto n = static_cast<std::ptrdiff_t>(line.points.size());
        std::optional<MathVector> origin;
        std::size_t onSheet = 0;
        for (auto i = static_cast<std::ptrdiff_t>(from); i >= 0 && i < n; i += way) {
            if (!selected(i, line))
                continue;
            const MathVector p = _coordinates(_fitPoint(line.points[static_cast<std::size_t>(i)]));
            const bool sheet = way > 0 ? i >= runEnd : i <= runEnd;
            if ((!sheet && -height(p) > kSlopeWindow * depth_) || (sheet && height(p) > depth_))
                continue;
            if (sheet && onSheet >= std::max<std::size_t>(profile.onSlope, kLeastSheetPoints))
                break;
            if (!origin)
                origin = p;
            profile.index.push_back(i);
            profile.u.push_back(inPlane(p - *origin).length());
            profile.h.push_back(height(p));
            ++(sheet ? onSheet : profile.onSlope);
        }
        return profile;
    }

    // Where the sheet ends along the profile: the slope meeting the sheet (h = s (u - u0) before u0, 0
    // after it) that fits best by least squares, over every split of the profile into its first points
    // (the whole run at least, and kLeastSlopePoints) on the slope and the rest on the sheet, whose
    // line rises towards the sheet and meets it between the split's two points. None where no split
    // does.
    static std::optional<double> sheetEdge(const EndProfile& profile) {
        const std::vector<double>& u = profile.u;
        const std::vector<double>& h = profile.h;
        double sheetSquares = 0.0;
        for (const double d : h)
            sheetSquares += d * d;
        double su = 0.0, sh = 0.0, suu = 0.0, suh = 0.0, shh = 0.0;
        double best = INFINITY;
        std::optional<double> edge;
        const std::size_t leastOnSlope = std::max(profile.onSlope, kLeastSlopePoints);
        for (std::size_t k = 0; k < u.size(); ++k) {
            su += u[k], sh += h[k], suu += u[k] * u[k], suh += u[k] * h[k], shh += h[k] * h[k];
            sheetSquares -= h[k] * h[k];
            const double m = static_cast<double>(k + 1);
            const double spread = suu - su * su / m;
            if (k + 1 < leastOnSlope || !(spread > 0.0))
                continue;
            const double covariance = suh - su * sh / m;
            const double slope = covariance / spread;
            const double meets = su / m - sh / m / slope;
            const double next = k + 1 < u.size() ? u[k + 1] : INFINITY;
            if (!(slope > 0.0) || meets < u[k] || meets > next)
                continue;
            const double cost = shh - sh * sh / m - slope * covariance + std::max(sheetSquares, 0.0);
            if (cost < best)
                best = cost, edge = meets;
        }
        return edge;
    }

    // Every point before the sheet's edge makes way for the opening, and the first one after it, the
    // line's last sheet point, moves back along the line onto the edge (less than a step): so the
    // boundary stands where the sheet ends on the seen and the grazed side alike, not one by where
    // the noise ends the run and the other by the grid's phase. Returns the end of the points set aside.
    std::ptrdiff_t placeOnSheetEdge(const _ScanLine<double>& line, const EndProfile& profile,
                                    std::ptrdiff_t runEnd, std::vector<MovedSheetEnd>& moved) const {
        const std::optional<double> edge = sheetEdge(profile);
        if (!edge)
            return runEnd;
        std::size_t k = 0;
        while (k < profile.u.size() && profile.u[k] < *edge)
            ++k;
        if (k == 0 || k == profile.u.size())
            return runEnd;
        _ScanPoint<double>* last = line.points[static_cast<std::size_t>(profile.index[k])];
        const MathVector p = _coordinates(_fitPoint(last));
        const MathVector back =
            inPlane(_coordinates(_fitPoint(line.points[static_cast<std::size_t>(profile.index[k - 1])])) - p);
        const double length = back.length();
        if (length > 0.0) {
            const MathVector onEdge = p - height(p) * outside_ + ((profile.u[k] - *edge) / length) * back;
            moved.push_back({last, last->getPoint(), onEdge});
            last->position() = _GeoPoint<double>(onEdge);
        }
        return profile.index[k];
    }

    MathVector inPlane(const MathVector& v) const { return v - v.dot(outside_) * outside_; }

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

std::vector<MovedSheetEnd> _setAsideRimChamfer(const _ScanSet<double>& set, const _GeoPlane<double>& plane,
                                               const MathVector& outside, double leastGap, int minLevel) {
    ChamferRuns runs(plane, outside, leastGap, minLevel);
    runs.measureNoise(set);
    unsigned ends = 0, below = 0;
    _forEachScanLine(set, [&](const _ScanLine<double>& line) { runs.countEnds(line, ends, below); });
    std::vector<MovedSheetEnd> moved;
    if (below == 0 || below * kChamferedEndsPer < ends)
        return moved;
    _forEachScanLine(set, [&](const _ScanLine<double>& line) { runs.setAside(line, moved); });
    return moved;
}

void _restoreSheetEnds(const std::vector<MovedSheetEnd>& moved) {
    for (const MovedSheetEnd& end : moved)
        end.point->position() = end.was;
}

} // namespace ZELM
