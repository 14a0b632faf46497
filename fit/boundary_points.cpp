// Boundary points: the widest gap of each scan line between two reference planes, and optionally the
// chord ends of lines that stop short of the nominal point.
#include "fit/boundary_points.h"

#include <cmath>
#include <optional>

#include "core/geo_functions.h"
#include "core/math_vector.h"
#include "fit/fit_point_walk.h"
#include "fit/new_fit_point.h"

namespace ZELM {

namespace {

// The absolute offset along the plane's normal, so points on either side of the plane count alike.
double distanceFromPlane(const _GeoPoint<double>& point, const _GeoPlane<double>& plane) {
    return std::abs((point - plane.getPoint()).dot(plane.getNormal()));
}

// Indices of two consecutive selected points of a line; unselected points may lie between them.
struct Step {
    std::size_t before; // r
    std::size_t after;  // q
};

// Holds references to the two planes, which must outlive it; scan keeps nothing between lines, so
// one search serves every line of the surface.
class BoundarySearch {
public:
    BoundarySearch(const _GeoPlane<double>& firstPlane, const _GeoPlane<double>& secondPlane, double minGap,
                   double residualLimit, int minLevel)
        : firstPlane_(firstPlane), secondPlane_(secondPlane), minGap_(minGap), residualLimit_(residualLimit),
          minLevel_(minLevel) {}

    // Adds the line's boundary points, if any, to the two lists.
    void scan(const _ScanLine<double>& line, _ScanLine<double>& firstSides,
              _ScanLine<double>& secondSides) const {
        if (line.points.empty())
            return;
        bool offSurface = false;
        // Besides the step, widestStep writes each visited point's residual and raises offSurface
        // when any exceeds the limit.
        const std::optional<Step> widest = widestStep(line, offSurface);
        if (!widest)
            return;
        if (!offSurface) {
            appendBoundaryCopy(line, widest->before, firstSides);
            appendBoundaryCopy(line, widest->after, secondSides);
            return;
        }
        // Otherwise each side walks outwards from its own end of the step, that end included; a
        // side that finds no point on the surface adds nothing, so the two lists can differ in
        // length.
        if (const std::optional<std::size_t> first = onSurfaceTowardsStart(line, widest->before))
            appendBoundaryCopy(line, *first, firstSides);
        if (const std::optional<std::size_t> second = onSurfaceTowardsEnd(line, widest->after))
            appendBoundaryCopy(line, *second, secondSides);
    }

private:
    bool selected(const _FeatScanPoint<double>& point) const { return point.level >= minLevel_; }

    // Strictly below the limit, while widestStep marks a line off the surface only strictly above
    // it, so a point exactly at the limit does neither.
    bool onSurface(const _FeatScanPoint<double>& point) const {
        return selected(point) && point.residual < residualLimit_;
    }

    // Also stores every visited point's distance from the nearer plane as its residual.
    std::optional<Step> widestStep(const _ScanLine<double>& line, bool& offSurface) const {
        const std::size_t n = line.points.size();
        std::optional<Step> widest;
        double widestLength = 0.0;
        for (std::size_t r = 0; r + 1 < n; ++r) {
            // _fitPoint gives a writable point even through the const line, so the residual set
            // below changes the point the line holds.
            _FeatScanPoint<double>& point = _fitPoint(line.points[r]);
            if (!selected(point))
                continue;
            const double toFirst = distanceFromPlane(point.getPoint(), firstPlane_);
            const double toSecond = distanceFromPlane(point.getPoint(), secondPlane_);
            point.residual = static_cast<float>(toFirst < toSecond ? toFirst : toSecond);
            if (point.residual > residualLimit_)
                offSurface = true;
            const std::optional<std::size_t> q = nextSelected(line, r);
            if (!q)
                continue;
            // Point r is projected on the first plane and q on the second, so the length spans the
            // gap between the two surfaces rather than between the raw samples.
            const double length = _distance(_project(point.getPoint(), firstPlane_),
                                            _project(line.points[*q]->getPoint(), secondPlane_));
            // The strict comparison keeps the earliest of equal steps: with minGap 4 and lengths
            // 3, 5, 5, the first step of length 5 wins.
            if (length >= minGap_ && (!widest || length > widestLength)) {
                widest = Step{r, *q};
                widestLength = length;
            }
        }
        return widest;
    }

    std::optional<std::size_t> nextSelected(const _ScanLine<double>& line, std::size_t r) const {
        for (std::size_t i = r + 1; i < line.points.size(); ++i)
            if (selected(_fitPoint(line.points[i])))
                return i;
        return std::nullopt;
    }

