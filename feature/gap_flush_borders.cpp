// Border lines of a gap and flush joint from the vertex points of one walk: a consensus line among lines
// through pairs of vertex points half the border apart, then least-squares refits of its points.
#include "feature/gap_flush_borders.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/geo_functions.h"
#include "core/math_median.h"
#include "errors/rv_exception.h"
#include "fit/fit_statistics.h"
#include "fit/line_fit.h"
#include "fit/moment_sums.h"

namespace ZELM {

namespace {

// Pairs tried for the consensus line: enough that some pair holds two border vertices when up to half of
// the lines are off, few enough that long scans stay linear in their lines.
constexpr std::size_t kCandidatePairs = 64;
constexpr int kMaxRefits = 10;
// A border's points lie within this many sigmas of their scatter about its line.
constexpr double kScatterReach = 3.0;
// The median distance from a line of normally scattered points, in sigmas, inverted.
constexpr double kMedianToSigma = 1.4826;
// The narrowed reach stands while it keeps this share of the border's points.
constexpr double kTightKeep = 0.75;
// A border holds at least this share of its walk's vertex points (lines cut short by the scan's ends, or
// broken by dropouts, give vertex points elsewhere).
constexpr double kLeastShare = 1.0 / 3.0;

double distanceFromLine(const MathVector& point, const MathVector& origin, const MathVector& direction) {
    const MathVector d = point - origin;
    return (d - direction * d.dot(direction)).length();
}

struct Consensus {
    std::size_t count = 0;
    double spread = std::numeric_limits<double>::infinity(); // sum of squared inlier distances
};

Consensus consensusOf(const std::vector<MathVector>& vertices, const MathVector& origin,
                      const MathVector& direction, double reach) {
    Consensus consensus;
    consensus.spread = 0.0;
    for (const MathVector& vertex : vertices) {
        const double distance = distanceFromLine(vertex, origin, direction);
        if (distance <= reach) {
            ++consensus.count;
            consensus.spread += distance * distance;
        }
    }
    return consensus;
}

bool betterThan(const Consensus& a, const Consensus& b) {
    return a.count != b.count ? a.count > b.count : a.spread < b.spread;
}

// The line through a pair of vertex points half the vertices apart that most vertex points lie near.
std::optional<_GeoLine<double>> consensusLine(const std::vector<MathVector>& vertices, double reach) {
    const std::size_t n = vertices.size();
    const std::size_t pairs = std::min(n, kCandidatePairs);
    std::optional<_GeoLine<double>> best;
    Consensus bestConsensus;
    bestConsensus.spread = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < pairs; ++k) {
        const std::size_t i = k * n / pairs;
        const std::size_t j = (i + n / 2) % n;
        const MathVector along = vertices[j] - vertices[i];
        const double length = along.length();
        if (!(length > reach))
            continue;
        const MathVector direction = along / length;
        const Consensus consensus = consensusOf(vertices, vertices[i], direction, reach);
        if (!best || betterThan(consensus, bestConsensus)) {
            best = _GeoLine<double>(_GeoPoint<double>(vertices[i]), direction);
            bestConsensus = consensus;
        }
    }
    return best;
}

std::vector<unsigned char> pointsNear(const std::vector<MathVector>& vertices, const _GeoLine<double>& line,
                                      double reach) {
    std::vector<unsigned char> near(vertices.size(), 0);
    const MathVector origin = line.getPoint().getCoordinates();
    for (std::size_t i = 0; i < vertices.size(); ++i)
        near[i] = distanceFromLine(vertices[i], origin, line.getDirection()) <= reach ? 1 : 0;
    return near;
}

std::optional<_GeoLine<double>> refit(const std::vector<MathVector>& vertices,
                                      const std::vector<unsigned char>& near) {
    _MomentSums sums;
    for (std::size_t i = 0; i < vertices.size(); ++i)
        if (near[i])
            sums.add(vertices[i].x, vertices[i].y, vertices[i].z);
    if (sums.n < 2)
        return std::nullopt;
    try {
        return _fitLineToMoments(sums, MathVector(0.0, 0.0, 0.0));
    } catch (const EFeatLineFitFailed&) {
        return std::nullopt;
    }
}

// The line refitted to the points within reach of the last one until they stay the same.
std::optional<_GeoLine<double>> settle(const std::vector<MathVector>& vertices, const _GeoLine<double>& start,
                                       double reach, std::vector<unsigned char>& near) {
    std::optional<_GeoLine<double>> line = start;
    near = pointsNear(vertices, *line, reach);
    for (int k = 0; k < kMaxRefits; ++k) {
        line = refit(vertices, near);
        if (!line)
            return std::nullopt;
        std::vector<unsigned char> next = pointsNear(vertices, *line, reach);
        if (next == near)
            break;
        near.swap(next);
    }
    return line;
}

// The signed offsets across the line of the points near it (the vertex points lie in the plane of the
// joint, so all offsets run along one direction).
std::vector<double> offsetsAcross(const std::vector<MathVector>& vertices, const _GeoLine<double>& line,
                                  const std::vector<unsigned char>& near, MathVector& across) {
    const MathVector origin = line.getPoint().getCoordinates();
    const MathVector& direction = line.getDirection();
    std::vector<MathVector> offsets;
    across = MathVector(0.0, 0.0, 0.0);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        if (!near[i])
            continue;
        const MathVector d = vertices[i] - origin;
        offsets.push_back(d - direction * d.dot(direction));
        if (offsets.back().length() > across.length())
            across = offsets.back();
    }
    std::vector<double> signedOffsets;
    if (!(across.length() > 0.0))
        return signedOffsets;
    across = across / across.length();
    for (const MathVector& offset : offsets)
        signedOffsets.push_back(offset.dot(across));
    return signedOffsets;
}

