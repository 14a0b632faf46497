// A round slot's outline placed on the rim between the last sheet samples and the next ones: where the
// scan lines' samples step across a side in nearly whole spacings from line to line, its boundary points
// stand off the rim by a steadily drifting part of a spacing and a least-squares line through them turns
// with the drift (0.15 to 0.22 degrees on short sides at coarse spacing); the rim itself must still lie
// within every point's reach, which the drift does not move.
#include "feature/round_slot_rim_fit.h"

#include "feature/rim_offset_cost.h"
#include "feature/round_slot_outline_residual.h"
#include "feature/small_system_solve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace ZELM {

namespace {

// Parameters as the outline's standard error takes them: centre along and across, turn, straight
// length, radius.
constexpr int kParameters = kRoundSlotOutlineParameters;
constexpr int kTurn = 2;

struct Row {
    double j[kParameters];
    double e;     // beyond the outline, into the sheet
    double reach; // of the offset to the next sample, along the outline's normal
};

// The point's residual, its derivatives and its reach; false for an end arc's centre itself.
bool rowOf(const MathVector& w, const RoundSlotOutline& outline, const MathVector& across,
           const MathVector& lineDirection, double pointSpacing, Row& row) {
    const double u = w.dot(outline.along);
    const double v = w.dot(across);
    const double h = std::max(0.0, outline.overallLength / 2.0 - outline.radius);
    double nu, nv;
    if (!_roundSlotOutlineResidual(u, v, h, outline.radius, true, row.j, row.e, nu, nv))
        return false;
    const MathVector normal = nu * outline.along + nv * across;
    row.reach = pointSpacing * std::abs(normal.dot(lineDirection));
    return true;
}

class RimLikelihood {
public:
    RimLikelihood(std::vector<MathVector> offsets, const MathVector& lineDirection, double pointSpacing)
        : offsets_(std::move(offsets)), lineDirection_(lineDirection), pointSpacing_(pointSpacing) {}

    // The sum of the points' costs, with the gradient and the Gauss-Newton Hessian when asked.
    double cost(const RoundSlotOutline& outline, double sigma, double (*gradient)[kParameters] = nullptr,
                double (*hessian)[kParameters][kParameters] = nullptr, int* count = nullptr) const {
        const MathVector across = outline.normal.cross(outline.along);
        double total = 0.0;
        int used = 0;
        for (const MathVector& offset : offsets_) {
            Row row;
            if (!rowOf(offset - outline.centre.getCoordinates(), outline, across, lineDirection_,
                       pointSpacing_, row))
                continue;
            const RimOffsetCost c = _rimOffsetCost(row.e, row.reach, sigma);
            total += c.f;
            ++used;
            if (gradient == nullptr)
                continue;
            for (int u = 0; u < kParameters; ++u) {
                (*gradient)[u] += c.g * row.j[u];
                for (int v = 0; v < kParameters; ++v)
                    (*hessian)[u][v] += c.h * row.j[u] * row.j[v];
            }
        }
        if (count != nullptr)
            *count = used;
        return total;
    }

