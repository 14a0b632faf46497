// Round slot all-edges fit: the five-parameter obround outline by downhill simplex, least squares first,
// then least absolute errors with the points moved into the first solution's frame.
#include "feature/round_slot_simplex_fit.h"

#include <algorithm>
#include <cmath>

#include "core/geo_direction.h"
#include "core/geo_functions.h"
#include "errors/rv_exception.h"
#include "fit/fit_point_walk.h"
#include "platform/zelmgeom/downhill_simplex.h"

namespace ZELM {

namespace {

constexpr double kOffsetRange = 300.0; // centre offset, straight length and radius about the estimates
constexpr double kTurnRange = 0.25;    // radians

// Running sums of one zone of the outline.
struct ZoneSums {
    unsigned count = 0;
    double sumD = 0.0;
    double largest = 0.0;
    double smallest = 1e100;
    double sumE = 0.0;
    double sumE2 = 0.0;

    void add(double value, double e) {
        ++count;
        sumD += value;
        largest = std::max(largest, value);
        smallest = std::min(smallest, value);
        sumE += e;
        sumE2 += e * e;
    }

    double meanE() const { return sumE / count; }
    // Rounding can take the radicand just below 0.
    double sigmaE() const { return std::sqrt(std::max(0.0, sumE2 / count - meanE() * meanE())); }
};

// The extraction gives isolated boundary points (the gaps outliers open in the sheet) a lower level.
// The longest chord and the outline fit took them too: a stray point 2 mm beyond a narrow slot's tip,
// where few lines cross the arcs, set the chord and stretched the slot to it. They are set aside
// where at least three points of the kept level remain.
constexpr int kKeptLevel = 100;

std::vector<const _ScanPoint<double>*> keptPoints(const _ScanLine<double>& line) {
    std::vector<const _ScanPoint<double>*> kept;
    kept.reserve(line.points.size());
    for (const _ScanPoint<double>* point : line.points)
        if (_fitPoint(const_cast<_ScanPoint<double>*>(point)).level >= kKeptLevel)
            kept.push_back(point);
    if (kept.size() < 3)
        kept.assign(line.points.begin(), line.points.end());
    return kept;
}

} // namespace

double _buildInitialSimplex(double* x, double** simplex, double* values, unsigned n,
                            const SimplexStartRange* ranges,
                            const CBFunctor1wRet<double*, double>& objective) {
    double smallest = 0.0;
    for (unsigned i = 0; i <= n; ++i) {
        for (unsigned j = 0; j < n; ++j) {
            x[j] = i == j + 1 ? ranges[j].high : ranges[j].low;
            simplex[i][j] = x[j];
        }
        values[i] = objective(x);
        if (i == 0 || values[i] < smallest)
            smallest = values[i];
    }
    return smallest;
}

void _RoundSlotSimplexFit::setFitPoints(const _ScanLine<double>& points) {
    points_.clear();
    points_.reserve(points.points.size());
    for (const _ScanPoint<double>* point : keptPoints(points))
        points_.push_back(point->getPoint().getCoordinates());
}

double _RoundSlotSimplexFit::_roundSlotObjective(double* p) {
    const MathMatrix motion = _planarTransform(p);
    const MathVector a = motion.getTranslation();
    const MathVector u(motion[0][0], motion[1][0], motion[2][0]);
    const double h = p[3] / 2.0;
    const double r = p[4];
    ZoneSums ends;
    ZoneSums straight;
    double value = 0.0;
    for (const MathVector& q : points_) {
        const MathVector v = q - a;
        const double along = v.dot(u);
        double e;
        if (std::abs(along) > h) {
            const double d = (v - (along > 0.0 ? h : -h) * u).length();
            e = std::abs(d - r);
            ends.add(d, e);
        } else {
            e = std::abs((v - along * u).length() - r);
            straight.add(e, e);
        }
        value += fitMode_ == 1 ? e : e * e;
    }
    if (ends.count > 0) {
        const double meanD = ends.sumD / ends.count;
        capStatistics_ =
            MathStat<double>(ends.count, meanD, ends.largest, ends.smallest, ends.meanE(), ends.sigmaE(),
                             std::max(ends.largest - meanD, meanD - ends.smallest));
    }
    if (straight.count > 0) {
        edgeStatistics_ = MathStat<double>(straight.count, 0.0, straight.largest, straight.smallest,
                                           straight.meanE(), straight.sigmaE(), straight.largest);
    }
    return value;
}

void _RoundSlotSimplexFit::start(const _ScanLine<double>& fitPoints, _GeoLine<double>& axis) {
    if (fitPoints.points.size() < 3)
        throw EFeatSlotEdgeLineNotFound("Too few edge points for extracting line segments");
    const std::vector<const _ScanPoint<double>*> points = keptPoints(fitPoints);
    std::size_t first = 0;
    std::size_t second = 1;
    double longest = -1.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const MathVector pi = points[i]->getPoint().getCoordinates();
        for (std::size_t j = i + 1; j < points.size(); ++j) {
            const double d = (pi - points[j]->getPoint().getCoordinates()).length();
            if (d > longest) {
                longest = d;
                first = i;
                second = j;
            }
        }
    }
    const _GeoPoint<double> a = points[first]->getPoint();
    const _GeoPoint<double> b = points[second]->getPoint();
    axis = _GeoLine<double>(_midPoint(a, b), a - b);
    double radius = 0.0;
    for (const _ScanPoint<double>* point : points)
        radius = std::max(radius, _distance(point->getPoint(), _project(point->getPoint(), axis)));
    radiusEstimate_ = radius;
    lengthEstimate_ = std::max(0.0, longest - 2.0 * radius);
}

