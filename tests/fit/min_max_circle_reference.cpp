/*
 * Runs the min/max circle fit by brute force. It keeps every k-th point of the line at or above
 * minLevel, then builds a circle through each triple near the sample's centroid. From those
 * circles it keeps the smallest one that holds every sample point, or the largest one with no
 * sample point inside. Each fit point is then labelled 100 or 1 by its distance from that circle,
 * and stat is filled again.
 */
#include "tests/fit/min_max_circle_reference.h"

#include <cmath>
#include <vector>

#include "errors/rv_exception.h"
#include "fit/circle_through_points.h"
#include "fit/fit_point_walk.h"
#include "fit/shape_fit_stats.h"

namespace ZELM::testing {

namespace {

// Squared distance, so no square root is needed.
double squaredDistance(const MathVector& a, const MathVector& b) {
    const MathVector d = a - b;
    return d.dot(d);
}

// The 0.1 slack is in squared units. For a radius of 6000 it allows about 0.1 / 12000, roughly
// 8e-6 of distance.
bool admits(const std::vector<_GeoPoint<double>>& sample, const _GeoCircle<double>& candidate,
            bool circumscribing) {
    const MathVector& center = candidate.getCenter().getCoordinates();
    const double squaredRadius = candidate.getRadius() * candidate.getRadius();
    for (const _GeoPoint<double>& point : sample) {
        const double squared = squaredDistance(point.getCoordinates(), center);
        if (circumscribing ? squared > squaredRadius + 0.1 : squared < squaredRadius - 0.1)
            return false;
    }
    return true;
}

} // namespace

void referenceFitCircleMinMax(const _ScanLine<double>& line, _GeoCircle<double>& circle,
                              MathStat<double>& stat, int minLevel, unsigned sampleCount, bool circumscribing) {
    const std::size_t n = line.points.size();
    if (n < 3)
        throw EFeatCircleFitInsufficientData("Circle-fit requires at least three points.");
    // sampleCount 0 takes every point. With n = 24 and sampleCount 12, k = 2 and the indices are
    // 1, 3, ..., 23. With n = 50 and sampleCount 100, k would be 0, so it becomes 1.
    std::size_t k = sampleCount == 0 ? 1 : n / sampleCount;
    if (k == 0)
        k = 1;
    std::vector<_GeoPoint<double>> sample;
    for (std::size_t i = k - 1; i < n; i += k) {
        const _FeatScanPoint<double>& point = _fitPoint(line.points[i]);
        if (point.level >= minLevel)
            sample.push_back(point.getPoint());
    }
    const std::size_t count = sample.size();
    bool found = false;
    _GeoCircle<double> best;
    // With fewer than three sampled points, found stays false and the call throws.
    if (count >= 3) {
        MathVector centroid;
        for (const _GeoPoint<double>& point : sample)
            centroid = centroid + point.getCoordinates();
        centroid = centroid / static_cast<double>(count);
        double spread = 0.0;
        for (const _GeoPoint<double>& point : sample)
            spread += squaredDistance(point.getCoordinates(), centroid);
        spread /= static_cast<double>(count);
        // spread is the mean squared distance to the centroid. The circumscribing bound starts at
        // 1e5 times its root, so almost any circle can beat it. The inscribing bound starts at 0.
        double bestRadius = circumscribing ? std::sqrt(spread * 1e10) : 0.0;
        _GeoCircle<double> candidate;
        for (std::size_t i = 0; i < count; ++i)
            for (std::size_t j = i + 1; j < count; ++j)
                for (std::size_t l = j + 1; l < count; ++l) {
                    const MathVector tripleCentroid =
                        (sample[i].getCoordinates() + sample[j].getCoordinates() + sample[l].getCoordinates()) /
                        3.0;
                    // Skips triples whose centroid lies more than half the RMS spread from the
                    // sample centroid.
                    if (squaredDistance(tripleCentroid, centroid) > 0.25 * spread)
                        continue;
                    if (!_circleThroughPoints(sample[i], sample[j], sample[l], candidate))
                        continue;
                    const double radius = candidate.getRadius();
                    // Skips circles that leave the sample centroid outside.
                    if (radius * radius < squaredDistance(centroid, candidate.getCenter().getCoordinates()))
                        continue;
                    // Strict comparison keeps the first triple in i < j < l order on a tie. The
                    // full admits scan runs only for a radius that would improve on the best.
                    const bool better = circumscribing ? radius < bestRadius : radius > bestRadius;
                    if (better && admits(sample, candidate, circumscribing)) {
                        bestRadius = radius;
                        best = candidate;
                        found = true;
                    }
                }
    }
    if (!found)
        throw EFeatCircleFitSingularData(circumscribing ? "min-circumscribing circle-fit failed"
                                                        : "max-inscribing circle-fit failed");
    circle = best;
    // The limit is 1.5 times what _circleFitStats returns for the chosen circle.
    const double limit = 1.5 * _circleFitStats(line, 100, circle, stat);
    _forEachFitPoint(line, [&](_FeatScanPoint<double>& point) {
        const double deviation = _circleDeviation(_coordinates(point), circle);
        point.residual = static_cast<float>(deviation);
        point.level = deviation > limit ? 1 : 100;
    });
    // Recomputes stat after relabelling, so it reflects the new levels. In the rim-and-ring test
    // that leaves the 30 points of the winning ring.
    _circleFitStats(line, 100, circle, stat);
}

} // namespace ZELM::testing