    const std::vector<MathVector>& points() const { return offsets_; }

private:
    std::vector<MathVector> offsets_; // the points' coordinates
    MathVector lineDirection_;
    double pointSpacing_;
};

// Solves (H + damping) x = g; false when singular.
bool solveStep(const double (&hessian)[kParameters][kParameters], const double (&gradient)[kParameters],
               double damping, double (&x)[kParameters]) {
    constexpr int n = kParameters;
    double a[kParameters][kParameters + 1];
    for (int u = 0; u < n; ++u) {
        for (int v = 0; v < n; ++v)
            a[u][v] = hessian[u][v];
        a[u][u] *= 1.0 + damping;
        a[u][n] = gradient[u];
    }
    if (!eliminateGaussJordan(a, n, 0.0))
        return false;
    for (int u = 0; u < n; ++u)
        x[u] = a[u][n] / a[u][u];
    return std::all_of(x, x + kParameters, [](double value) { return std::isfinite(value); });
}

// The outline moved by minus the step, as the outline's least-squares fit moves it.
RoundSlotOutline stepped(const RoundSlotOutline& outline, const double (&step)[kParameters], double share) {
    const MathVector across = outline.normal.cross(outline.along);
    const double turn = -share * step[kTurn];
    RoundSlotOutline next = outline;
    next.centre = outline.centre + (-share * step[0]) * outline.along + (-share * step[1]) * across;
    next.along = std::cos(turn) * outline.along + std::sin(turn) * across;
    next.radius = outline.radius - share * step[4];
    const double straight = outline.overallLength - 2.0 * outline.radius - share * step[3];
    next.overallLength = straight + 2.0 * next.radius;
    return next;
}

constexpr int kMaxNewtonSteps = 30;
constexpr int kMaxHalvings = 30;
constexpr double kSettledCost = 1e-9;

// Damped Newton steps in the outline's parameters for one noise scale; the settled cost.
double settle(const RimLikelihood& likelihood, RoundSlotOutline& outline, double sigma) {
    double current = likelihood.cost(outline, sigma);
    for (int k = 0; k < kMaxNewtonSteps; ++k) {
        double gradient[kParameters] = {};
        double hessian[kParameters][kParameters] = {};
        likelihood.cost(outline, sigma, &gradient, &hessian);
        double step[kParameters];
        if (!solveStep(hessian, gradient, 1e-9, step))
            return current;
        bool improved = false;
        double share = 1.0;
        for (int halving = 0; halving < kMaxHalvings && !improved; ++halving, share *= 0.5) {
            const RoundSlotOutline next = stepped(outline, step, share);
            if (!(next.radius > 0.0) || !(next.overallLength >= 2.0 * next.radius))
                continue;
            const double trial = likelihood.cost(next, sigma);
            if (trial <= current) {
                improved = current - trial > kSettledCost * (1.0 + std::abs(current));
                outline = next;
                current = trial;
                if (!improved)
                    return current;
            }
        }
        if (!improved)
            return current;
    }
    return current;
}

// The noise is held at least at a quarter of the offsets' reach (rms): a sharper edge to each reach
// lets the cost go flat over the outlines that keep every point within its reach.
constexpr double kLeastNoiseOfReach = 0.25;

double robustScale(std::vector<double> sizes) {
    if (sizes.empty())
        return 0.0;
    const auto middle = sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2);
    std::nth_element(sizes.begin(), middle, sizes.end());
    return 1.4826 * *middle;
}

bool sideOnSampleColumn(const std::vector<MathVector>& points, const RoundSlotOutline& outline,
                        const MathVector& lineDirection, double pointSpacing) {
    const MathVector across = outline.normal.cross(outline.along);
    const double h = std::max(0.0, outline.overallLength / 2.0 - outline.radius);
    std::vector<RimOffset> sides[2];
    for (const MathVector& p : points) {
        const MathVector w = p - outline.centre.getCoordinates();
        Row row;
        if (std::abs(w.dot(outline.along)) > h ||
            !rowOf(w, outline, across, lineDirection, pointSpacing, row))
            continue;
        sides[w.dot(across) < 0.0 ? 0 : 1].push_back({row.e, row.reach});
    }
    return _offsetsOnSampleColumn(sides[0]) || _offsetsOnSampleColumn(sides[1]);
}

// The turn's entry of the inverse of the cost's Hessian (the observed information), its square root.
double turnStandardError(const RimLikelihood& likelihood, const RoundSlotOutline& outline, double sigma) {
    double gradient[kParameters] = {};
    double hessian[kParameters][kParameters] = {};
    likelihood.cost(outline, sigma, &gradient, &hessian);
    constexpr double kTurnUnit[kParameters] = {0.0, 0.0, 1.0, 0.0, 0.0};
    double column[kParameters];
    if (!solveStep(hessian, kTurnUnit, 0.0, column) || !(column[kTurn] >= 0.0))
        return std::numeric_limits<double>::infinity();
    return std::sqrt(column[kTurn]);
}

// The rim's likelihood over the boundary points near an outline, its noise scale, and whether a side
// stands on a column of samples.
struct RimProblem {
    RimLikelihood likelihood;
    double sigma;
    bool onSampleColumn;
};

