// Slot end arcs: the axial extent of the leftover points gives the straight length; each end's circle of
// the known radius slides along the axis until the points' radial steps balance.
#include "feature/slot_end_arcs.h"

#include <algorithm>
#include <cmath>

#include "core/geo_cylinder_open.h"
#include "core/geo_cylinder_open_vol.h"
#include "core/geo_direction.h"
#include "core/geo_functions.h"
#include "core/geo_plane.h"
#include "core/geo_plane_box_vol.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_walk.h"
#include "fit/point_labelling.h"

namespace ZELM {

namespace {

constexpr int kMaxCentreSteps = 50;
constexpr double kCentreStepTolerance = 0.0005; // of the radius
constexpr int kArcLevel = 100;

// The mean x step that carries the points onto the circle; nothing when no point can tell.
std::optional<double> meanRadialStep(const _ScanLine<double>& line, double radius, int minLevel,
                                     const _GeoPoint<double>& centre) {
    double sum = 0.0;
    unsigned count = 0;
    for (_ScanPoint<double>* point : line.points) {
        if (_fitPoint(point).level < minLevel)
            continue;
        const MathVector offset = point->getPoint() - centre;
        const double d = offset.length();
        if (d == 0.0)
            continue;
        sum += (radius / d - 1.0) * offset.x;
        ++count;
    }
    if (count == 0)
        return std::nullopt;
    return sum / count;
}

// Running sums of the statistics, started from what they already hold.
struct ArcErrorSums {
    explicit ArcErrorSums(const MathStat<double>& s)
        : n(s.getSampleSize()), sum(n * s.getAverageError()),
          sumSquares(n == 0 ? 0.0
                            : (n - 1.0) * s.getOneSigmaError() * s.getOneSigmaError() +
                                  n * s.getAverageError() * s.getAverageError()),
          largest(s.getMaxValue()), smallest(s.getMinValue()) {}

    void add(double d, double e) {
        largest = n == 0 ? d : std::max(largest, d);
        smallest = n == 0 ? d : std::min(smallest, d);
        ++n;
        sum += e;
        sumSquares += e * e;
    }

    MathStat<double> statistics(double radius) const {
        const double mean = sum / n;
        const double sigma = std::sqrt(std::max(0.0, (sumSquares - n * mean * mean) / (n - 1.0)));
        const double maxError = std::max(std::abs(largest - radius), std::abs(smallest - radius));
        return MathStat<double>(n, radius, largest, smallest, mean, sigma, maxError);
    }

