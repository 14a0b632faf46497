// Least-squares cylinder axis: the points in the frame of the current axis, each point's distance from it
// and that distance's change with the axis' shift (two numbers) and tilt (two more); the radius, the
// distances' mean, is taken out by centring, which leaves a 4 x 4 system per step.
#include "feature/cylinder_least_squares.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/math_median.h"
#include "fit/fit_point_walk.h"
#include "fit/invert_matrix.h"

namespace ZELM {

namespace {

constexpr double kNoiseFromMedian = 1.4826;
constexpr double kRejectionInNoise = 5.0;

struct AxisFrame {
    MathVector origin;
    MathVector u, v, w;

    AxisFrame(const MathVector& point, const MathVector& direction) : origin(point), w(direction) {
        w.normalize();
        const MathVector helper = std::abs(w.x) < 0.6 ? MathVector(1.0, 0.0, 0.0) : MathVector(0.0, 1.0, 0.0);
        u = w.cross(helper);
        u.normalize();
        v = w.cross(u);
    }
};

std::vector<MathVector> selectedPoints(const CylinderSurfaces& surfaces, int minLevel) {
    // Room for every point first: grown point by point, the copy of a large scan costs more than the fit.
    std::size_t count = 0;
    for (const _ScanSurface<double>* surface : surfaces) {
        _forEachScanLine(*surface, [&](const _ScanLine<double>& line) { count += line.points.size(); });
    }
    std::vector<MathVector> points;
    points.reserve(count);
    for (const _ScanSurface<double>* surface : surfaces) {
        _forEachScanLine(*surface, [&](const _ScanLine<double>& line) {
            _forEachFitPoint(line, [&](const _FeatScanPoint<double>& point) {
                if (point.level >= minLevel) {
                    points.push_back(_coordinates(point));
                }
            });
        });
    }
    return points;
}

// The points' distances from the axis of the frame.
void distancesFrom(const AxisFrame& frame, const std::vector<MathVector>& points,
                   std::vector<double>& distances) {
    distances.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const MathVector y = points[i] - frame.origin;
        distances[i] = (y - y.dot(frame.w) * frame.w).length();
    }
}

// The band of distances kept: about their median, five times the noise wide.
struct Band {
    double centre;
    double halfWidth;
    bool holds(double distance) const { return std::abs(distance - centre) <= halfWidth; }
};

Band bandOf(const std::vector<double>& distances, std::vector<double>& scratch) {
    scratch = distances;
    const double centre = _median(scratch);
    for (double& d : scratch)
        d = std::abs(d - centre);
    return {centre, kRejectionInNoise * kNoiseFromMedian * _median(scratch)};
}

// Centred normal equations of one step: shift along u, v, tilt towards u, v.
class StepSums {
public:
    void add(const double row[4], double distance) {
        ++n_;
        sumDistance_ += distance;
        for (int i = 0; i < 4; ++i) {
            sumRow_[i] += row[i];
            sumRowDistance_[i] += row[i] * distance;
            for (int j = 0; j < 4; ++j)
                sumRowRow_[i][j] += row[i] * row[j];
        }
    }

    // The step, and the diagonal of the inverse normal matrix: the variances of the step per unit
    // variance of the distances.
    bool solve(double step[4], double spread[4]) const {
        if (n_ < 5) {
            return false;
        }
        double normal[4][4];
        double right[4];
        for (int i = 0; i < 4; ++i) {
            right[i] = -(sumRowDistance_[i] - sumRow_[i] * sumDistance_ / n_);
            for (int j = 0; j < 4; ++j)
                normal[i][j] = sumRowRow_[i][j] - sumRow_[i] * sumRow_[j] / n_;
        }
        double inverse[4][4];
        if (_invertMatrix(4, normal, inverse) != 0) {
            return false;
        }
        for (int i = 0; i < 4; ++i) {
            step[i] = 0.0;
            for (int j = 0; j < 4; ++j)
                step[i] += inverse[i][j] * right[j];
            spread[i] = inverse[i][i];
            if (!std::isfinite(step[i])) {
                return false;
            }
        }
        return true;
    }

private:
    double n_ = 0.0;
    double sumDistance_ = 0.0;
    double sumRow_[4] = {};
    double sumRowDistance_[4] = {};
    double sumRowRow_[4][4] = {};
};

struct StepResult {
    bool solved = false;
    double step[4] = {};
    double spread[4] = {};
    double meanAlong = 0.0; // where the kept points lie along the axis, from the frame's origin
    double extent = 0.0;    // the farthest of them from there
    double noise = 0.0;
    double radius = 0.0;
};

StepResult step(const AxisFrame& frame, const std::vector<MathVector>& points,
                const std::vector<double>& distances, const Band& band) {
    StepSums sums;
    double sumAlong = 0.0, count = 0.0, farthest = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!band.holds(distances[i]) || !(distances[i] > 0.0)) {
            continue;
        }
        const MathVector y = points[i] - frame.origin;
        const double s = y.dot(frame.w);
        const MathVector n = (y - s * frame.w) / distances[i];
        const double nu = n.dot(frame.u), nv = n.dot(frame.v);
        const double row[4] = {-nu, -nv, -s * nu, -s * nv};
        sums.add(row, distances[i]);
        sumAlong += s;
        count += 1.0;
        farthest = std::max(farthest, std::abs(s));
    }
    StepResult result;
    result.solved = sums.solve(result.step, result.spread);
    result.meanAlong = count > 0.0 ? sumAlong / count : 0.0;
    result.extent = farthest;
    result.noise = band.halfWidth / kRejectionInNoise;
    result.radius = band.centre;
    return result;
}

