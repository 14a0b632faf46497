#include "feature/square_slot_side_pairs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/geo_functions.h"
#include "errors/rv_exception.h"
#include "fit/line_fit.h"
#include "fit/line_segments.h"
#include "fit/moment_sums.h"

namespace ZELM {

namespace {

constexpr int kMaxSideRefits = 10;
constexpr double kSideBandOfThreshold = 0.5;

// The shared least-squares line through the points near a side. Points that all coincide give no
// direction: no side there.
_GeoLine<double> sideLine(const std::vector<_GeoPoint<double>>& points) {
    _MomentSums sums;
    for (const _GeoPoint<double>& p : points) {
        const MathVector c = p.getCoordinates();
        sums.add(c.x, c.y, c.z);
    }
    try {
        return _fitLineToMoments(sums, MathVector());
    } catch (const EFeatLineFitFailed&) {
        throw EFeatFeatureNotFound(kSquareSlotNoSegments);
    }
}

} // namespace

// The statistics the segment search would give the pair: the points' distances from the nearer side,
// those within the search's band.
MathStat<double> _sidePairStatistics(const std::vector<_GeoPoint<double>>& points,
                                     const MathVector& planeNormal, double lineThreshold,
                                     const SidePair& pair) {
    const double band = kSegmentBandOfThreshold * lineThreshold;
    const MathVector across = pair.midLine.getDirection().cross(planeNormal).normalize();
    double sum = 0.0, sumOfSquares = 0.0, sumOfMagnitudes = 0.0;
    double low = INFINITY, high = -INFINITY, largest = 0.0;
    std::uint32_t n = 0;
    for (const _GeoPoint<double>& p : points) {
        const double offset = std::abs((p - pair.midLine.getPoint()).dot(across));
        const double r = offset - pair.separation / 2.0;
        if (std::abs(r) > band)
            continue;
        ++n;
        sum += r;
        sumOfSquares += r * r;
        sumOfMagnitudes += std::abs(r);
        low = std::min(low, r);
        high = std::max(high, r);
        largest = std::max(largest, std::abs(r));
    }
    if (n == 0)
        return MathStat<double>();
    const double mean = sum / n;
    const double sigma = std::sqrt(std::max(0.0, sumOfSquares / n - mean * mean));
    return MathStat<double>(n, mean, high, low, sumOfMagnitudes / n, sigma, largest);
}

// The segment search takes windows of three boundary points in their order; where the scan lines cross
// the ends at a few degrees (a slot 70 to 85 degrees to the lines), it can find no pair even with a
// hundred lines across the long sides. The long sides then come from the points' own spread: their
// principal axis through their mean, and half the width the median distance from it of the points along
// the middle half of the length (the long sides' points).
bool _sidePairFromSpread(const std::vector<_GeoPoint<double>>& points, const MathVector& planeNormal,
                         double lineThreshold, SidePair& pair) {
    if (points.size() < 6)
        return false;
    MathVector mean(0.0, 0.0, 0.0);
    for (const _GeoPoint<double>& p : points)
        mean = mean + p.getCoordinates();
    mean = (1.0 / static_cast<double>(points.size())) * mean;
    const MathVector& n = planeNormal;
    MathVector e1 = n.cross(std::abs(n.x) < 0.9 ? MathVector(1.0, 0.0, 0.0) : MathVector(0.0, 1.0, 0.0));
    e1.normalize();
    const MathVector e2 = n.cross(e1);
    double sxx = 0.0, sxy = 0.0, syy = 0.0;
    for (const _GeoPoint<double>& p : points) {
        const MathVector d = p.getCoordinates() - mean;
        const double x = d.dot(e1), y = d.dot(e2);
        sxx += x * x;
        sxy += x * y;
        syy += y * y;
    }
    const double angle = 0.5 * std::atan2(2.0 * sxy, sxx - syy);
    const MathVector u = std::cos(angle) * e1 + std::sin(angle) * e2;
    const MathVector v = n.cross(u);
    double reach = 0.0;
    for (const _GeoPoint<double>& p : points)
        reach = std::max(reach, std::abs((p.getCoordinates() - mean).dot(u)));
    std::vector<double> across;
    for (const _GeoPoint<double>& p : points) {
        const MathVector d = p.getCoordinates() - mean;
        if (std::abs(d.dot(u)) < reach / 2.0)
            across.push_back(std::abs(d.dot(v)));
    }
    if (across.size() < 4)
        return false;
    std::nth_element(across.begin(), across.begin() + across.size() / 2, across.end());
    const double half = across[across.size() / 2];
    if (!(half > kSegmentBandOfThreshold * lineThreshold))
        return false;
    pair.midLine = _GeoLine<double>(_GeoPoint<double>(mean), u);
    pair.separation = 2.0 * half;
    pair.sidePlane = _GeoPlane<double>(pair.midLine.getPoint(), v);
    return true;
}

void _findSidePair(_ScanLine<double>& fitPoints, const MathVector& planeNormal, double lineThreshold,
                   SidePair& pair) {
    _GeoPoint<double> E1[2];
    _GeoPoint<double> E2[2];
    if (_extractLineSegments(fitPoints, 2, pair.midLine, pair.statistics, E1, E2, lineThreshold, true) != 0)
        throw EFeatFeatureNotFound(kSquareSlotNoSegments);
    double sum = 0.0;
    for (const _GeoPoint<double>* ends : {E1, E2})
        for (int k = 0; k < 2; ++k)
            sum += _distance(ends[k], _project(ends[k], pair.midLine));
    pair.separation = sum / 2.0;
    // Two pieces of one side (the search can leave them once it has taken the corners with the first
    // pair) make a "pair" a few micrometres wide, and with it a slot 3 mm off: sides within the search's
    // own band of each other are one line, not a pair.
    if (!(pair.separation > kSegmentBandOfThreshold * lineThreshold))
        throw EFeatFeatureNotFound(kSquareSlotNoSegments);
    pair.sidePlane =
        _GeoPlane<double>(pair.midLine.getPoint(), pair.midLine.getDirection().cross(planeNormal));
}

// The segment search counts the points within three thresholds of a side, among them the ends of the
// sides next to it at both corners, which turn it by about a tenth of a degree. Each side is refitted to
// the points within half a threshold of it until they stop changing; the mid-line runs midway along the
// mean direction. A side with fewer than three points of its own is refused.
void _refitSidePair(const std::vector<_GeoPoint<double>>& points, const MathVector& planeNormal,
                    double lineThreshold, SidePair& pair) {
    const double band = kSideBandOfThreshold * lineThreshold;
    const MathVector across = pair.midLine.getDirection().cross(planeNormal).normalize();
    _GeoLine<double> sides[2] = {_GeoLine<double>(pair.midLine.getPoint() + (pair.separation / 2.0) * across,
                                                  pair.midLine.getDirection()),
                                 _GeoLine<double>(pair.midLine.getPoint() - (pair.separation / 2.0) * across,
                                                  pair.midLine.getDirection())};
    std::size_t counts[2] = {0, 0};
    for (int pass = 0; pass < kMaxSideRefits; ++pass) {
        bool changed = false;
        for (int k = 0; k < 2; ++k) {
            std::vector<_GeoPoint<double>> near;
            for (const _GeoPoint<double>& p : points)
                if (_distance(p, _project(p, sides[k])) <= band)
                    near.push_back(p);
            // A pair whose side has no points of its own is no pair of sides: its separation and
            // mid-line would be the segment search's guess (seen 200 um off on a tilted view).
            if (near.size() < 3)
                throw EFeatFeatureNotFound(kSquareSlotNoSegments);
            changed = changed || near.size() != counts[k];
            counts[k] = near.size();
            sides[k] = sideLine(near);
        }
        if (!changed)
            break;
    }
    MathVector d0 = sides[0].getDirection();
    MathVector d1 = sides[1].getDirection();
    if (d0.dot(d1) < 0.0)
        d1 = -d1;
    if (d0.dot(pair.midLine.getDirection()) < 0.0) {
        d0 = -d0;
        d1 = -d1;
    }
    pair.midLine = _GeoLine<double>(_midPoint(sides[0].getPoint(), sides[1].getPoint()), (d0 + d1) / 2.0);
    // The separation too is the refitted sides': the segment ends it was first taken from may lie on a
    // neighbouring side's corner points.
    pair.separation = (_distance(sides[0].getPoint(), _project(sides[0].getPoint(), sides[1])) +
                       _distance(sides[1].getPoint(), _project(sides[1].getPoint(), sides[0]))) /
                      2.0;
    pair.sidePlane =
        _GeoPlane<double>(pair.midLine.getPoint(), pair.midLine.getDirection().cross(planeNormal));
}

} // namespace ZELM
