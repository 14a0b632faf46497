// Minimum circumscribing and maximum inscribed circles: every circle through a triple of an evenly spread
// sub-sample is a candidate when the triple is balanced about the sub-sample's centroid.
//
// The search judges most triples by quick, division-free arithmetic on coordinate differences, with
// margins far wider than the rounding of either computation: a triple is passed over only when its
// quick circle surely cannot win (too large or too small a radius, or a point surely on the wrong side).
// Every triple that might win still goes through the exact construction and the exact tests, so the
// winner is the circle the plain search over all triples gives.
#include "fit/min_max_circle_fit.h"

#include <cmath>
#include <limits>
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
// Relative margin of the quick tests; their rounding and that of the exact construction are below
// 1e-12 relative on any triple that is not close to collinear.
constexpr double kQuickMargin = 1e-6;
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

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

struct Vec {
    double x, y, z;
};

inline Vec minus(const Vec& a, const Vec& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline double dot(const Vec& a, const Vec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec cross(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Which candidates may win and which of two winners is better.
class Judge {
public:
    Judge(const std::vector<_GeoPoint<double>>& sample, bool circumscribing, double meanSquaredSpread)
        : sample_(sample), circumscribing_(circumscribing),
          bestRadius_(circumscribing ? std::sqrt(meanSquaredSpread * 1e10) : 0.0) {}

    // Exact tests of a constructed candidate.
    void consider(const _GeoCircle<double>& candidate) {
        const double radius = candidate.getRadius();
        const bool better = circumscribing_ ? radius < bestRadius_ : radius > bestRadius_;
        if (better && admits(candidate)) {
            bestRadius_ = radius;
            best_ = candidate;
            found_ = true;
        }
    }

    bool circumscribing() const { return circumscribing_; }
    double bestRadius() const { return bestRadius_; }
    bool found() const { return found_; }
    const _GeoCircle<double>& best() const { return best_; }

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
    _GeoCircle<double> best_;
    bool found_ = false;
};

// The quick tests of a triple, on plain coordinates.
class QuickTests {
public:
    QuickTests(const std::vector<_GeoPoint<double>>& sample, const MathVector& centroid, double balanceLimit)
        : centroid_(centroid), balanceLimit_(balanceLimit) {
        double largest = 0.0;
        points_.reserve(sample.size());
        offsets_.reserve(sample.size());
        for (const _GeoPoint<double>& point : sample) {
            const MathVector& p = point.getCoordinates();
            points_.push_back({p.x, p.y, p.z});
            offsets_.push_back({p.x - centroid.x, p.y - centroid.y, p.z - centroid.z});
            largest = std::fmax(largest, std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z))));
        }
        largest = std::fmax(largest, std::fmax(std::fabs(centroid.x),
                                               std::fmax(std::fabs(centroid.y), std::fabs(centroid.z))));
        // Rounding of coordinates of this size, many times over.
        absoluteError_ = 1e4 * kEpsilon * largest;
        const double limit9 = 9.0 * balanceLimit;
        const double balanceMargin =
            kQuickMargin * limit9 + 4.0 * absoluteError_ * (std::sqrt(limit9) + absoluteError_);
        balancedBelow_ = limit9 - balanceMargin;
        unbalancedAbove_ = limit9 + balanceMargin;
    }

    const Vec& point(std::size_t i) const { return points_[i]; }

    // -1 surely unbalanced, 1 surely balanced, 0 for the exact test to say.
    int balance(std::size_t i, std::size_t j, std::size_t l) const {
        const Vec& a = offsets_[i];
        const Vec& b = offsets_[j];
        const Vec& c = offsets_[l];
        const Vec sum{a.x + b.x + c.x, a.y + b.y + c.y, a.z + b.z + c.z};
        const double squared = dot(sum, sum);
        if (squared > unbalancedAbove_)
            return -1;
        if (squared < balancedBelow_)
            return 1;
        return 0;
    }

    // The balance test as the plain search states it.
    bool balancedExactly(const _GeoPoint<double>& a, const _GeoPoint<double>& b,
                         const _GeoPoint<double>& c) const {
        const MathVector tripleCentroid = (a.getCoordinates() + b.getCoordinates() + c.getCoordinates()) / 3.0;
        return !(squaredDistance(tripleCentroid, centroid_) > balanceLimit_);
    }

    double absoluteError() const { return absoluteError_; }

private:
    std::vector<Vec> points_;
    std::vector<Vec> offsets_; // from the centroid
    MathVector centroid_;
    double balanceLimit_;
    double absoluteError_ = 0.0;
    double balancedBelow_ = 0.0;
    double unbalancedAbove_ = 0.0;
};

class TripleSearch {
public:
    TripleSearch(const std::vector<_GeoPoint<double>>& sample, const MathVector& centroid, double balanceLimit,
                 Judge& judge)
        : sample_(sample), centroid_(centroid), quick_(sample, centroid, balanceLimit), judge_(judge) {}

    void run() {
        const std::size_t count = sample_.size();
        for (std::size_t i = 0; i < count; ++i)
            for (std::size_t j = i + 1; j < count; ++j)
                for (std::size_t l = j + 1; l < count; ++l)
                    visit(i, j, l);
    }

private:
    void visit(std::size_t i, std::size_t j, std::size_t l) {
        const int balance = quick_.balance(i, j, l);
        if (balance < 0)
            return;
        if (mayWin(i, j, l) && (balance > 0 || quick_.balancedExactly(sample_[i], sample_[j], sample_[l])))
            considerExactly(i, j, l);
    }

