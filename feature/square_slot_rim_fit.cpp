// A square slot's rectangle placed on the rim: where the grid's phase drifts along a side, its last sheet
// points stand off the rim by a ramp or sawtooth over their reach, and a least-squares side follows the
// unfinished tooth (axes 0.2 to 0.44 degrees off); the rim itself still lies within every point's reach.
#include "feature/square_slot_rim_fit.h"

#include "core/math_median.h"
#include "feature/rim_offset_cost.h"
#include "feature/small_system_solve.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace ZELM {

namespace {

constexpr int kParameters = 5; // x, y, turn, half along, half across
constexpr int kTurn = 2;

struct Row {
    double e;     // beyond the outline, into the sheet
    double reach; // of the offset to the next sample, along the outline's normal
    int side;
};

struct Placed {
    SlotOutlineResidual residual;
    double reach;
};

Placed placedOf(const SlotRectangle& q, double px, double py, double pointSpacing, double lineX,
                double lineY) {
    Placed p{_slotOutlineResidual(q, px, py), 0.0};
    const double nx = -p.residual.derivatives[0];
    const double ny = -p.residual.derivatives[1];
    p.reach = pointSpacing * std::abs(nx * lineX + ny * lineY);
    return p;
}

struct Likelihood {
    const SlotPlanePoints& points;
    double pointSpacing, lineX, lineY, sigma;

