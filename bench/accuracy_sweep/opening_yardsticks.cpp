/*
 * Computes reference measurements by least-squares fitting of shape outlines and a cylinder to
 * scan points expressed in the part's frame. Outline points come from openingBoundaryInPart, and
 * cylinder points are picked inside fitCylinderInPart. Each fit builds a residual closure over
 * five parameters and passes it to leastSquares, which solves every damped normal-equation step
 * with solve. Every fit starts with the centre at the part's origin and the sizes and turn at
 * their true values.
 */
#include "bench/accuracy_sweep/opening_yardsticks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>

#include "core/geo_point.h"
#include "core/scan_line.h"
#include "fit/fit_point_walk.h"

namespace ZELM::accuracy_sweep {

namespace {

// Every fit uses five parameters. Parameters a residual ignores get a zero Jacobian column and a
// zero right-hand side, so each step leaves them at their start values.
constexpr int kParameters = 5;
using Parameters = std::array<double, kParameters>;
using Residuals = std::function<void(const Parameters&, std::vector<double>&)>;

double sumOfSquares(const std::vector<double>& r) {
    double s = 0.0;
    for (const double v : r)
        s += v * v;
    return s;
}

// Solves a 5x5 system by elimination with pivoting; false when singular.
bool solve(std::array<std::array<double, kParameters + 1>, kParameters> a, Parameters& x) {
    for (int c = 0; c < kParameters; ++c) {
        int pivot = c;
        for (int r = c + 1; r < kParameters; ++r)
            if (std::abs(a[r][c]) > std::abs(a[pivot][c]))
                pivot = r;
        if (!(std::abs(a[pivot][c]) > 1e-300))
            return false;
        std::swap(a[c], a[pivot]);
        for (int r = c + 1; r < kParameters; ++r) {
            const double f = a[r][c] / a[c][c];
            for (int k = c; k <= kParameters; ++k)
                a[r][k] -= f * a[c][k];
        }
    }
    // Back-substitutes from the last row up; `c-- > 0` visits rows 4 down to 0.
    for (int c = kParameters; c-- > 0;) {
        double s = a[c][kParameters];
        for (int k = c + 1; k < kParameters; ++k)
            s -= a[c][k] * x[k];
        x[c] = s / a[c][c];
    }
    return true;
}

// Levenberg-Marquardt with a forward-difference Jacobian; steps are the parameters' own scales.
Parameters leastSquares(const Residuals& residuals, Parameters p, const Parameters& step) {
    std::vector<double> r;
    std::vector<double> shifted;
    residuals(p, r);
    double cost = sumOfSquares(r);
    double lambda = 1e-3;
    for (int iteration = 0; iteration < 100; ++iteration) {
        std::vector<Parameters> jacobian(r.size());
        for (int k = 0; k < kParameters; ++k) {
            Parameters q = p;
            q[k] += step[k];
            residuals(q, shifted);
            for (std::size_t i = 0; i < r.size(); ++i)
                jacobian[i][k] = (shifted[i] - r[i]) / step[k];
        }
        std::array<std::array<double, kParameters + 1>, kParameters> normal{};
        for (std::size_t i = 0; i < r.size(); ++i)
            for (int a = 0; a < kParameters; ++a) {
                for (int b = 0; b < kParameters; ++b)
                    normal[a][b] += jacobian[i][a] * jacobian[i][b];
                normal[a][kParameters] -= jacobian[i][a] * r[i];
            }
        bool improved = false;
        // Rejected steps raise lambda tenfold. Starting from 1e-3, at most 15 rejections reach
        // 1e12 and end the search.
        while (!improved && lambda < 1e12) {
            auto damped = normal;
            for (int a = 0; a < kParameters; ++a)
                damped[a][a] += lambda * (normal[a][a] + 1e-12);
            Parameters delta{};
            if (!solve(damped, delta))
                break;
            Parameters q = p;
            for (int k = 0; k < kParameters; ++k)
                q[k] += delta[k];
            residuals(q, shifted);
            const double trial = sumOfSquares(shifted);
            if (trial < cost) {
                // Accepts the step, but stops when the cost fell by less than 1e-12 of itself.
                const bool small = cost - trial < 1e-12 * cost;
                p = q;
                r = shifted;
                cost = trial;
                // Each accepted step relaxes the damping tenfold, with a floor of 1e-12.
                lambda = std::max(lambda / 10.0, 1e-12);
                improved = true;
                if (small)
                    return p;
            } else {
                lambda *= 10.0;
            }
        }
        // Returns the current parameters when every damping failed or solve found the system
        // singular.
        if (!improved)
            break;
    }
    return p;
}

// Maps a scan point into the part frame through the inverted pose.
MathVector inPart(const MathMatrix& toPart, const _ScanPoint<double>& point) {
    return toPart.apply(point.getPoint().getCoordinates());
}

} // namespace

// Walks each scan line in order. Points off the sheet are skipped without resetting previous, so a
// gap can span them. With spacing 0.1, a jump above 0.25 counts as a gap, but only when its
// midpoint lies in the opening. Each gap adds two points, so fewer than three gaps throws.
std::vector<PlanePoint> openingBoundaryInPart(const _ScanSet<double>& scan, const MathMatrix& pose,
                                              double pointSpacing, double offSheet,
                                              const std::function<bool(const PlanePoint&)>& inOpening) {
    const MathMatrix toPart = pose.inverse();
    std::vector<PlanePoint> boundary;
    _forEachScanLine(scan, [&](const _ScanLine<double>& line) {
        bool havePrevious = false;
        MathVector previous;
        for (const _ScanPoint<double>* point : line.points) {
            const MathVector p = inPart(toPart, *point);
            if (std::abs(p.z) > offSheet)
                continue;
            if (havePrevious && std::hypot(p.x - previous.x, p.y - previous.y) > 2.5 * pointSpacing &&
                inOpening({(p.x + previous.x) / 2.0, (p.y + previous.y) / 2.0})) {
                boundary.push_back({previous.x, previous.y});
                boundary.push_back({p.x, p.y});
            }
            previous = p;
            havePrevious = true;
        }
    });
    if (boundary.size() < 6)
        throw std::runtime_error("yardstick: too few boundary points");
    return boundary;
}

// Rotates each point by −turn into the slot's frame and folds it into the first quadrant with abs.
// Round ends use the distance to the central segment minus the half width. With half length 10 and
// half width 3, straight is 7, and a point at a=12, b=0 gives 5−3=2.
SlotEstimate fitSlotOutline(const std::vector<PlanePoint>& points, double turn, double length, double width,
                            bool roundEnds) {
    // x, y of the centre, turn, half length, half width.
    const Residuals residuals = [&](const Parameters& q, std::vector<double>& r) {
        r.resize(points.size());
        const double c = std::cos(q[2]);
        const double s = std::sin(q[2]);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double dx = points[i][0] - q[0];
            const double dy = points[i][1] - q[1];
            const double a = std::abs(c * dx + s * dy);
            const double b = std::abs(-s * dx + c * dy);
            if (roundEnds) {
                const double straight = std::max(q[3] - q[4], 0.0);
                r[i] = std::hypot(std::max(a - straight, 0.0), b) - q[4];
            } else {
                const double ea = a - q[3];
                const double eb = b - q[4];
                r[i] = ea > 0.0 && eb > 0.0 ? std::hypot(ea, eb) : std::max(ea, eb);
            }
        }
    };
    // Turn steps by 1e-7 radians and sizes by 0.01. Half sizes are fitted and doubled on return.
    const Parameters p = leastSquares(residuals, {0.0, 0.0, turn, length / 2.0, width / 2.0},
                                      {0.01, 0.01, 1e-7, 0.01, 0.01});
    return {p[0], p[1], p[2], 2.0 * p[3], 2.0 * p[4]};
}

