// Slot edge lines: a parallel pair seeded by every window of three boundary points and scored by the
// points within twice the threshold of either line; the pair's sides are refitted with one outlier pass.
#include "feature/slot_edge_lines.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "core/geo_functions.h"
#include "core/geo_plane.h"
#include "core/math_median.h"
#include "errors/rv_exception.h"
#include "fit/bad_allocation.h"
#include "fit/fit_point_walk.h"
#include "fit/line_fit.h"
#include "fit/new_fit_point.h"

namespace ZELM {

namespace {

constexpr int kWindowLevel = 100;
constexpr int kSideLevel = 1;

double distanceFromLine(const _GeoPoint<double>& p, const _GeoLine<double>& line) {
    return _distance(p, _project(p, line));
}

double nearerDistance(const _GeoPoint<double>& p, const _GeoLine<double> (&pair)[2]) {
    return std::min(distanceFromLine(p, pair[0]), distanceFromLine(p, pair[1]));
}

// A point's distance from a window's line.
struct Reach {
    double distance;
    const _ScanPoint<double>* point;
};

// A stray boundary point (an outlier opens a gap of its own in the sheet) can lie farther from a side
// than the other side, and the parallel through it holds no side: the far side is the farthest point
// with at least two more points within the band short of it. Without one, the farthest point.
constexpr std::size_t kLeastSideSupport = 3;

const _ScanPoint<double>* farthestBorneOut(std::vector<Reach>& reaches, double band) {
    std::sort(reaches.begin(), reaches.end(),
              [](const Reach& a, const Reach& b) { return a.distance > b.distance; });
    std::size_t end = 0;
    for (std::size_t i = 0; i < reaches.size(); ++i) {
        end = std::max(end, i);
        while (end < reaches.size() && reaches[end].distance >= reaches[i].distance - band)
            ++end;
        if (end - i >= kLeastSideSupport)
            return reaches[i].point;
    }
    return reaches.front().point;
}

// A slot is longer than it is wide: its sides' pair has the outline reaching farther along the lines
// than they lie apart. The lines tangent to the tips of the end arcs are the opposite; with the sides a
// few degrees off the scan lines the tips hold more points within the band than the sides, and that
// pair won and was refused.
double alongExtent(const std::vector<Reach>& reaches, const _GeoLine<double>& line) {
    double from = INFINITY;
    double to = -INFINITY;
    for (const Reach& reach : reaches) {
        const double x = (reach.point->getPoint() - line.getPoint()).dot(line.getDirection());
        from = std::min(from, x);
        to = std::max(to, x);
    }
    return to - from;
}

// Lines tangent to the tips of the end arcs hold the arcs' points within the band, over the span
// 2 sqrt(2 r b) of an arc of radius r in the band b: with the sides a few degrees off the lines the tips
// are crossed by many lines and hold more points than the sides, and gaps that outliers open in the
// sheet beyond the slot can lengthen the outline's reach along them past their distance. A pair of sides
// holds points over the straight part too; a pair whose points on either line span no more than the
// arcs of a slot as wide as the pair lies apart is a pair of tips.
struct Span {
    double from = INFINITY;
    double to = -INFINITY;
    void add(double x) {
        from = std::min(from, x);
        to = std::max(to, x);
    }
    double length() const { return to > from ? to - from : 0.0; }
};

double arcSpan(const _GeoLine<double> (&pair)[2], double band) {
    return 2.0 * std::sqrt(distanceFromLine(pair[1].getPoint(), pair[0]) * band);
}

struct Pair {
    _GeoLine<double> lines[2];
    double sum = 0.0;
    unsigned count = 0;
};

// The window's line and its parallel through the farthest point that others bear out, scored over the
// whole line.
bool scoreWindow(const _ScanLine<double>& line, const std::vector<_ScanPoint<double>*>& outline,
                 std::size_t start, double t2, Pair& pair, std::vector<Reach>& reaches) {
    try {
        _fitLine(outline.begin() + static_cast<std::ptrdiff_t>(start),
                 outline.begin() + static_cast<std::ptrdiff_t>(start + 3), kWindowLevel, pair.lines[0]);
    } catch (const EFeatLineFitInsufficientData&) {
        return false;
    } catch (const EFeatLineFitFailed&) {
        return false;
    }
    // The isolated boundary points, set aside before the sides are sought (a stray one a few hundred
    // micrometres beyond a side is the farthest from every window on the other side), seed no side: the
    // window fit itself skips them.
    reaches.clear();
    for (_ScanPoint<double>* point : line.points)
        if (_fitPoint(point).level >= kWindowLevel)
            reaches.push_back({distanceFromLine(point->getPoint(), pair.lines[0]), point});
    if (reaches.empty())
        return false;
    const _ScanPoint<double>* farthest = farthestBorneOut(reaches, t2);
    pair.lines[1] = _GeoLine<double>(farthest->getPoint(), pair.lines[0].getDirection());
    if (!(alongExtent(reaches, pair.lines[0]) > distanceFromLine(farthest->getPoint(), pair.lines[0])))
        return false;
    pair.sum = 0.0;
    pair.count = 0;
    Span spans[2];
    for (const _ScanPoint<double>* point : line.points) {
        const _GeoPoint<double> p = point->getPoint();
        const double d[2] = {distanceFromLine(p, pair.lines[0]), distanceFromLine(p, pair.lines[1])};
        const double e = std::min(d[0], d[1]);
        pair.sum += e;
        if (e <= t2)
            ++pair.count;
        for (int k = 0; k < 2; ++k)
            if (d[k] <= t2)
                spans[k].add((p - pair.lines[0].getPoint()).dot(pair.lines[0].getDirection()));
    }
    return std::min(spans[0].length(), spans[1].length()) > arcSpan(pair.lines, t2);
}

bool betterThan(const Pair& candidate, const Pair& best) {
    return candidate.count >= best.count && candidate.count >= 3 &&
           candidate.sum / candidate.count <= best.sum / best.count;
}

// The boundary points in their order round the opening (by their angle about the centroid, in the
// plane they lie in). In the scan's own order a line's points alternate between the two sides, and
// three consecutive points seldom lie on one side: an oblique slot crossed by the lines on both sides
// found no pair of sides at all, or one across its end arcs.
std::vector<_ScanPoint<double>*> inOutlineOrder(const _ScanLine<double>& line) {
    std::vector<_ScanPoint<double>*> outline(line.points.begin(), line.points.end());
    MathVector sum;
    for (const _ScanPoint<double>* point : outline)
        sum = sum + point->getPoint().getCoordinates();
    const MathVector g = sum / static_cast<double>(outline.size());
    const auto farthestFrom = [&](auto&& offset) {
        MathVector farthest;
        for (const _ScanPoint<double>* point : outline) {
            const MathVector v = offset(point->getPoint().getCoordinates() - g);
            if (v.length() > farthest.length())
                farthest = v;
        }
        return farthest;
    };
    const MathVector u = farthestFrom([](const MathVector& v) { return v; });
    if (!(u.length() > 0.0))
        return outline;
    const MathVector uHat = u / u.length();
    const MathVector v = farthestFrom([&](const MathVector& w) { return w - w.dot(uHat) * uHat; });
    if (!(v.length() > 0.0))
        return outline;
    const MathVector vHat = v / v.length();
    std::vector<std::pair<double, _ScanPoint<double>*>> byAngle;
    byAngle.reserve(outline.size());
    for (_ScanPoint<double>* point : outline) {
        const MathVector w = point->getPoint().getCoordinates() - g;
        byAngle.emplace_back(std::atan2(w.dot(vHat), w.dot(uHat)), point);
    }
    std::stable_sort(byAngle.begin(), byAngle.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < byAngle.size(); ++i)
        outline[i] = byAngle[i].second;
    return outline;
}

// The first window with three counted points, replaced by any later one at least as good.
bool findBestPair(const _ScanLine<double>& line, double t2, Pair& best) {
    bool found = false;
    Pair candidate;
    const std::vector<_ScanPoint<double>*> outline = inOutlineOrder(line);
    std::vector<Reach> reaches;
    reaches.reserve(outline.size());
    for (std::size_t i = 0; i + 3 < outline.size(); ++i) {
        if (!scoreWindow(line, outline, i, t2, candidate, reaches))
            continue;
        if (found ? betterThan(candidate, best) : candidate.count >= 3) {
            best = candidate;
            found = true;
        }
    }
    return found;
}

_GeoPoint<double> centroidOf(const _ScanLine<double>& line) {
    MathVector sum;
    for (const _ScanPoint<double>* point : line.points)
        sum = sum + point->getPoint().getCoordinates();
    return _GeoPoint<double>(sum / static_cast<double>(line.points.size()));
}

const _ScanPoint<double>* farthestFrom(const _ScanLine<double>& side, const _GeoPoint<double>& from) {
    const _ScanPoint<double>* farthest = side.points.front();
    double farthestDistance = -1.0;
    for (const _ScanPoint<double>* point : side.points) {
        const double d = _distance(point->getPoint(), from);
        if (d > farthestDistance) {
            farthestDistance = d;
            farthest = point;
        }
    }
    return farthest;
}

// The points near line k move into side k (both sides for a point near both) and are set aside in the
// boundary line; the side's ends are its two points farthest apart from the centroid outwards.
void collectSide(_ScanLine<double>& line, const _GeoLine<double>& sideLine, double t2,
                 _ScanLine<double>& side, _GeoPoint<double>& end1, _GeoPoint<double>& end2) {
    for (_ScanPoint<double>* point : line.points) {
        if (!(distanceFromLine(point->getPoint(), sideLine) <= t2))
            continue;
        _FeatScanPoint<double>& fitPoint = _fitPoint(point);
        _appendFitPoint(side, _newFitPointCopy(fitPoint, fitPoint.level, fitPoint.residual));
        fitPoint.level = kSideLevel;
        fitPoint.residual = 0.0f;
    }
    if (side.points.empty())
        throw EMathDivisionByZero();
    end1 = farthestFrom(side, centroidOf(side))->getPoint();
    end2 = farthestFrom(side, end1)->getPoint();
}

// Statistics of the side points' distances; the points off both sides are the leftover.
void sideStatistics(const _ScanLine<double>& line, const _GeoLine<double> (&pair)[2], double t2,
                    MathStat<double>& statistics, _ScanLine<double>& leftover) {
    unsigned m = 0;
    double sum = 0.0;
    double sumSquares = 0.0;
    double largest = 0.0;
    double smallest = 0.0;
    for (_ScanPoint<double>* point : line.points) {
        const _FeatScanPoint<double>& fitPoint = _fitPoint(point);
        if (fitPoint.level < kSideLevel)
            continue;
        const double d = nearerDistance(point->getPoint(), pair);
        if (d > t2) {
            _appendFitPoint(leftover, _newFitPointCopy(fitPoint, fitPoint.level, fitPoint.residual));
            continue;
        }
        largest = m == 0 ? d : std::max(largest, d);
        smallest = m == 0 ? d : std::min(smallest, d);
        ++m;
        sum += d;
        sumSquares += d * d;
    }
    if (m <= 1)
        return;
    const double mean = sum / m;
    // Rounding can take the radicand of equal deviations just below 0.
    const double sigma = std::sqrt(std::max(0.0, (sumSquares - m * mean * mean) / (m - 1)));
    statistics = MathStat<double>(m, 0.0, largest, smallest, mean, sigma, largest);
}

// A line through three neighbouring boundary points takes its direction from the point grid (the last
// sheet points before the opening sit on it), a few degrees off the side, and then holds only the
// stretch of the side within the band: each line is refitted to the points within the band of it until
// the points stop changing, so that the whole side decides it.
constexpr int kMaxPairRefits = 10;
// Within twice the threshold of a side the end arcs run on for about a millimetre at each end, and
// their points, off the side towards the axis and not alike at the two ends, turn it by a few tenths
// of a degree: the side itself is taken within half the threshold, which holds the grid's and the
// noise's scatter about it at most.
constexpr double kSideBandOfThreshold = 0.5;

// The side band from the data: a few times the side points' robust scatter about their side (noise and
// the grid's offsets) plus the boundary points' reach off the edge (the last sheet point stands up to a
// point spacing before the edge along its scan line), capped by the threshold's band and held below a
// share of the width so that a narrow slot's end arcs stay out of it over most of their length.
constexpr double kGaussianScale = 1.4826; // sigma of Gaussian noise per median absolute deviation
constexpr double kSideBandOfScatter = 3.0;
constexpr double kSideBandOfWidth = 0.02;

double sideScatter(const _ScanLine<double>& line, const _GeoLine<double>& side, const MathVector& across,
                   double band) {
    std::vector<double> offsets;
    for (_ScanPoint<double>* point : line.points)
        if (_fitPoint(point).level >= kSideLevel && distanceFromLine(point->getPoint(), side) <= band)
            offsets.push_back((point->getPoint() - side.getPoint()).dot(across));
    if (offsets.size() < 3)
        return INFINITY;
    const double median = _median(offsets);
    for (double& offset : offsets)
        offset = std::abs(offset - median);
    return kGaussianScale * _median(offsets);
}

double boundaryReach(const MathVector& across, const MathVector& scanLineDirection, double pointSpacing) {
    const double length = scanLineDirection.length();
    if (!(length > 0.0))
        return pointSpacing;
    return pointSpacing * std::abs(across.dot(scanLineDirection)) / length;
}

double sideBandFromData(const _ScanLine<double>& line, const _GeoLine<double> (&pair)[2], double cap,
                        double pointSpacing, const MathVector& scanLineDirection) {
    const MathVector between = pair[1].getPoint() - pair[0].getPoint();
    const MathVector along = pair[0].getDirection();
    const MathVector offAxis = between - between.dot(along) * along;
    const double width = offAxis.length();
    if (!(width > 0.0))
        return cap;
    const MathVector across = offAxis / width;
    const double scatter =
        std::max(sideScatter(line, pair[0], across, cap), sideScatter(line, pair[1], across, cap));
    const double band = kSideBandOfScatter * scatter + boundaryReach(across, scanLineDirection, pointSpacing);
    return std::min({cap, band, kSideBandOfWidth * width});
}

std::vector<_ScanPoint<double>*> pointsNear(const _ScanLine<double>& line, const _GeoLine<double>& near,
                                            double t2) {
    std::vector<_ScanPoint<double>*> points;
    for (_ScanPoint<double>* point : line.points)
        if (_fitPoint(point).level >= kSideLevel && distanceFromLine(point->getPoint(), near) <= t2)
            points.push_back(point);
    return points;
}

void refitPair(const _ScanLine<double>& line, double t2, Pair& pair) {
    std::vector<_ScanPoint<double>*> before[2];
    for (int pass = 0; pass < kMaxPairRefits; ++pass) {
        bool changed = false;
        for (int k = 0; k < 2; ++k) {
            std::vector<_ScanPoint<double>*> near = pointsNear(line, pair.lines[k], t2);
            if (near.size() < 3)
                return;
            changed = changed || near != before[k];
            _GeoLine<double> refitted;
            try {
                _fitLine(near.begin(), near.end(), kSideLevel, refitted);
            } catch (const EFeatLineFitFailed&) {
                return;
            }
            pair.lines[k] = refitted;
            before[k] = std::move(near);
        }
        if (!changed)
            return;
    }
}

// The sides of a slot hold the straight part of its outline and the end arcs lie beyond them. Where
// the scan gives the sides no points (they run along the scan lines) a pair is still found among the
// arc points, and the other arc points then lie between its ends: such a pair has no sides to measure.
bool sidesHoldTheStraightPart(const std::unique_ptr<_ScanLine<double>> (&sides)[2],
                              const _ScanLine<double>& leftover, const _GeoLine<double>& axis, double t2) {
    const MathVector along = axis.getDirection();
    const auto position = [&](const _ScanPoint<double>* point) {
        return (point->getPoint() - axis.getPoint()).dot(along);
    };
    double from = -INFINITY;
    double to = INFINITY;
    for (const std::unique_ptr<_ScanLine<double>>& sideLine : sides) {
        const _ScanLine<double>& side = *sideLine;
        const auto [low, high] =
            std::minmax_element(side.points.begin(), side.points.end(),
                                [&](const _ScanPoint<double>* a, const _ScanPoint<double>* b) {
                                    return position(a) < position(b);
                                });
        from = std::max(from, position(*low));
        to = std::min(to, position(*high));
    }
    if (to - from <= 2.0 * t2)
        return false;
    const auto between =
        std::count_if(leftover.points.begin(), leftover.points.end(), [&](const auto* point) {
            const double x = position(point);
            return x > from + t2 && x < to - t2;
        });
    return between * 10 <= static_cast<std::ptrdiff_t>(leftover.points.size());
}

// Where the scan lines cross a side squarely its boundary points stand in the point columns. A side
// within a column's width of one column over its length lies in one column or, where it passes from
// one to the next, in two with a jump of a whole point spacing between them: the line through them
// tilts by where the jump falls (0.18 degrees with the jump 1.3 mm from one end of an 11 mm side),
// while the points on either side of the jump show only the column, so the side's direction is not
// measured within the kind's accuracy. A side is taken as such when a line with one step at its best
// place leaves less than a third of the straight line's scatter, the step is near a whole point
// spacing and the two lines differ in direction by more than the limit.
constexpr double kStepScatterRatio = 1.0 / 3.0;
constexpr double kStepOfPointSpacing = 0.8;
constexpr double kColumnJumpTurnLimit = 0.05 * std::numbers::pi / 180.0;

// Sums of the least-squares problem r = a + b x + h [x beyond the step] over a run of points.
struct StepSums {
    double n = 0.0, x = 0.0, xx = 0.0, r = 0.0, xr = 0.0, rr = 0.0;
    void add(double xi, double ri) {
        n += 1.0;
        x += xi;
        xx += xi * xi;
        r += ri;
        xr += xi * ri;
        rr += ri * ri;
    }
    StepSums operator-(const StepSums& o) const {
        return {n - o.n, x - o.x, xx - o.xx, r - o.r, xr - o.xr, rr - o.rr};
    }
};

struct LineWithStep {
    double slope = 0.0;
    double step = 0.0;
    double squares = 0.0; // sum of squared residuals
};

// The line through all points (no step) and the line with a step between `before` and the rest.
LineWithStep fitWithStep(const StepSums& all, const StepSums* before) {
    if (before == nullptr) {
        const double sxx = all.xx - all.x * all.x / all.n;
        const double sxr = all.xr - all.x * all.r / all.n;
        const double srr = all.rr - all.r * all.r / all.n;
        const double b = sxx > 0.0 ? sxr / sxx : 0.0;
        return {b, 0.0, std::max(0.0, srr - b * sxr)};
    }
    // The two runs share the slope: centred within each run, the sums of both give it.
    const StepSums after = all - *before;
    double sxx = 0.0, sxr = 0.0, srr = 0.0;
    for (const StepSums* run : {before, &after}) {
        sxx += run->xx - run->x * run->x / run->n;
        sxr += run->xr - run->x * run->r / run->n;
        srr += run->rr - run->r * run->r / run->n;
    }
    const double b = sxx > 0.0 ? sxr / sxx : 0.0;
    const double step = (after.r - b * after.x) / after.n - (before->r - b * before->x) / before->n;
    return {b, step, std::max(0.0, srr - b * sxr)};
}

// Whether the straight part of the side (beyond `trim` from its outermost points the end arcs have left
// the side's band) stands in two point columns with the jump tilting its line beyond the limit.
bool sideOnTwoPointColumns(const _ScanLine<double>& side, const _GeoLine<double>& sideLine,
                           const MathVector& across, double trim, double pointSpacing) {
    const MathVector along = sideLine.getDirection();
    std::vector<std::pair<double, double>> points; // along, across
    points.reserve(side.points.size());
    for (const _ScanPoint<double>* point : side.points) {
        const MathVector v = point->getPoint() - sideLine.getPoint();
        points.emplace_back(v.dot(along), v.dot(across));
    }
    std::sort(points.begin(), points.end());
    constexpr std::size_t kLeastRun = 2;
    if (points.size() < 2 * kLeastRun + 2)
        return false;
    const double from = points.front().first + trim;
    const double to = points.back().first - trim;
    std::erase_if(points, [&](const auto& p) { return p.first < from || p.first > to; });
    if (points.size() < 2 * kLeastRun + 2)
        return false;

    StepSums all;
    for (const auto& [x, r] : points)
        all.add(x, r);
    const LineWithStep straight = fitWithStep(all, nullptr);
    LineWithStep best = straight;
    StepSums before;
    for (std::size_t i = 0; i + kLeastRun < points.size(); ++i) {
        before.add(points[i].first, points[i].second);
        if (i + 1 < kLeastRun)
            continue;
        const LineWithStep stepped = fitWithStep(all, &before);
        if (stepped.squares < best.squares)
            best = stepped;
    }
    return best.squares < kStepScatterRatio * kStepScatterRatio * straight.squares &&
           std::abs(best.step) >= kStepOfPointSpacing * pointSpacing &&
           std::abs(std::atan(best.slope) - std::atan(straight.slope)) > kColumnJumpTurnLimit;
}

// An end arc of radius r leaves the band b about its side sqrt(2 r b) beyond the straight part.
double arcReach(const _GeoLine<double> (&pair)[2], double band) {
    return std::sqrt(distanceFromLine(pair[1].getPoint(), pair[0]) * band);
}

// Within the band the end arcs run on beside the side, bending towards the axis, and pull a line fitted
// through them: on a short side (3 mm of a 6 x 3 mm slot) by 0.4 degrees. The side's line is fitted to
// its points at least the arcs' reach inside its outermost ones, which lie on the straight part.
std::unique_ptr<_ScanLine<double>> straightPart(const _ScanLine<double>& side,
                                                const _GeoLine<double>& sideLine, double reach) {
    const MathVector along = sideLine.getDirection();
    const auto position = [&](const _ScanPoint<double>* point) {
        return (point->getPoint() - sideLine.getPoint()).dot(along);
    };
    double from = INFINITY;
    double to = -INFINITY;
    for (const _ScanPoint<double>* point : side.points) {
        from = std::min(from, position(point));
        to = std::max(to, position(point));
    }
    std::unique_ptr<_ScanLine<double>> straight = _newEmptyScanLine();
    for (_ScanPoint<double>* point : side.points) {
        const double x = position(point);
        if (x >= from + reach && x <= to - reach) {
            const _FeatScanPoint<double>& fitPoint = _fitPoint(point);
            _appendFitPoint(*straight, _newFitPointCopy(fitPoint, fitPoint.level, fitPoint.residual));
        }
    }
    return straight;
}

std::unique_ptr<_ScanLine<double>> newLine() {
    try {
        return _newEmptyScanLine();
    } catch (const std::bad_alloc&) {
        throw BadAllocation();
    }
}

} // namespace

int _extractSlotEdgeLines(_ScanLine<double>& line, _GeoLine<double>& axis, MathStat<double>& statistics,
                          _GeoPoint<double>* E1, _GeoPoint<double>* E2, double threshold, double pointSpacing,
                          const MathVector& scanLineDirection) {
    const double t2 = 2.0 * threshold;
    const std::unique_ptr<_ScanLine<double>> leftover = newLine();
    std::unique_ptr<_ScanLine<double>> sides[2] = {_newEmptyScanLine(), _newEmptyScanLine()};
    if (line.points.size() < 3)
        throw EFeatSlotEdgeLineNotFound("Too few edge points for extracting line segments");

    Pair best;
    if (!findBestPair(line, t2, best))
        return -1;
    refitPair(line, t2, best);
    const double thresholdBand = kSideBandOfThreshold * threshold;
    refitPair(line, thresholdBand, best);
    double sideBand = thresholdBand;
    if (pointSpacing > 0.0) {
        sideBand = sideBandFromData(line, best.lines, thresholdBand, pointSpacing, scanLineDirection);
        // Narrowed by halves: the arcs' points the wider band held pulled the lines off the sides, and
        // they leave the band before the sides' own points do.
        for (double band = thresholdBand / 2.0; band > sideBand; band /= 2.0)
            refitPair(line, band, best);
        if (sideBand < thresholdBand)
            refitPair(line, sideBand, best);
    }
    for (int k = 0; k < 2; ++k)
        collectSide(line, best.lines[k], sideBand, *sides[k], E1[k], E2[k]);
    sideStatistics(line, best.lines, t2, statistics, *leftover);
    if (leftover->points.empty())
        return -1;

    // A side of one or two points has no line to be refitted.
    if (sides[0]->points.size() < 3 || sides[1]->points.size() < 3)
        return -1;
    const _GeoPoint<double> g = centroidOf(*leftover);
    const double reach = arcReach(best.lines, sideBand);
    for (int k = 0; k < 2; ++k) {
        const std::unique_ptr<_ScanLine<double>> straight = straightPart(*sides[k], best.lines[k], reach);
        if (straight->points.size() < 3)
            return -1;
        _fitLineInRange(*straight, straight->points.begin(), straight->points.end(), kSideLevel, sideBand,
                        best.lines[k]);
        E1[k] = _project(E1[k], best.lines[k]);
        E2[k] = _project(E2[k], best.lines[k]);
    }
    MathVector d0 = best.lines[0].getDirection();
    MathVector d1 = best.lines[1].getDirection();
    if (d0.dot(d1) < 0.0)
        d1 = -d1;
    const _GeoLine<double> midLine(_midPoint(best.lines[0].getPoint(), best.lines[1].getPoint()),
                                   (d0 + d1) / 2.0);
    if (!sidesHoldTheStraightPart(sides, *leftover, midLine, t2))
        return -1;
    int found = 0;
    if (pointSpacing > 0.0) {
        const MathVector between = best.lines[1].getPoint() - best.lines[0].getPoint();
        const MathVector across = between - between.dot(midLine.getDirection()) * midLine.getDirection();
        for (int k = 0; k < 2; ++k)
            if (sideOnTwoPointColumns(*sides[k], best.lines[k], across / across.length(), reach,
                                      pointSpacing))
                found = kSlotSidesOnTwoColumns;
    }
    axis = midLine;
    axis.setPoint(_intersect(axis, _GeoPlane<double>(g, axis.getDirection())));

    line.clear();
    for (const _ScanPoint<double>* point : leftover->points)
        _appendFitPoint(line, _newFitPointAt(point->getPoint(), 1, 0.0f));
    return found;
}

} // namespace ZELM