MathMatrix _RoundSlotSimplexFit::pass(int mode, const _ScanLine<double>& fitPoints, double* best) {
    fitMode_ = mode;
    setFitPoints(fitPoints);
    const SimplexStartRange ranges[kParameters] = {
        {-kOffsetRange, kOffsetRange},
        {-kOffsetRange, kOffsetRange},
        {-kTurnRange, kTurnRange},
        {lengthEstimate_ - kOffsetRange, lengthEstimate_ + kOffsetRange},
        {radiusEstimate_ - kOffsetRange, radiusEstimate_ + kOffsetRange}};
    double rows[kParameters + 1][kParameters];
    double* simplex[kParameters + 1];
    for (int i = 0; i <= kParameters; ++i)
        simplex[i] = rows[i];
    double values[kParameters + 1];
    double scratch[kParameters];
    const CBFunctor1wRet<double*, double> objective(*this, &_RoundSlotSimplexFit::_roundSlotObjective);

    const double startBest = _buildInitialSimplex(scratch, simplex, values, kParameters, ranges, objective);
    const double found = _downHillSimplexSearch(simplex, values, kParameters, kFtol, objective,
                                                &evaluations_[mode], kMaxEvaluations);
    if (startBest < found)
        throw EGeoTransformNotSolved();
    std::copy(simplex[0], simplex[0] + kParameters, best);
    return _planarTransform(best);
}

_RoundSlotSimplexFit::Solution _RoundSlotSimplexFit::fit(_ScanLine<double>& fitPoints,
                                                         const MathMatrix& toFrame, _GeoPoint<double>& C,
                                                         _GeoLine<double>& axis) {
    double first[kParameters];
    const MathMatrix M1 = pass(0, fitPoints, first);
    lengthEstimate_ = std::abs(first[3]);
    radiusEstimate_ = std::abs(first[4]);

    // The first solution becomes the frame's x axis about the origin.
    const MathMatrix intoFirst = M1.inverse();
    for (_ScanPoint<double>* point : fitPoints.points)
        point->position().transform(intoFirst);

    double second[kParameters];
    const MathMatrix M2 = pass(1, fitPoints, second);
    Solution solution;
    solution.radius = std::abs(second[4]);
    solution.width = 2.0 * solution.radius;
    solution.overallLength = std::abs(second[3]) + 2.0 * solution.radius;

    // The statistics of the solution itself, not of the last trial vertex.
    capStatistics_ = MathStat<double>();
    edgeStatistics_ = MathStat<double>();
    _roundSlotObjective(second);

    // F first, then the second motion, then the first, then back to scan coordinates.
    const MathMatrix T = toFrame.inverse() * M1 * M2 * toFrame;
    if (T.isSingular())
        throw EMathSingularMatrix();
    C.transform(T);
    _GeoPoint<double> axisPoint = axis.getPoint();
    axisPoint.transform(T);
    axis = _GeoLine<double>(axisPoint, _transformDirection(T, axis.getDirection()));
    return solution;
}

} // namespace ZELM