// The points' own scatter across the line, robustly: the sigma from the median deviation of their
// offsets from the median offset, and the line moved to that median offset.
double robustScatter(const std::vector<MathVector>& vertices, _GeoLine<double>& line,
                     const std::vector<unsigned char>& near) {
    MathVector across;
    std::vector<double> offsets = offsetsAcross(vertices, line, near, across);
    if (offsets.empty())
        return 0.0;
    const double middle = _median(offsets);
    for (double& offset : offsets)
        offset = std::abs(offset - middle);
    line.setPoint(_GeoPoint<double>(line.getPoint().getCoordinates() + across * middle));
    return kMedianToSigma * _median(offsets);
}

std::size_t countOf(const std::vector<unsigned char>& near) {
    return static_cast<std::size_t>(std::count(near.begin(), near.end(), 1));
}

_JointBorder borderOf(const std::vector<MathVector>& vertices, const _GeoLine<double>& line,
                      const std::vector<unsigned char>& near) {
    _JointBorder border;
    const MathVector origin = line.getPoint().getCoordinates();
    bool first = true;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        if (!near[i])
            continue;
        const _GeoPoint<double> onLine = _project(_GeoPoint<double>(vertices[i]), line);
        if (first)
            border.start = onLine;
        first = false;
        border.end = onLine;
        border.points.push_back(vertices[i]);
        border.residuals.push_back(distanceFromLine(vertices[i], origin, line.getDirection()));
        border.taken.push_back(i);
    }
    border.line = _GeoLine<double>(_midPoint(border.start, border.end), line.getDirection());
    return border;
}

} // namespace

std::optional<_JointBorder> _fitJointBorder(const std::vector<MathVector>& vertices, double reach,
                                            double leastReach) {
    const std::optional<_GeoLine<double>> consensus = consensusLine(vertices, reach);
    if (!consensus)
        return std::nullopt;
    std::vector<unsigned char> near;
    std::optional<_GeoLine<double>> line = settle(vertices, *consensus, reach, near);
    if (!line)
        return std::nullopt;
    // The vertex points that a search placed on a rounding, short of its wall, lie a few noise sigmas
    // inside the border: the reach narrows to the scatter of the border's own points, as long as that
    // keeps three quarters of them (leaving out more is the points' own scatter, not a few searches
    // that stopped short).
    _GeoLine<double> middle = *line;
    const double tight = std::max(kScatterReach * robustScatter(vertices, middle, near), leastReach);
    if (tight < reach) {
        std::vector<unsigned char> tightNear;
        const std::optional<_GeoLine<double>> tightLine = settle(vertices, middle, tight, tightNear);
        if (tightLine &&
            static_cast<double>(countOf(tightNear)) >= kTightKeep * static_cast<double>(countOf(near))) {
            line = tightLine;
            near.swap(tightNear);
        }
    }
    const std::size_t count = countOf(near);
    if (count < 2 || kLeastShare * static_cast<double>(vertices.size()) > static_cast<double>(count))
        return std::nullopt;
    return borderOf(vertices, *line, near);
}

double _borderDirectionError(const _JointBorder& border) {
    const double n = static_cast<double>(border.residuals.size());
    const double length = _distance(border.start, border.end);
    if (n < 3.0 || !(length > 0.0))
        return std::numeric_limits<double>::infinity();
    double sumOfSquares = 0.0;
    for (const double distance : border.residuals)
        sumOfSquares += distance * distance;
    // n points evenly spread over the length: the sum of their squared distances from their middle.
    const double spread = length * std::sqrt(n * (n + 1.0) / (12.0 * (n - 1.0)));
    return std::sqrt(sumOfSquares / n) / spread;
}

double _borderOffsetError(const _JointBorder& border) {
    const double n = static_cast<double>(border.residuals.size());
    if (n < 2.0)
        return std::numeric_limits<double>::infinity();
    double sumOfSquares = 0.0;
    for (const double distance : border.residuals)
        sumOfSquares += distance * distance;
    return std::sqrt(sumOfSquares / (n * (n - 1.0)));
}

void _borderStatistics(const _JointBorder& first, const _JointBorder& second, MathStat<double>& stat) {
    unsigned count = 0;
    double sum = 0.0;
    double sumOfSquares = 0.0;
    double largest = 0.0;
    double smallest = 0.0;
    for (const _JointBorder* border : {&first, &second}) {
        for (const double distance : border->residuals) {
            largest = count == 0 ? distance : std::max(largest, distance);
            smallest = count == 0 ? distance : std::min(smallest, distance);
            ++count;
            sum += distance;
            sumOfSquares += distance * distance;
        }
    }
    if (count < 2)
        return;
    const double mean = sum / count;
    _fillFitStat(stat, count, 0.0, largest, smallest, mean, _oneSigmaError(sumOfSquares, count, mean),
                 largest);
}

} // namespace ZELM
