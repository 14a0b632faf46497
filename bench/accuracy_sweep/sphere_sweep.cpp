// Sphere: a 5 mm ball seen as a 30 degree cap (the shallowest cap a target gives) and a 12.7 mm ball
// seen as a 60 degree cap, each under the common grid; and balls of 3-25 mm radius seen as caps of 30-90
// degrees over the scanner's working range, beside a plain least-squares sphere on the same scan's surface
// points as yardstick. Truth is the pose's origin and the radius.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>
#include <string>

#include "bench/accuracy_sweep/accuracy_sweep.h"
#include "bench/accuracy_sweep/working_range.h"
#include "feature/feat_sphere.h"
#include "tests/support/synthetic_scan.h"

namespace ZELM::accuracy_sweep {

namespace {

std::vector<double> sphereErrors(const Condition& condition, const testing_support::SphereCap& cap) {
    const testing_support::ScanOptions options = scanOptions(condition, 50.0, 100.0);
    const auto scan = testing_support::scanSphereCap(cap, options);
    _FeatSphere<double> nominal;
    const auto result = nominal.extract(*scan);
    const auto& sphere = dynamic_cast<const _FeatSphere<double>&>(*result);
    return {(sphere.getLocation().getCoordinates() - condition.pose.getTranslation()).length(),
            sphere.getRadius() - cap.radius};
}

// A scan of more points is coarsened along its lines: the sweep's time, not the kind, sets the bound.
constexpr double kMostPoints = 1.5e6;

// A ball and the spacings of the sphere targets' scans: point spacing 20-150 um, lines 0.1-0.8 mm apart.
struct Ball {
    testing_support::SphereCap cap;
    double pointSpacing;
    double lineSpacing;
};

Ball drawBall(RangeDraws& draws) {
    Ball b;
    b.cap.radius = draws.logUniform(3000.0, 25000.0);
    b.cap.capAngleDegrees = draws.uniform(30.0, 90.0);
    b.pointSpacing = draws.logUniform(20.0, 150.0);
    b.lineSpacing = draws.logUniform(100.0, 800.0);
    const double side = 2.0 * b.cap.radius * std::sin(b.cap.capAngleDegrees * std::numbers::pi / 180.0);
    b.pointSpacing = std::max(b.pointSpacing, side * side / (b.lineSpacing * kMostPoints));
    return b;
}

std::string describeBall(RangeDraws& draws) {
    const Ball b = drawBall(draws);
    char text[128];
    std::snprintf(text, sizeof text, "r%.1f cap %.0f deg, spacings %.0f/%.0f um", b.cap.radius / 1000.0,
                  b.cap.capAngleDegrees, b.pointSpacing, b.lineSpacing);
    return text;
}

// Solves the 4x4 normal equations by elimination with pivoting; false when singular.
bool solve4(std::array<std::array<double, 5>, 4> a, std::array<double, 4>& x) {
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::abs(a[r][c]) > std::abs(a[pivot][c]))
                pivot = r;
        if (!(std::abs(a[pivot][c]) > 1e-300))
            return false;
        std::swap(a[c], a[pivot]);
        for (int r = c + 1; r < 4; ++r) {
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < 5; ++k)
                a[r][k] -= f * a[c][k];
        }
    }
    for (int c = 4; c-- > 0;) {
        double s = a[c][4];
        for (int k = c + 1; k < 4; ++k)
            s -= a[c][k] * x[k];
        x[c] = s / a[c][c];
    }
    return true;
}

