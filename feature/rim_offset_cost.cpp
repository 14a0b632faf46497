/*
 * Scores a sample's offset e from the rim as minus the log of (Phi(a) - Phi(b)) / reach, with a =
 * e/sigma and b = (e - reach)/sigma: the density of an offset uniform over [0, reach] blurred by
 * Gaussian noise. The tail helpers keep that log finite far out. The column test sorts a side's
 * offsets about their median.
 */
#include "feature/rim_offset_cost.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace ZELM {

namespace {

// log(1 - Phi(x)), with its tail's asymptote where erfc underflows.
double logUpperTail(double x) {
    if (x < 25.0)
        return std::log(0.5 * std::erfc(x / std::numbers::sqrt2));
    return -0.5 * x * x - std::log(x) - 0.5 * std::log(2.0 * std::numbers::pi) + std::log1p(-1.0 / (x * x));
}

// log(Phi(a) - Phi(b)) for a > b.
double logPhiBetween(double a, double b) {
    // Both ends lie in the upper tail, so the smaller tail is taken off the larger one and the
    // difference does not cancel away.
    if (b >= 0.0) {
        const double high = logUpperTail(b);
        return high + std::log1p(-std::exp(logUpperTail(a) - high));
    }
    if (a <= 0.0) {
        const double high = logUpperTail(-a);
        return high + std::log1p(-std::exp(logUpperTail(-b) - high));
    }
    // The two ends straddle zero, so the mass is one minus both tails.
    return std::log1p(-std::exp(logUpperTail(a)) - std::exp(logUpperTail(-b)));
}

double logDensity(double x) {
    return -0.5 * x * x - 0.5 * std::log(2.0 * std::numbers::pi);
}

constexpr double kGatherOfReach = 0.25;
constexpr std::size_t kLeastSidePoints = 6;

} // namespace

RimOffsetCost _rimOffsetCost(double e, double reach, double sigma) {
    const double a = e / sigma;
    // A reach under 1e-4 sigma takes the plain Gaussian cost.
    if (reach < 1e-4 * sigma)
        return {0.5 * a * a + std::log(sigma) + 0.5 * std::log(2.0 * std::numbers::pi), a / sigma,
                1.0 / (sigma * sigma)};
    const double b = (e - reach) / sigma;
    const double logD = logPhiBetween(a, b);
    // Each end's density over the mass gives the derivatives of minus the log.
    const double ra = std::exp(logDensity(a) - logD);
    const double rb = std::exp(logDensity(b) - logD);
    const double g = -(ra - rb) / sigma;
    const double h = (a * ra - b * rb) / (sigma * sigma) + g * g;
    return {-logD + std::log(reach), g, std::max(0.0, h)};
}

bool _offsetsOnSampleColumn(std::vector<RimOffset>& side) {
    if (side.size() < kLeastSidePoints)
        return false;
    const auto middle = side.begin() + static_cast<std::ptrdiff_t>(side.size() / 2);
    std::nth_element(side.begin(), middle, side.end(),
                     [](const RimOffset& a, const RimOffset& b) { return a.e < b.e; });
    const double centre = middle->e;
    std::size_t gathered = 0, jumped = 0;
    for (const RimOffset& o : side) {
        const double d = std::abs(o.e - centre);
        // With reach 1 about centre 0, an offset of 0.2 gathers, 0.9 jumps (0.1 from a whole
        // reach), and 0.5 ends the test.
        if (d <= kGatherOfReach * o.reach)
            ++gathered;
        else if (std::abs(d - o.reach) <= kGatherOfReach * o.reach)
            ++jumped;
        else
            return false;
    }
    return jumped > 0 && gathered > jumped;
}

} // namespace ZELM