// Solves the 3 x 3 system of the algebraic circle x^2 + y^2 + D x + E y + F = 0.
bool circleCentre(const double sums[3][3], const double right[3], double& cx, double& cy) {
    double normal[4][4] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            normal[i][j] = sums[i][j];
    double inverse[4][4];
    if (_invertMatrix(3, normal, inverse) != 0) {
        return false;
    }
    double solution[3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            solution[i] += inverse[i][j] * right[j];
    cx = -0.5 * solution[0];
    cy = -0.5 * solution[1];
    return std::isfinite(cx) && std::isfinite(cy);
}

} // namespace

double _noiseAlongLines(const CylinderSurfaces& surfaces, int minLevel) {
    // The third difference of evenly spaced points on a smooth curve is next to nothing; of independent
    // noise it has 20 times the variance.
    std::vector<double> differences;
    std::vector<MathVector> line;
    for (const _ScanSurface<double>* surface : surfaces) {
        _forEachScanLine(*surface, [&](const _ScanLine<double>& scanLine) {
            line.clear();
            _forEachFitPoint(scanLine, [&](const _FeatScanPoint<double>& point) {
                if (point.level >= minLevel) {
                    line.push_back(_coordinates(point));
                }
            });
            for (std::size_t i = 3; i < line.size(); ++i) {
                differences.push_back(
                    (line[i] - 3.0 * line[i - 1] + 3.0 * line[i - 2] - line[i - 3]).length());
            }
        });
    }
    if (differences.empty()) {
        return 0.0;
    }
    return kNoiseFromMedian * _median(differences) / std::sqrt(20.0);
}

std::optional<_GeoLine<double>> _cylinderAxisAlong(const CylinderSurfaces& surfaces, int minLevel,
                                                   const MathVector& direction) {
    const std::vector<MathVector> points = selectedPoints(surfaces, minLevel);
    if (points.size() < 3) {
        return std::nullopt;
    }
    MathVector mean;
    for (const MathVector& p : points)
        mean = mean + p;
    const AxisFrame frame(mean / static_cast<double>(points.size()), direction);
    double sums[3][3] = {};
    double right[3] = {};
    for (const MathVector& p : points) {
        const MathVector y = p - frame.origin;
        const double x1 = y.dot(frame.u), x2 = y.dot(frame.v);
        const double row[3] = {x1, x2, 1.0};
        const double target = -(x1 * x1 + x2 * x2);
        for (int i = 0; i < 3; ++i) {
            right[i] += row[i] * target;
            for (int j = 0; j < 3; ++j)
                sums[i][j] += row[i] * row[j];
        }
    }
    double cx = 0.0, cy = 0.0;
    if (!circleCentre(sums, right, cx, cy)) {
        return std::nullopt;
    }
    return _GeoLine<double>(_GeoPoint<double>(frame.origin + cx * frame.u + cy * frame.v), frame.w);
}

std::optional<CylinderAxisFit> _refineCylinderAxis(const CylinderSurfaces& surfaces, int minLevel,
                                                   int maxIterations, const _GeoLine<double>& start) {
    const std::vector<MathVector> points = selectedPoints(surfaces, minLevel);
    std::vector<double> distances;
    std::vector<double> scratch;
    MathVector point = start.getPoint().getCoordinates();
    MathVector direction = start.getDirection();
    for (int k = 0; k < maxIterations; ++k) {
        const AxisFrame frame(point, direction);
        distancesFrom(frame, points, distances);
        const StepResult result = step(frame, points, distances, bandOf(distances, scratch));
        if (!result.solved) {
            return std::nullopt;
        }
        const double* d = result.step;
        point = frame.origin + d[0] * frame.u + d[1] * frame.v;
        direction = frame.w + d[2] * frame.u + d[3] * frame.v;
        direction.normalize();
        // Keep the frame's origin amid the points, where shift and tilt are least entangled.
        point = point + result.meanAlong * direction;
        const double moved = std::hypot(d[0], d[1]) + std::hypot(d[2], d[3]) * result.extent;
        const double rest = std::max(0.01 * result.noise, 1e-6 * result.radius);
        if (moved <= rest) {
            const double* q = result.spread;
            return CylinderAxisFit{_GeoLine<double>(_GeoPoint<double>(point), direction), result.noise,
                                   result.noise * std::sqrt(q[0] + q[1]),
                                   result.noise * std::sqrt(q[2] + q[3])};
        }
    }
    return std::nullopt;
}

} // namespace ZELM