    std::optional<std::size_t> onSurfaceTowardsStart(const _ScanLine<double>& line, std::size_t from) const {
        // Starting at from + 1 and decrementing in the test visits from down to 0 without wrapping
        // the unsigned index.
        for (std::size_t i = from + 1; i-- > 0;)
            if (onSurface(_fitPoint(line.points[i])))
                return i;
        return std::nullopt;
    }

    std::optional<std::size_t> onSurfaceTowardsEnd(const _ScanLine<double>& line, std::size_t from) const {
        for (std::size_t i = from; i < line.points.size(); ++i)
            if (onSurface(_fitPoint(line.points[i])))
                return i;
        return std::nullopt;
    }

    void appendBoundaryCopy(const _ScanLine<double>& line, std::size_t i, _ScanLine<double>& side) const {
        _appendFitPoint(side, _newFitPointCopy(_fitPoint(line.points[i]), minLevel_, 0.0f));
    }

    const _GeoPlane<double>& firstPlane_;
    const _GeoPlane<double>& secondPlane_;
    double minGap_;
    double residualLimit_;
    int minLevel_;
};

double cosine(const MathVector& u, const MathVector& v) {
    return u.dot(v) / (u.length() * v.length());
}

// A line that stops short of the nominal point: its chord end nearer to the nominal point's side.
void appendLineEnd(const _ScanLine<double>& line, const _GeoPoint<double>& nominal, int minLevel,
                   _ScanLine<double>& result) {
    const std::size_t n = line.points.size();
    if (n < 2)
        return;
    std::optional<std::size_t> first;
    for (std::size_t i = 0; i + 1 < n && !first; ++i)
        if (_fitPoint(line.points[i]).level >= minLevel)
            first = i;
    if (!first)
        return;
    std::size_t last = n - 1;
    // Cannot pass below first, which is itself selected; with no later selected point, last equals
    // first and the zero-length check below drops the line.
    while (_fitPoint(line.points[last]).level < minLevel)
        --last;
    const _GeoPoint<double> a = line.points[*first]->getPoint();
    const _FeatScanPoint<double>& bPoint = _fitPoint(line.points[last]);
    const _GeoPoint<double> b = bPoint.getPoint();
    // A chord of coincident ends has no direction.
    if (!(_distance(a, b) >= kNormalisationTolerance))
        return;
    const _GeoLine<double> chord(_midPoint(a, b), b - a);
    const _GeoPoint<double> foot = _project(nominal, chord);
    // The foot lies outside segment ab exactly when both ends lie on one side of it: with a at 0,
    // b at 10 along the chord and the foot at 15, the product is (-15)(-5) = 75 > 0.
    if (!((a - foot).dot(b - foot) > 0.0))
        return;
    // The end with the wider angle between chord and nominal point faces it: a = (0, 0), b = (10,
    // 0), nominal (15, 5) gives cosines of about -0.71 at b and 0.95 at a, so atB is true.
    const bool atB = cosine(a - b, nominal - b) < cosine(b - a, nominal - a);
    // Only where the scan line itself ends: an end cut by the selection (a search region, the band
    // about an opening) lies on no rim, and a row of such ends is a straight line of its own.
    if (atB ? last + 1 != n : *first != 0)
        return;
    // Either end takes the level and residual of the last selected point.
    _appendFitPoint(result, _newFitPointAt(atB ? b : a, bPoint.level, bPoint.residual));
}

} // namespace

_ScanLine<double>* _extractBoundaryPoints(const _ScanSurface<double>& surface,
                                          const _GeoPoint<double>& nominal,
                                          const _GeoPlane<double>& firstPlane,
                                          const _GeoPlane<double>& secondPlane, double minGap,
                                          double residualLimit, int minLevel, bool addLineEnds) {
    auto result = _newEmptyScanLine();
    auto secondSides = _newEmptyScanLine();
    const BoundarySearch search(firstPlane, secondPlane, minGap, residualLimit, minLevel);
    _forEachScanLine(surface,
                     [&](const _ScanLine<double>& line) { search.scan(line, *result, *secondSides); });
    // The result takes over the second sides' points.
    result->points.insert(result->points.end(), secondSides->points.begin(), secondSides->points.end());
    // Cleared so that only the result line holds these point pointers once the second list is
    // dropped.
    secondSides->points.clear();
    if (addLineEnds)
        _forEachScanLine(
            surface, [&](const _ScanLine<double>& line) { appendLineEnd(line, nominal, minLevel, *result); });
    return result.release();
}

} // namespace ZELM
