// How well a round slot's boundary points set its axis: the linearised least-squares covariance of the
// outline about the fitted one, from the points' own scatter (noise and the grid's steps) and spread.
#include "feature/round_slot_axis_error.h"

#include "feature/round_slot_outline_residual.h"
#include "feature/small_system_solve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace ZELM {

namespace {

// Parameters of the outline: centre offset along and across the axis, turn, straight length, radius.
constexpr int kParameters = kRoundSlotOutlineParameters;
constexpr int kTurn = 2;

// The sides alone fix only the offset across, the turn and the radius (the width between them).
constexpr bool kFixedBySides[kParameters] = {false, true, true, false, true};

struct NormalSystem {
    double m[kParameters][kParameters] = {};
    double gradient[kParameters] = {}; // J^T e
    double sumOfSquares = 0.0;
    int count = 0;

    void add(const double (&j)[kParameters], double e) {
        for (int u = 0; u < kParameters; ++u) {
            for (int v = 0; v < kParameters; ++v)
                m[u][v] += j[u] * j[v];
            gradient[u] += j[u] * e;
        }
        sumOfSquares += e * e;
        ++count;
    }
};

// A point's residual and its derivatives by the parameters.
struct Row {
    double j[kParameters];
    double e;
};

// A stray boundary point within the band (a burst or a near-surface outlier beside a side, 76 um off
// where the side's points lie within a micrometre) would set the residuals' variance alone: the points
// farther than a few robust scales (the median absolute residual as a normal deviation) are left out,
// but never those within a point spacing, the grid's own steps (on noiseless data the sides' points lie
// exactly on the outline, and the arcs' points would all have been left out).
constexpr double kRobustScales = 3.0;
constexpr double kMadToSigma = 1.4826;

double robustScale(const std::vector<Row>& rows) {
    if (rows.empty())
        return 0.0;
    std::vector<double> sizes;
    sizes.reserve(rows.size());
    for (const Row& row : rows)
        sizes.push_back(std::abs(row.e));
    const auto middle = sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2);
    std::nth_element(sizes.begin(), middle, sizes.end());
    return kMadToSigma * *middle;
}

// The solution of the normal equations restricted to the parameters in use for the right-hand side
// `rhs` (over all parameters), by Gauss-Jordan elimination with partial pivoting; false when the matrix
// is singular.
bool solveNormal(const NormalSystem& system, SlotAxisFrom from, const double (&rhs)[kParameters],
                 double (&x)[kParameters]) {
    int index[kParameters];
    int n = 0;
    for (int p = 0; p < kParameters; ++p)
        if (from == SlotAxisFrom::WholeOutline || kFixedBySides[p])
            index[n++] = p;
    double a[kParameters][kParameters + 1];
    double scale = 0.0;
    for (int u = 0; u < n; ++u) {
        for (int v = 0; v < n; ++v)
            a[u][v] = system.m[index[u]][index[v]];
        a[u][n] = rhs[index[u]];
        scale = std::max(scale, std::abs(a[u][u]));
    }
    if (!eliminateGaussJordan(a, n, 1e-12 * scale))
        return false;
    std::fill(x, x + kParameters, 0.0);
    for (int u = 0; u < n; ++u)
        x[index[u]] = a[u][n] / a[u][u];
    return true;
}

// The normal equations of the outline's parameters from the boundary points within `band` of it and
// within a few robust scales of its residuals.
NormalSystem normalSystem(const _ScanLine<double>& boundary, const RoundSlotOutline& outline, double band,
                          double pointSpacing, SlotAxisFrom from) {
    const MathVector across = outline.normal.cross(outline.along);
    const double h = std::max(0.0, outline.overallLength / 2.0 - outline.radius);
    std::vector<Row> rows;
    rows.reserve(boundary.points.size());
    for (const _ScanPoint<double>* point : boundary.points) {
        const MathVector w = point->getPoint() - outline.centre;
        Row row;
        double nu, nv; // the normal is not needed here
        if (_roundSlotOutlineResidual(w.dot(outline.along), w.dot(across), h, outline.radius,
                                      from == SlotAxisFrom::WholeOutline, row.j, row.e, nu, nv) &&
            std::abs(row.e) <= band)
            rows.push_back(row);
    }
    const double limit = std::max(kRobustScales * robustScale(rows), pointSpacing);
    NormalSystem system;
    for (const Row& row : rows)
        if (std::abs(row.e) <= limit)
            system.add(row.j, row.e);
    return system;
}

int parametersUsed(SlotAxisFrom from) {
    return from == SlotAxisFrom::Sides ? 3 : kParameters;
}

// The outline moved by the parameters' change `step` (the Gauss-Newton step, subtracted).
RoundSlotOutline stepped(const RoundSlotOutline& outline, const double (&step)[kParameters]) {
    const MathVector across = outline.normal.cross(outline.along);
    const double turn = -step[kTurn];
    RoundSlotOutline next = outline;
    next.centre = outline.centre + (-step[0]) * outline.along + (-step[1]) * across;
    next.along = std::cos(turn) * outline.along + std::sin(turn) * across;
    next.radius = outline.radius - step[4];
    const double straight = outline.overallLength - 2.0 * outline.radius - step[3];
    next.overallLength = straight + 2.0 * next.radius;
    return next;
}

// Steps that move no point of the outline by more than this share of its length count as converged.
constexpr double kSettledShare = 1e-9;
constexpr int kMaxOutlineSteps = 20;

} // namespace

double _roundSlotAxisStandardError(const _ScanLine<double>& boundary, const RoundSlotOutline& outline,
                                   double band, double pointSpacing, SlotAxisFrom from) {
    const NormalSystem system = normalSystem(boundary, outline, band, pointSpacing, from);
    const int used = parametersUsed(from);
    double turnColumn[kParameters];
    double step[kParameters];
    double unit[kParameters] = {};
    unit[kTurn] = 1.0;
    if (system.count <= used || !solveNormal(system, from, unit, turnColumn) ||
        !solveNormal(system, from, system.gradient, step))
        return std::numeric_limits<double>::infinity();
    // The residuals of the least-squares outline of these points, one Gauss-Newton step from the given one.
    double squares = system.sumOfSquares;
    for (int p = 0; p < kParameters; ++p)
        squares -= system.gradient[p] * step[p];
    const double variance = std::max(0.0, squares) / static_cast<double>(system.count - used);
    return std::sqrt(variance * turnColumn[kTurn]);
}

bool _fitRoundSlotOutline(const _ScanLine<double>& boundary, RoundSlotOutline& outline, double band,
                          double pointSpacing) {
    for (int k = 0; k < kMaxOutlineSteps; ++k) {
        const NormalSystem system =
            normalSystem(boundary, outline, band, pointSpacing, SlotAxisFrom::WholeOutline);
        double step[kParameters];
        if (system.count <= kParameters ||
            !solveNormal(system, SlotAxisFrom::WholeOutline, system.gradient, step))
            return false;
        const RoundSlotOutline next = stepped(outline, step);
        if (!(next.radius > 0.0) || !(next.overallLength >= 2.0 * next.radius))
            return false;
        const double motion = std::abs(step[0]) + std::abs(step[1]) + std::abs(step[3]) + std::abs(step[4]) +
                              std::abs(step[kTurn]) * outline.overallLength;
        outline = next;
        if (motion <= kSettledShare * outline.overallLength)
            return true;
    }
    return true;
}

} // namespace ZELM