    std::uint32_t n;
    double sum;
    double sumSquares;
    double largest;
    double smallest;
};

// The extent of the points within R0 of the axis on each side of the cross plane: each new farthest
// point must also lie no farther off the axis than the one before.
double straightLength(const _ScanLine<double>& line, const _GeoPlane<double>& crossPlane, double R0) {
    double limPos = R0;
    double limNeg = R0;
    double maxPos = 0.0;
    double maxNeg = 0.0;
    for (const _ScanPoint<double>* point : line.points) {
        const _GeoPoint<double> p = point->getPoint();
        const double offAxis = std::abs(p.y());
        if (!(offAxis < R0))
            continue;
        const double d = _distance(p, _project(p, crossPlane));
        double& lim = p.x() > 0.0 ? limPos : limNeg;
        double& extent = p.x() > 0.0 ? maxPos : maxNeg;
        if (offAxis <= lim && d > extent) {
            extent = d;
            lim = offAxis;
        }
    }
    const double s = maxPos + maxNeg - 2.0 * R0;
    return s > 0.0 ? s : 0.0;
}

// Keeps at level 100 the points near one end's tip: within 0.9 R0 of the axis and within 0.95 R0 of
// the plane through the arc's middle.
void selectArc(const _ScanLine<double>& line, double R0, double side, double s) {
    const _GeoCylinderOpenVol<double> nearAxis(
        _GeoCylinderOpen<double>(_GeoLine<double>(_GeoPoint<double>(), MathVector(1.0, 0.0, 0.0)), 0.9 * R0));
    _labelRangeInVolume(line, nearAxis, false, 1, kArcLevel, 1, false);
    const _GeoPlaneBoxVol<double> nearEnd(
        _GeoPlane<double>(_GeoPoint<double>(side * (s + R0) / 2.0, 0.0, 0.0), MathVector(1.0, 0.0, 0.0)),
        0.95 * R0);
    _labelRangeInVolume(line, nearEnd, false, kArcLevel, kArcLevel, 1, false);
}

} // namespace

namespace {

// The circle slides until the mean radial step vanishes, so one stray point (an outlier along a tilted
// view axis lands hundreds of micrometres inside the opening) moves it by its own offset over the
// count. The first slide finds the arc; points farther than the band from it are set aside and the
// circle slides again from there, and only that slide counts in the statistics.
bool fitArcWithoutStrays(const _ScanLine<double>& line, double R0, const _GeoPoint<double>& start,
                         double band, _GeoPoint<double>& centre, MathStat<double>& statistics) {
    MathStat<double> scratch;
    _GeoPoint<double> first;
    if (_fitSlotEndCircle(line, R0, kArcLevel, start, first, scratch) != 0)
        return false;
    for (_ScanPoint<double>* point : line.points) {
        _FeatScanPoint<double>& arcPoint = _fitPoint(point);
        if (arcPoint.level >= kArcLevel && std::abs(_distance(point->getPoint(), first) - R0) > band)
            arcPoint.level = 1;
    }
    // With every point a stray the first slide stands; the caller's check of the arcs tells.
    if (_fitSlotEndCircle(line, R0, kArcLevel, first, centre, statistics) != 0)
        centre = first;
    return true;
}

} // namespace

int _fitSlotEndCircle(const _ScanLine<double>& line, double radius, int minLevel,
                      const _GeoPoint<double>& start, _GeoPoint<double>& centre,
                      MathStat<double>& statistics) {
    if (line.points.size() < 2)
        return -1;
    _GeoPoint<double> c = start;
    for (int step = 0; step < kMaxCentreSteps; ++step) {
        const std::optional<double> m = meanRadialStep(line, radius, minLevel, c);
        if (!m)
            return -1;
        c[0] -= *m;
        if (std::abs(*m) <= kCentreStepTolerance * radius)
            break;
    }
    centre = c;

    const FeatLocalHoleFitThreshold threshold;
    ArcErrorSums sums(statistics);
    for (_ScanPoint<double>* point : line.points) {
        if (_fitPoint(point).level < minLevel)
            continue;
        const double d = _distance(point->getPoint(), centre);
        const double e = std::abs(d - radius);
        if (e <= threshold.getValue())
            sums.add(d, e);
    }
    if (sums.n > 1)
        statistics = sums.statistics(radius);
    return 0;
}

std::optional<SlotEndArcs> _fitSlotEndArcs(const _ScanLine<double>& line, const MathMatrix& toFrame,
                                           const _GeoLine<double>& axis, double R0, double strayBand,
                                           MathStat<double>& endStatistics) {
    _GeoPlane<double> crossPlane(axis.getPoint(), axis.getDirection());
    crossPlane.transform(toFrame);
    const double s = straightLength(line, crossPlane, R0);

    _GeoPoint<double> c1;
    _GeoPoint<double> c2;
    selectArc(line, R0, 1.0, s);
    if (!fitArcWithoutStrays(line, R0, _GeoPoint<double>(s / 2.0, 0.0, 0.0), strayBand, c1, endStatistics))
        return std::nullopt;
    selectArc(line, R0, -1.0, s);
    if (!fitArcWithoutStrays(line, R0, _GeoPoint<double>(-s / 2.0, 0.0, 0.0), strayBand, c2, endStatistics))
        return std::nullopt;

    _GeoPoint<double> centre = _midPoint(c1, c2);
    centre.transform(toFrame.inverse());
    return SlotEndArcs{centre, _distance(c1, c2) + 2.0 * R0, {c1, c2}};
}

} // namespace ZELM
