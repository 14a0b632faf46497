// Minimum circumscribing and maximum inscribed circles: every circle through a triple of an evenly spread
// sub-sample is a candidate when the triple is balanced about the sub-sample's centroid.
#include "fit/min_max_circle_fit.h"

#include <cmath>
#include <optional>
#include <vector>

#include "errors/rv_exception.h"
#include "fit/circle_through_points.h"
#include "fit/fit_point_walk.h"
#include "fit/shape_fit_stats.h"

namespace ZELM {

namespace {

constexpr int kSelectedLevel = 100;
constexpr int kSetAsideLevel = 1;
// Squared-distance allowance for points exactly on a candidate circle (rounding).
constexpr double kOnCircleAllowance = 0.1;

// The sub-sample: the points at k - 1, 2k - 1, ... that are at or above minLevel.
std::vector<_GeoPoint<double>> collectSample(const _ScanLine<double>& line, int minLevel,
                                             unsigned sampleCount) {
    const std::size_t n = line.points.size();
    std::size_t k = sampleCount == 0 ? 1 : n / sampleCount;
    if (k == 0)
        k = 1;
    std::vector<_GeoPoint<double>> sample;
    sample.reserve(n / k);
    for (std::size_t i = k - 1; i < n; i += k) {
        const _FeatScanPoint<double>& point = _fitPoint(line.points[i]);
        if (point.level >= minLevel)
            sample.push_back(point.getPoint());
    }
    return sample;
}

double squaredDistance(const MathVector& a, const MathVector& b) {
    const MathVector d = a - b;
    return d.dot(d);
}

// Which candidates may win and which of two winners is better.
class Judge {
public:
    Judge(const std::vector<_GeoPoint<double>>& sample, bool circumscribing, double meanSquaredSpread)
        : sample_(sample), circumscribing_(circumscribing),
          bestRadius_(circumscribing ? std::sqrt(meanSquaredSpread * 1e10) : 0.0) {}

    void consider(const _GeoCircle<double>& candidate) {
        const double radius = candidate.getRadius();
        const bool better = circumscribing_ ? radius < bestRadius_ : radius > bestRadius_;
        if (better && admits(candidate)) {
            bestRadius_ = radius;
            best_ = candidate;
        }
    }

    const std::optional<_GeoCircle<double>>& best() const { return best_; }

private:
    // Circumscribing: no point outside; inscribed: no point inside (each within the allowance).
    bool admits(const _GeoCircle<double>& candidate) const {
        const MathVector& center = candidate.getCenter().getCoordinates();
        const double squaredRadius = candidate.getRadius() * candidate.getRadius();
        for (const _GeoPoint<double>& point : sample_) {
            const double squared = squaredDistance(point.getCoordinates(), center);
            if (circumscribing_ ? squared > squaredRadius + kOnCircleAllowance
                                : squared < squaredRadius - kOnCircleAllowance)
                return false;
        }
        return true;
    }

    const std::vector<_GeoPoint<double>>& sample_;
    bool circumscribing_;
    double bestRadius_;
    std::optional<_GeoCircle<double>> best_;
};

std::optional<_GeoCircle<double>> bestTripleCircle(const std::vector<_GeoPoint<double>>& sample,
                                                   bool circumscribing) {
    const std::size_t count = sample.size();
    MathVector centroid;
    for (const _GeoPoint<double>& point : sample)
        centroid = centroid + point.getCoordinates();
    centroid = centroid / static_cast<double>(count);
    double meanSquaredSpread = 0.0;
    for (const _GeoPoint<double>& point : sample)
        meanSquaredSpread += squaredDistance(point.getCoordinates(), centroid);
    meanSquaredSpread /= static_cast<double>(count);

    // Only triples spread around the centroid describe the whole outline.
    const double balanceLimit = 0.25 * meanSquaredSpread;
    Judge judge(sample, circumscribing, meanSquaredSpread);
    _GeoCircle<double> candidate;
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = i + 1; j < count; ++j) {
            const MathVector pairSum = sample[i].getCoordinates() + sample[j].getCoordinates();
            for (std::size_t l = j + 1; l < count; ++l) {
                const MathVector tripleCentroid = (pairSum + sample[l].getCoordinates()) / 3.0;
                if (squaredDistance(tripleCentroid, centroid) > balanceLimit)
                    continue;
                if (!_circleThroughPoints(sample[i], sample[j], sample[l], candidate))
                    continue;
                // The sub-sample's centroid must lie inside the candidate.
                const double radius = candidate.getRadius();
                if (radius * radius < squaredDistance(centroid, candidate.getCenter().getCoordinates()))
                    continue;
                judge.consider(candidate);
            }
        }
    }
    return judge.best();
}

} // namespace

void _fitCircleMinMax(const _ScanLine<double>& line, _GeoCircle<double>& circle, MathStat<double>& stat,
                      int minLevel, unsigned sampleCount, bool circumscribing) {
    if (line.points.size() < 3)
        throw EFeatCircleFitInsufficientData("Circle-fit requires at least three points.");
    const std::vector<_GeoPoint<double>> sample = collectSample(line, minLevel, sampleCount);
    std::optional<_GeoCircle<double>> winner;
    if (sample.size() >= 3)
        winner = bestTripleCircle(sample, circumscribing);
    if (!winner)
        throw EFeatCircleFitSingularData(circumscribing ? "min-circumscribing circle-fit failed"
                                                        : "max-inscribing circle-fit failed");
    circle = *winner;
    const double rejectionLimit = 1.5 * _circleFitStats(line, kSelectedLevel, circle, stat);
    _forEachFitPoint(line, [&](_FeatScanPoint<double>& point) {
        const double deviation = _circleDeviation(_coordinates(point), circle);
        point.residual = static_cast<float>(deviation);
        point.level = deviation > rejectionLimit ? kSetAsideLevel : kSelectedLevel;
    });
    _circleFitStats(line, kSelectedLevel, circle, stat);
}

} // namespace ZELM