// The residual is the radial distance minus the radius. Steps of 1.0 on the ignored parameters
// only perturb zero columns.
std::array<double, 3> fitCircleOutline(const std::vector<PlanePoint>& points, double radius) {
    // x, y of the centre, radius; the last two parameters are unused.
    const Residuals residuals = [&](const Parameters& q, std::vector<double>& r) {
        r.resize(points.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            r[i] = std::hypot(points[i][0] - q[0], points[i][1] - q[1]) - q[2];
    };
    const Parameters p = leastSquares(residuals, {0.0, 0.0, radius, 0.0, 0.0}, {0.01, 0.01, 0.01, 1.0, 1.0});
    return {p[0], p[1], p[2]};
}

std::array<double, 4> fitHexagonOutline(const std::vector<PlanePoint>& points, double turn, double apothem) {
    // x, y of the centre, turn, apothem; the last parameter is unused. A point's distance is the one
    // beyond the side whose line it lies farthest beyond.
    const Residuals residuals = [&](const Parameters& q, std::vector<double>& r) {
        r.resize(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            // The largest projection onto the six side normals, 60° apart, gives the hexagon's
            // support distance. The residual is that distance minus the apothem, negative inside.
            double beyond = -1e300;
            for (int k = 0; k < 6; ++k) {
                const double a = q[2] + k * std::numbers::pi / 3.0;
                beyond = std::max(beyond, std::cos(a) * (points[i][0] - q[0]) + std::sin(a) * (points[i][1] - q[1]));
            }
            r[i] = beyond - q[3];
        }
    };
    const Parameters p = leastSquares(residuals, {0.0, 0.0, turn, apothem, 0.0}, {0.01, 0.01, 1e-7, 0.01, 1.0});
    return {p[0], p[1], p[2], p[3]};
}

// Picks surface points by their distance from the true axis, the line through the part's origin
// along w. It then fits an axis offset along u and v, with tilt towards them, plus the radius.
CylinderEstimate fitCylinderInPart(const _ScanSet<double>& scan, const MathMatrix& pose, const MathVector& along,
                                   double radius, double nearSurface, double halfLength) {
    const MathMatrix toPart = pose.inverse();
    const MathVector w = along / along.length();
    const MathVector u(-w.y, w.x, 0.0);
    const MathVector v(0.0, 0.0, 1.0);
    std::vector<MathVector> points;
    std::vector<MathVector> line;
    const auto takeLine = [&](const _ScanLine<double>& scanLine) {
        line.clear();
        double y = 0.0;
        for (const _ScanPoint<double>* point : scanLine.points) {
            line.push_back(inPart(toPart, *point));
            y += line.back().y;
        }
        // The line's plane y = its mean y meets the axis t w where t w.y = y.
        if (halfLength > 0.0 && !(std::abs(y / static_cast<double>(line.size())) <= halfLength * std::abs(w.y)))
            return;
        for (const MathVector& p : line)
            if (std::abs((p - p.dot(w) * w).length() - radius) <= nearSurface)
                points.push_back(p);
    };
    if (halfLength > 0.0)
        _forEachScanLine(*scan.surfaces.front(), takeLine);
    else
        _forEachScanLine(scan, takeLine);
    if (points.size() < 10)
        throw std::runtime_error("yardstick: too few surface points");
    // Offsets of the axis along u and v, its tilt towards u and v, radius.
    const auto axisOf = [&](const Parameters& q, MathVector& point, MathVector& direction) {
        // With all four offsets at zero, the axis is the true one through the origin along w. The
        // direction is renormalised after tilting.
        point = q[0] * u + q[1] * v;
        direction = w + q[2] * u + q[3] * v;
        direction = direction / direction.length();
    };
    const Residuals residuals = [&](const Parameters& q, std::vector<double>& r) {
        r.resize(points.size());
        MathVector point;
        MathVector direction;
        axisOf(q, point, direction);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const MathVector d = points[i] - point;
            // Perpendicular distance from the trial axis minus the trial radius.
            r[i] = (d - d.dot(direction) * direction).length() - q[4];
        }
    };
    const Parameters p = leastSquares(residuals, {0.0, 0.0, 0.0, 0.0, radius}, {0.01, 0.01, 1e-7, 1e-7, 0.01});
    CylinderEstimate e;
    // Returns the fitted offset point and unit direction together with the radius.
    axisOf(p, e.through, e.along);
    e.radius = p[4];
    return e;
}

} // namespace ZELM::accuracy_sweep