// The least-squares sphere (centre offset from the truth, radius) of the points in the part's frame
// within nearSurface of the true ball, by Gauss-Newton from the truth.
std::array<double, 4> fitBallInPart(const std::vector<MathVector>& world, const MathMatrix& pose, double radius,
                                    double nearSurface) {
    const MathMatrix toPart = pose.inverse();
    std::vector<MathVector> points;
    for (const MathVector& w : world) {
        const MathVector p = toPart.apply(w);
        if (std::abs(p.length() - radius) <= nearSurface)
            points.push_back(p);
    }
    if (points.size() < 10)
        throw std::runtime_error("yardstick: too few surface points");
    std::array<double, 4> q = {0.0, 0.0, 0.0, radius};
    for (int iteration = 0; iteration < 20; ++iteration) {
        std::array<std::array<double, 5>, 4> normal{};
        for (const MathVector& p : points) {
            const MathVector d = p - MathVector(q[0], q[1], q[2]);
            const double length = d.length();
            const std::array<double, 4> j = {-d.x / length, -d.y / length, -d.z / length, -1.0};
            const double r = length - q[3];
            for (int a = 0; a < 4; ++a) {
                for (int b = 0; b < 4; ++b)
                    normal[a][b] += j[a] * j[b];
                normal[a][4] -= j[a] * r;
            }
        }
        std::array<double, 4> step{};
        if (!solve4(normal, step))
            throw std::runtime_error("yardstick: singular sphere");
        for (int k = 0; k < 4; ++k)
            q[k] += step[k];
        if (std::abs(step[0]) + std::abs(step[1]) + std::abs(step[2]) + std::abs(step[3]) < 1e-6)
            break;
    }
    return q;
}

std::vector<double> ballErrors(const Ball& ball, RangeScan range, bool yardstick) {
    range.options.pointSpacing = ball.pointSpacing;
    range.options.lineSpacing = ball.lineSpacing;
    range.options.gridOffsetX = std::fmod(range.options.gridOffsetX, ball.pointSpacing);
    range.options.gridOffsetY = std::fmod(range.options.gridOffsetY, ball.lineSpacing);
    const auto scan = testing_support::scanSphereCap(ball.cap, range.options);
    const MathMatrix& pose = range.condition.pose;
    if (yardstick) {
        const auto q = fitBallInPart(testing_support::collectPoints(*scan), pose, ball.cap.radius, 300.0);
        return {std::hypot(q[0], q[1], q[2]), q[3] - ball.cap.radius};
    }
    _FeatSphere<double> nominal;
    const auto result = nominal.extract(*scan);
    const auto& sphere = dynamic_cast<const _FeatSphere<double>&>(*result);
    return {(sphere.getLocation().getCoordinates() - pose.getTranslation()).length(),
            sphere.getRadius() - ball.cap.radius};
}

KindSweep ballRange(const char* kind, bool yardstick) {
    KindSweep sweep;
    sweep.kind = kind;
    sweep.measures = {{"centre [um]", 25.0}, {"radius [um]", 25.0}};
    sweep.conditions = [] { return rangeConditions(120, 41001, describeBall); };
    sweep.run = [yardstick](const Condition& condition) {
        return measure([&] {
            RangeDraws draws(condition.seed);
            const RangeScan scan = drawRangeScan(draws, condition.seed);
            return ballErrors(drawBall(draws), scan, yardstick);
        });
    };
    return sweep;
}

} // namespace

std::vector<KindSweep> sphereRangeSweeps() {
    return {ballRange("sphere range", false), ballRange("sphere range yard", true)};
}

KindSweep sphereSweep() {
    KindSweep sweep;
    sweep.kind = "sphere";
    sweep.measures = {{"centre [um]", 25.0}, {"radius [um]", 25.0}};
    sweep.run = [](const Condition& condition) {
        return measure([&] {
            std::vector<double> errors = sphereErrors(condition, {5000.0, 30.0});
            const std::vector<double> deep = sphereErrors(condition, {12700.0, 60.0});
            for (std::size_t m = 0; m < errors.size(); ++m)
                errors[m] = std::abs(errors[m]) > std::abs(deep[m]) ? errors[m] : deep[m];
            return errors;
        });
    };
    return sweep;
}

} // namespace ZELM::accuracy_sweep
