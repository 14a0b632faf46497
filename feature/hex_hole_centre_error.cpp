// Where few lines cross a small hexagon at coarse spacing, a handful of points per side leave the
// centre to their scatter over the spacing: the hexagon read 31 and 38 um off where the least-squares
// hexagon of the same scan's boundary points, picked with the truth, read 28 um off. The centre counts
// as placed when twice its standard error (the noise carried through the fit's equations, and each
// side's shift by the grid's phase, below) stays within the opening's centre accuracy.
#include "feature/hex_hole_centre_error.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ZELM {

namespace {

constexpr double kCentreAccuracy = 25.0;
constexpr double kStandardErrors = 2.0;
// A boundary point stands off the rim by a part of its side's reach (the point spacing times the sine of the
// side's angle to the lines): the part is the grid's phase where its line crosses the side. The phases of a
// side follow from where the side truly lies, which the fit does not know: the side's mean offset is taken
// over every shift of its points' phases (in these steps), so phases that spread over the reach average out
// and phases that agree (crossings nearly whole spacings apart) shift the side as one (hexagons whose sides
// lay in phase read 27 and 47 um off where their scatter promised 20). The phases read off a fitted side
// also carry its turn's error, which can spread the phases of a side that truly agree (a 9 mm hexagon read
// 46 um off where they seemed to fill two thirds of the reach): the sides are also read turned by up to the
// turn's standard error either way, in these steps, and the widest centre spread counts.
constexpr int kPhaseSteps = 64;
constexpr int kTurnSteps = 4;

// A boundary point within the band: its side, its distance beyond the side's line, the side's reach and
// the derivatives of that distance by the centre, the turn and the apothem.
struct RimSample {
    int side;
    double beyond, reach;
    double jacobian[4];
};

std::vector<RimSample> rimSamples(const HexagonPlanePoints& all, const RegularHexagon& h, double band,
                                  const SamplingGrid& grid) {
    std::vector<RimSample> samples;
    samples.reserve(all.size());
    for (const auto& [px, py] : all) {
        const auto [k, r] = _hexagonNearestSide(h, px, py);
        if (std::abs(r) > band)
            continue;
        const double a = h.turn + k * _kHexSixtyDegrees;
        const double reach =
            grid.pointSpacing * std::abs(std::cos(a) * grid.lineX + std::sin(a) * grid.lineY);
        samples.push_back(
            {k,
             r,
             reach,
             {-std::cos(a), -std::sin(a), -std::sin(a) * (px - h.x) + std::cos(a) * (py - h.y), -1.0}});
    }
    return samples;
}

// The inverse of the samples' 4x4 normal matrix, a column at a time; false when singular.
bool invertNormalMatrix(const std::vector<RimSample>& samples, double (&inverse)[4][4]) {
    double m[4][4] = {};
    for (const RimSample& s : samples)
        for (int u = 0; u < 4; ++u)
            for (int v = 0; v < 4; ++v)
                m[u][v] += s.jacobian[u] * s.jacobian[v];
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

// The variances of the centre (both coordinates together) and of the turn from the sides' phases, the
// hexagon turned by the given angle.
struct PhaseSpread {
    double centre = 0.0, turn = 0.0;
};

PhaseSpread phaseSpread(const std::vector<RimSample>& samples, const double (&inverse)[4][4], double turn) {
    double moved[6][kPhaseSteps][3] = {};
    for (const RimSample& s : samples) {
        if (!(s.reach > 0.0))
            continue;
        double perOffset[3] = {0.0, 0.0, 0.0};
        for (int e = 0; e < 3; ++e)
            for (int u = 0; u < 4; ++u)
                perOffset[e] += inverse[e][u] * s.jacobian[u];
        const double phase = (s.beyond + turn * s.jacobian[2]) / s.reach;
        for (int c = 0; c < kPhaseSteps; ++c) {
            const double shifted = phase + (c + 0.5) / kPhaseSteps;
            const double offset = s.reach * (shifted - std::floor(shifted) - 0.5);
            for (int e = 0; e < 3; ++e)
                moved[s.side][c][e] += perOffset[e] * offset;
        }
    }
    PhaseSpread spread;
    for (const auto& side : moved)
        for (const auto& m : side) {
            spread.centre += (m[0] * m[0] + m[1] * m[1]) / kPhaseSteps;
            spread.turn += m[2] * m[2] / kPhaseSteps;
        }
    return spread;
}

// The noise's variance: what the residuals spread beyond the phases' own spread over each side's reach.
// The phases are counted above; their scatter counted again as noise refused hexagons 3 to 12 um off.
double noiseVariance(const std::vector<RimSample>& samples) {
    double sumOfSquares = 0.0, phaseSquares = 0.0;
    for (const RimSample& s : samples) {
        sumOfSquares += s.beyond * s.beyond;
        phaseSquares += s.reach * s.reach / 12.0;
    }
    return std::max(0.0, sumOfSquares - phaseSquares) / static_cast<double>(samples.size() - 4);
}

} // namespace

bool _hexagonCentrePlaced(const HexagonPlanePoints& all, const RegularHexagon& h, double band,
                          const SamplingGrid& grid) {
    const std::vector<RimSample> samples = rimSamples(all, h, band, grid);
    double inverse[4][4];
    if (samples.size() <= _kLeastHexagonPoints || !invertNormalMatrix(samples, inverse))
        return false;
    const double noise = noiseVariance(samples);
    const PhaseSpread asFitted = phaseSpread(samples, inverse, 0.0);
    const double turnError = std::sqrt(asFitted.turn + noise * inverse[2][2]);
    double phaseVariance = asFitted.centre;
    for (int q = -kTurnSteps; q <= kTurnSteps; ++q)
        if (q != 0)
            phaseVariance =
                std::max(phaseVariance, phaseSpread(samples, inverse, turnError * q / kTurnSteps).centre);
    const double variance = noise * (inverse[0][0] + inverse[1][1]) + phaseVariance;
    return kStandardErrors * std::sqrt(variance) <= kCentreAccuracy;
}

} // namespace ZELM
