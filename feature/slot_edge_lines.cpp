// Slot edge lines: a parallel pair seeded by every window of three boundary points and scored by the
// points within twice the threshold of either line; the pair's sides are refitted with one outlier pass.
#include "feature/slot_edge_lines.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/geo_functions.h"
#include "core/geo_plane.h"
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

struct Pair {
    _GeoLine<double> lines[2];
    double sum = 0.0;
    unsigned count = 0;
};

// The window's line and its parallel through the point farthest from it, scored over the whole line.
bool scoreWindow(const _ScanLine<double>& line, std::size_t start, double t2, Pair& pair) {
    try {
        _fitLine(line.points.begin() + static_cast<std::ptrdiff_t>(start),
                 line.points.begin() + static_cast<std::ptrdiff_t>(start + 3), kWindowLevel, pair.lines[0]);
    } catch (const EFeatLineFitInsufficientData&) {
        return false;
    } catch (const EFeatLineFitFailed&) {
        return false;
    }
    const _ScanPoint<double>* farthest = line.points.front();
    double farthestDistance = -1.0;
    for (const _ScanPoint<double>* point : line.points) {
        const double d = distanceFromLine(point->getPoint(), pair.lines[0]);
        if (d > farthestDistance) {
            farthestDistance = d;
            farthest = point;
        }
    }
    pair.lines[1] = _GeoLine<double>(farthest->getPoint(), pair.lines[0].getDirection());
    pair.sum = 0.0;
    pair.count = 0;
    for (const _ScanPoint<double>* point : line.points) {
        const double e = nearerDistance(point->getPoint(), pair.lines);
        pair.sum += e;
        if (e <= t2)
            ++pair.count;
    }
    return true;
}

bool betterThan(const Pair& candidate, const Pair& best) {
    return candidate.count >= best.count && candidate.count >= 3 &&
           candidate.sum / candidate.count <= best.sum / best.count;
}

// The first window with three counted points, replaced by any later one at least as good.
bool findBestPair(const _ScanLine<double>& line, double t2, Pair& best) {
    bool found = false;
    Pair candidate;
    for (std::size_t i = 0; i + 3 < line.points.size(); ++i) {
        if (!scoreWindow(line, i, t2, candidate))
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

std::unique_ptr<_ScanLine<double>> newLine() {
    try {
        return _newEmptyScanLine();
    } catch (const std::bad_alloc&) {
        throw BadAllocation();
    }
}

} // namespace

int _extractSlotEdgeLines(_ScanLine<double>& line, _GeoLine<double>& axis, MathStat<double>& statistics,
                          _GeoPoint<double>* E1, _GeoPoint<double>* E2, double threshold) {
    const double t2 = 2.0 * threshold;
    const std::unique_ptr<_ScanLine<double>> leftover = newLine();
    std::unique_ptr<_ScanLine<double>> sides[2] = {_newEmptyScanLine(), _newEmptyScanLine()};
    if (line.points.size() < 3)
        throw EFeatSlotEdgeLineNotFound("Too few edge points for extracting line segments");

    Pair best;
    if (!findBestPair(line, t2, best))
        return -1;
    for (int k = 0; k < 2; ++k)
        collectSide(line, best.lines[k], t2, *sides[k], E1[k], E2[k]);
    sideStatistics(line, best.lines, t2, statistics, *leftover);
    if (leftover->points.empty())
        return -1;

    const _GeoPoint<double> g = centroidOf(*leftover);
    for (int k = 0; k < 2; ++k) {
        const _ScanLine<double>& side = *sides[k];
        _fitLineInRange(side, side.points.begin(), side.points.end(), kSideLevel, t2, best.lines[k]);
        E1[k] = _project(E1[k], best.lines[k]);
        E2[k] = _project(E2[k], best.lines[k]);
    }
    MathVector d0 = best.lines[0].getDirection();
    MathVector d1 = best.lines[1].getDirection();
    if (d0.dot(d1) < 0.0)
        d1 = -d1;
    axis = _GeoLine<double>(_midPoint(best.lines[0].getPoint(), best.lines[1].getPoint()), (d0 + d1) / 2.0);
    axis.setPoint(_intersect(axis, _GeoPlane<double>(g, axis.getDirection())));

    line.clear();
    for (const _ScanPoint<double>* point : leftover->points)
        _appendFitPoint(line, _newFitPointAt(point->getPoint(), 1, 0.0f));
    return 0;
}

} // namespace ZELM