// Empty where the points are too few to fix the outline.
std::optional<RimProblem> rimProblem(const _ScanLine<double>& boundary, const RoundSlotOutline& outline,
                                     double band, double pointSpacing, const MathVector& lineDirection) {
    if (!(pointSpacing > 0.0) || !(lineDirection.length() > 0.0))
        return std::nullopt;
    const MathVector across = outline.normal.cross(outline.along);
    std::vector<std::pair<MathVector, double>> near;
    std::vector<double> sizes;
    near.reserve(boundary.points.size());
    for (const _ScanPoint<double>* point : boundary.points) {
        const MathVector p = point->getPoint().getCoordinates();
        Row row;
        if (rowOf(p - outline.centre.getCoordinates(), outline, across, lineDirection, pointSpacing, row) &&
            std::abs(row.e) <= band) {
            near.emplace_back(p, row.e);
            sizes.push_back(std::abs(row.e));
        }
    }
    const double spread = robustScale(sizes);
    const double limit = std::max(3.0 * spread, pointSpacing);
    std::vector<MathVector> offsets;
    offsets.reserve(near.size());
    for (const auto& [p, e] : near)
        if (std::abs(e) <= limit)
            offsets.push_back(p);
    RimLikelihood likelihood(std::move(offsets), lineDirection, pointSpacing);
    int count = 0;
    likelihood.cost(outline, pointSpacing, nullptr, nullptr, &count);
    if (count <= 2 * kParameters)
        return std::nullopt;

    // The noise: the residuals' scatter about the given outline (about their mean: it was fitted to the
    // points, not the rim) less the offsets' own, uniform over their reach, never under a share of the
    // reach. Fitted with the outline, the scale would shrink wherever the points leave a range of
    // outlines within every reach, each as likely as the next; held at least there, the likeliest
    // outline lies amid that range.
    double sum = 0.0, squares = 0.0, reachSquares = 0.0;
    int used = 0;
    for (const MathVector& p : likelihood.points()) {
        Row row;
        if (!rowOf(p - outline.centre.getCoordinates(), outline, across, lineDirection, pointSpacing, row))
            continue;
        const double off = row.e - 0.5 * row.reach;
        sum += off;
        squares += off * off;
        reachSquares += row.reach * row.reach;
        ++used;
    }
    const double mean = sum / used;
    const double scatter = std::max(0.0, squares / used - mean * mean);
    const double sigma = std::max({std::sqrt(std::max(0.0, scatter - reachSquares / used / 12.0)),
                                   kLeastNoiseOfReach * std::sqrt(reachSquares / used), 0.1});
    const bool column = sideOnSampleColumn(likelihood.points(), outline, lineDirection, pointSpacing);
    return RimProblem{std::move(likelihood), sigma, column};
}

} // namespace

bool _fitRoundSlotOutlineToRim(const _ScanLine<double>& boundary, RoundSlotOutline& outline, double band,
                               double pointSpacing, const MathVector& lineDirection, double& turnError) {
    turnError = std::numeric_limits<double>::infinity();
    const std::optional<RimProblem> problem =
        rimProblem(boundary, outline, band, pointSpacing, lineDirection);
    if (!problem || problem->onSampleColumn)
        return false;
    RoundSlotOutline best = outline;
    settle(problem->likelihood, best, problem->sigma);

    // A placement that left the band it was sought in is not the rim's.
    const MathVector across = outline.normal.cross(outline.along);
    const MathVector moved = best.centre - outline.centre;
    if (!(std::abs(moved.dot(across)) <= band) || !(std::abs(best.radius - outline.radius) <= band) ||
        !(std::abs(best.along.dot(across)) * best.overallLength <= band))
        return false;
    outline = best;
    turnError = turnStandardError(problem->likelihood, best, problem->sigma);
    return true;
}

double _roundSlotRimTurnOnSampleColumn(const _ScanLine<double>& boundary, const RoundSlotOutline& outline,
                                       double band, double pointSpacing, const MathVector& lineDirection) {
    const std::optional<RimProblem> problem =
        rimProblem(boundary, outline, band, pointSpacing, lineDirection);
    if (!problem || !problem->onSampleColumn)
        return 0.0;
    RoundSlotOutline onRim = outline;
    settle(problem->likelihood, onRim, problem->sigma);
    return std::asin(std::min(1.0, onRim.along.cross(outline.along).length()));
}

} // namespace ZELM