    double cost(const SlotRectangle& q, double (*gradient)[kParameters] = nullptr,
                double (*hessian)[kParameters][kParameters] = nullptr) const {
        double total = 0.0;
        for (const auto& [px, py] : points) {
            const Placed p = placedOf(q, px, py, pointSpacing, lineX, lineY);
            const RimOffsetCost c = _rimOffsetCost(p.residual.r, p.reach, sigma);
            total += c.f;
            if (gradient == nullptr)
                continue;
            for (int u = 0; u < kParameters; ++u) {
                (*gradient)[u] += c.g * p.residual.derivatives[u];
                for (int v = 0; v < kParameters; ++v)
                    (*hessian)[u][v] += c.h * p.residual.derivatives[u] * p.residual.derivatives[v];
            }
        }
        return total;
    }
};

// Solves (H + damping) x = g; false when singular.
bool solveStep(const double (&hessian)[kParameters][kParameters], const double (&gradient)[kParameters],
               double (&x)[kParameters]) {
    double a[kParameters][kParameters + 1];
    for (int u = 0; u < kParameters; ++u) {
        for (int v = 0; v < kParameters; ++v)
            a[u][v] = hessian[u][v];
        a[u][u] *= 1.0 + 1e-9;
        a[u][kParameters] = gradient[u];
    }
    if (!eliminateGaussJordan(a, kParameters, 0.0))
        return false;
    for (int u = 0; u < kParameters; ++u)
        x[u] = a[u][kParameters] / a[u][u];
    return std::all_of(x, x + kParameters, [](double value) { return std::isfinite(value); });
}

SlotRectangle stepped(const SlotRectangle& q, const double (&step)[kParameters], double share) {
    return {q.x - share * step[0], q.y - share * step[1], q.turn - share * step[kTurn],
            q.halfAlong - share * step[3], q.halfAcross - share * step[4]};
}

constexpr int kMaxNewtonSteps = 30;
constexpr int kMaxHalvings = 30;
constexpr double kSettledCost = 1e-9;

// Damped Newton steps in the rectangle's parameters; false where the Hessian is singular at the start.
bool settle(const Likelihood& likelihood, SlotRectangle& q) {
    double current = likelihood.cost(q);
    for (int k = 0; k < kMaxNewtonSteps; ++k) {
        double gradient[kParameters] = {};
        double hessian[kParameters][kParameters] = {};
        likelihood.cost(q, &gradient, &hessian);
        double step[kParameters];
        if (!solveStep(hessian, gradient, step))
            return k > 0;
        bool improved = false;
        double share = 1.0;
        for (int halving = 0; halving < kMaxHalvings && !improved; ++halving, share *= 0.5) {
            const SlotRectangle next = stepped(q, step, share);
            if (!(next.halfAlong > 0.0) || !(next.halfAcross > 0.0))
                continue;
            const double trial = likelihood.cost(next);
            if (trial <= current) {
                improved = current - trial > kSettledCost * (1.0 + std::abs(current));
                q = next;
                current = trial;
                if (!improved)
                    return true;
            }
        }
        if (!improved)
            return true;
    }
    return true;
}

// The turn's entry of the inverse of the cost's Hessian (the observed information), its square root.
double turnStandardError(const Likelihood& likelihood, const SlotRectangle& q) {
    double gradient[kParameters] = {};
    double hessian[kParameters][kParameters] = {};
    likelihood.cost(q, &gradient, &hessian);
    constexpr double kTurnUnit[kParameters] = {0.0, 0.0, 1.0, 0.0, 0.0};
    double column[kParameters];
    if (!solveStep(hessian, kTurnUnit, column) || !(column[kTurn] >= 0.0))
        return std::numeric_limits<double>::infinity();
    return std::sqrt(column[kTurn]);
}

// The noise is held at least at a quarter of the offsets' reach (rms): a sharper edge to each reach
// lets the cost go flat over the rectangles that keep every point within its reach.
constexpr double kLeastNoiseOfReach = 0.25;
// Offsets beyond their reach by more than this many noise scales are strays, not the rim's.
constexpr double kStrayScales = 3.0;

// The points' own noise from the residuals about the least-squares rectangle: their robust spread less
// the offsets' own, uniform over their reach, never under a share of the reach. The robust spread of a
// uniform offset exceeds its standard deviation, so the noise reads large, as a screen wants.
double noiseOf(const std::vector<Row>& rows) {
    std::vector<double> values;
    values.reserve(rows.size());
    double reachSquares = 0.0;
    for (const Row& row : rows) {
        values.push_back(row.e);
        reachSquares += row.reach * row.reach;
    }
    const double centre = _median(values);
    for (double& v : values)
        v = std::abs(v - centre);
    const double spread = 1.4826 * _median(values);
    const double meanReachSquare = reachSquares / static_cast<double>(rows.size());
    return std::max({std::sqrt(std::max(0.0, spread * spread - meanReachSquare / 12.0)),
                     kLeastNoiseOfReach * std::sqrt(meanReachSquare), 0.1});
}

// The offsets about the least-squares rectangle, its sides amid their points half a reach off the rim:
// the points within the band whose offsets from the rim so placed lie within their reach and a few
// noise scales, and each side's offsets.
struct Screened {
    SlotPlanePoints kept;
    std::vector<RimOffset> sides[4];
};

Screened screenStrays(const SlotPlanePoints& points, const SlotRectangle& q, double band, double pointSpacing,
                      double lineX, double lineY) {
    std::vector<Row> rows;
    SlotPlanePoints near;
    for (const auto& [px, py] : points) {
        const Placed p = placedOf(q, px, py, pointSpacing, lineX, lineY);
        if (std::abs(p.residual.r) <= band) {
            rows.push_back({p.residual.r, p.reach, p.residual.side});
            near.emplace_back(px, py);
        }
    }
    Screened screened;
    if (rows.size() <= 2 * static_cast<std::size_t>(kParameters))
        return screened;
    const double noise = noiseOf(rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double offset = rows[i].e + 0.5 * rows[i].reach;
        if (offset < -kStrayScales * noise || offset > rows[i].reach + kStrayScales * noise)
            continue;
        screened.kept.push_back(near[i]);
        screened.sides[rows[i].side].push_back({rows[i].e, rows[i].reach});
    }
    return screened;
}

// The likelihood's noise: the kept residuals' scatter about their mean less the offsets' own, never
// under a share of the reach.
double likelihoodNoise(const Screened& screened) {
    double sum = 0.0, squares = 0.0, reachSquares = 0.0;
    std::size_t used = 0;
    for (const std::vector<RimOffset>& side : screened.sides)
        for (const RimOffset& row : side) {
            const double off = row.e - 0.5 * row.reach;
            sum += off;
            squares += off * off;
            reachSquares += row.reach * row.reach;
            ++used;
        }
    const double n = static_cast<double>(used);
    const double scatter = std::max(0.0, squares / n - (sum / n) * (sum / n));
    return std::max({std::sqrt(std::max(0.0, scatter - reachSquares / n / 12.0)),
                     kLeastNoiseOfReach * std::sqrt(reachSquares / n), 0.1});
}

bool withinBand(const SlotRectangle& from, const SlotRectangle& to, double band) {
    const double longest = 2.0 * std::max(from.halfAlong, from.halfAcross);
    return std::abs(to.x - from.x) <= band && std::abs(to.y - from.y) <= band &&
           std::abs(to.halfAlong - from.halfAlong) <= band &&
           std::abs(to.halfAcross - from.halfAcross) <= band &&
           std::abs(to.turn - from.turn) * longest <= band;
}

} // namespace

bool _placeSlotRectangleOnRim(const SlotPlanePoints& points, SlotRectangle& q, double band,
                              double pointSpacing, double lineX, double lineY) {
    if (!(pointSpacing > 0.0) || !(std::hypot(lineX, lineY) > 0.0))
        return false;
    Screened screened = screenStrays(points, q, band, pointSpacing, lineX, lineY);
    if (screened.kept.size() <= 2 * static_cast<std::size_t>(kParameters) ||
        std::any_of(std::begin(screened.sides), std::end(screened.sides),
                    [](std::vector<RimOffset>& side) { return _offsetsOnSampleColumn(side); }))
        return false;
    const Likelihood likelihood{screened.kept, pointSpacing, lineX, lineY, likelihoodNoise(screened)};
    SlotRectangle best = q;
    // A placement that left the band it was sought in is not the rim's. Where the rim turns the
    // rectangle by less than its own turn's standard error, the points do not tell the two apart and the
    // least-squares rectangle stands: few points of a small slot let the likelihood settle a few
    // hundredths of a degree either way.
    if (!settle(likelihood, best) || !withinBand(q, best, band) ||
        !(std::abs(best.turn - q.turn) > turnStandardError(likelihood, best)))
        return false;
    q = best;
    return true;
}

} // namespace ZELM
