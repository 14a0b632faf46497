// Where few lines cross a small hexagon at coarse spacing, a handful of points per side leave the
// centre to their scatter over the spacing: the hexagon read 31 and 38 um off where the least-squares
// hexagon of the same scan's boundary points, picked with the truth, read 28 um off. The centre counts
// as placed when twice its standard error (the residuals' spread carried through the fit's equations,
// and each side's shift by the grid's phase, below) stays within the opening's centre accuracy.
#include "feature/hex_hole_centre_error.h"

#include <algorithm>
#include <cmath>

namespace ZELM {

namespace {

constexpr double kCentreAccuracy = 25.0;
constexpr double kStandardErrors = 2.0;
// A boundary point stands off the rim by up to a point spacing along its line, by the place of the
// line's samples against the rim (the grid's phase). Where the phases along a side differ, the offsets
// average out; where they agree (the crossings step by nearly whole spacings from line to line), every
// point of the side stands off by about the same unknown amount, which no count of points narrows: the
// side is placed only within the part of its offsets' reach (the spacing times the sine of its angle to
// the lines) that its points leave unfilled, and counts once, as a shift of all its points, evenly
// spread over that part. Without it, hexagons whose sides lay in phase read 27 and 47 um off (the
// least-squares hexagon of the same points too) where the scatter promised 20 um.
struct SideSpread {
    std::size_t count = 0;
    double low = INFINITY, high = -INFINITY;
    double jacobianSum[4] = {0.0, 0.0, 0.0, 0.0};
};

// The inverse of the 4x4 normal matrix, a column at a time; false when singular.
bool invertFour(const double (&m)[4][5], double (&inverse)[4][4]) {
    for (int e = 0; e < 4; ++e) {
        double system[4][5];
        for (int u = 0; u < 4; ++u) {
            for (int v = 0; v < 4; ++v)
                system[u][v] = m[u][v];
            system[u][4] = u == e ? 1.0 : 0.0;
        }
        double column[4];
        if (!_solveFourByFour(system, column))
            return false;
        for (int u = 0; u < 4; ++u)
            inverse[u][e] = column[u];
    }
    return true;
}

// The centre's variance from the sides' shifts: each shift moves the fit by the inverse normal matrix
// times the sum of its points' derivatives.
double sideShiftVariance(const SideSpread (&sides)[6], const RegularHexagon& h, const double (&inverse)[4][4],
                         const SamplingGrid& grid) {
    double variance = 0.0;
    for (int k = 0; k < 6; ++k) {
        const SideSpread& side = sides[k];
        if (side.count == 0)
            continue;
        const double a = h.turn + k * _kHexSixtyDegrees;
        const double reach =
            grid.pointSpacing * std::abs(std::cos(a) * grid.lineX + std::sin(a) * grid.lineY);
        const double unfilled = std::max(0.0, reach - (side.high - side.low));
        for (int e = 0; e < 2; ++e) {
            double shift = 0.0;
            for (int u = 0; u < 4; ++u)
                shift += inverse[e][u] * side.jacobianSum[u];
            variance += shift * shift * unfilled * unfilled / 12.0;
        }
    }
    return variance;
}

} // namespace

bool _hexagonCentrePlaced(const HexagonPlanePoints& all, const RegularHexagon& h, double band,
                          const SamplingGrid& grid) {
    double m[4][5] = {};
    double sumOfSquares = 0.0;
    std::size_t n = 0;
    SideSpread sides[6];
    for (const auto& [px, py] : all) {
        const auto [k, r] = _hexagonNearestSide(h, px, py);
        if (std::abs(r) > band)
            continue;
        ++n;
        sumOfSquares += r * r;
        const double a = h.turn + k * _kHexSixtyDegrees;
        const double j[4] = {-std::cos(a), -std::sin(a), -std::sin(a) * (px - h.x) + std::cos(a) * (py - h.y),
                             -1.0};
        SideSpread& side = sides[k];
        ++side.count;
        side.low = std::min(side.low, r);
        side.high = std::max(side.high, r);
        for (int u = 0; u < 4; ++u) {
            side.jacobianSum[u] += j[u];
            for (int v = 0; v < 4; ++v)
                m[u][v] += j[u] * j[v];
        }
    }
    double inverse[4][4];
    if (n <= _kLeastHexagonPoints || !invertFour(m, inverse))
        return false;
    const double residualVariance = sumOfSquares / static_cast<double>(n - 4);
    const double variance =
        residualVariance * (inverse[0][0] + inverse[1][1]) + sideShiftVariance(sides, h, inverse, grid);
    return kStandardErrors * std::sqrt(variance) <= kCentreAccuracy;
}

} // namespace ZELM