    // False only when the triple's circle surely cannot replace the best: its radius is not better, or a
    // point of the sub-sample lies surely on the wrong side of it.
    bool mayWin(std::size_t i, std::size_t j, std::size_t l) {
        const Vec& p = quick_.point(i);
        const Vec a = minus(quick_.point(j), p);
        const Vec b = minus(quick_.point(l), p);
        const Vec c = minus(quick_.point(l), quick_.point(j));
        const Vec normal = cross(a, b);
        const double aa = dot(a, a), bb = dot(b, b), cc = dot(c, c);
        const double nn = dot(normal, normal);
        // Squared circumradius = aa bb cc / (4 nn), compared without dividing.
        const double product = aa * bb * cc;
        const double slack = judge_.bestRadius() * kQuickMargin + quick_.absoluteError();
        if (judge_.circumscribing()) {
            const double bound = judge_.bestRadius() + slack;
            if (product * (1.0 - kQuickMargin) >= 4.0 * nn * bound * bound)
                return false;
        } else {
            const double bound = judge_.bestRadius() - slack;
            if (bound > 0.0 && product * (1.0 + kQuickMargin) <= 4.0 * nn * bound * bound)
                return false;
        }
        if (!(nn > 0.0))
            return true;
        // Circumcentre relative to p: ((aa b - bb a) x n) / (2 nn); one division per triple.
        const double scale = 0.5 / nn;
        const Vec w{aa * b.x - bb * a.x, aa * b.y - bb * a.y, aa * b.z - bb * a.z};
        const Vec m = cross(w, normal);
        const Vec centre{p.x + m.x * scale, p.y + m.y * scale, p.z + m.z * scale};
        const double squaredRadius = 0.5 * product * scale;
        return !surelyViolated(centre, squaredRadius);
    }

    bool violates(std::size_t k, const Vec& centre, double outside, double inside) const {
        const Vec d = minus(quick_.point(k), centre);
        const double squared = dot(d, d);
        return judge_.circumscribing() ? squared > outside : squared < inside;
    }

    // Stops at the first point surely on the wrong side; the point that stopped the last test is tried
    // first, as the few extreme points of a rim stop most candidates.
    bool surelyViolated(const Vec& centre, double squaredRadius) {
        const double margin = kQuickMargin * squaredRadius +
                              quick_.absoluteError() * (std::sqrt(std::fabs(squaredRadius)) + 1.0);
        const double outside = squaredRadius + kOnCircleAllowance + margin;
        const double inside = squaredRadius - kOnCircleAllowance - margin;
        if (violates(lastViolator_, centre, outside, inside))
            return true;
        const std::size_t count = sample_.size();
        for (std::size_t k = 0; k < count; ++k) {
            if (violates(k, centre, outside, inside)) {
                lastViolator_ = k;
                return true;
            }
        }
        return false;
    }

    void considerExactly(std::size_t i, std::size_t j, std::size_t l) {
        if (!_circleThroughPoints(sample_[i], sample_[j], sample_[l], candidate_))
            return;
        // The sub-sample's centroid must lie inside the candidate.
        const double radius = candidate_.getRadius();
        if (radius * radius < squaredDistance(centroid_, candidate_.getCenter().getCoordinates()))
            return;
        judge_.consider(candidate_);
    }

    const std::vector<_GeoPoint<double>>& sample_;
    const MathVector centroid_;
    QuickTests quick_;
    Judge& judge_;
    _GeoCircle<double> candidate_;
    std::size_t lastViolator_ = 0;
};

// The winning circle, if any; false when no candidate qualified.
bool bestTripleCircle(const std::vector<_GeoPoint<double>>& sample, bool circumscribing,
                      _GeoCircle<double>& winner) {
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
    TripleSearch(sample, centroid, balanceLimit, judge).run();
    if (!judge.found())
        return false;
    winner = judge.best();
    return true;
}

} // namespace

void _fitCircleMinMax(const _ScanLine<double>& line, _GeoCircle<double>& circle, MathStat<double>& stat,
                      int minLevel, unsigned sampleCount, bool circumscribing) {
    if (line.points.size() < 3)
        throw EFeatCircleFitInsufficientData("Circle-fit requires at least three points.");
    const std::vector<_GeoPoint<double>> sample = collectSample(line, minLevel, sampleCount);
    _GeoCircle<double> winner;
    if (sample.size() < 3 || !bestTripleCircle(sample, circumscribing, winner))
        throw EFeatCircleFitSingularData(circumscribing ? "min-circumscribing circle-fit failed"
                                                        : "max-inscribing circle-fit failed");
    circle = winner;
    const double rejectionLimit = 1.5 * _circleFitStats(line, kSelectedLevel, circle, stat);
    _forEachFitPoint(line, [&](_FeatScanPoint<double>& point) {
        const double deviation = _circleDeviation(_coordinates(point), circle);
        point.residual = static_cast<float>(deviation);
        point.level = deviation > rejectionLimit ? kSetAsideLevel : kSelectedLevel;
    });
    _circleFitStats(line, kSelectedLevel, circle, stat);
}

} // namespace ZELM
