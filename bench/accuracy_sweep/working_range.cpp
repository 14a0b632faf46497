/*
 * Draws seeded random cases from a line scanner's working range. RangeDraws turns 64-bit engine
 * output into uniform and log-uniform doubles. drawRangeScan spends draws on scanner options and
 * copies them into a Condition with a label, and rangeConditions builds the case list from
 * consecutive seeds. The order of draws is part of the contract: the scan comes first, then the
 * kind's shape, from the same RangeDraws. A sweep's run rebuilds its case from the seed alone only
 * if it draws in that same order.
 */
#include "bench/accuracy_sweep/working_range.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace ZELM::accuracy_sweep {

double RangeDraws::uniform(double low, double high) {
    // The top 53 bits of the 64-bit output, scaled by 2^-53, give a value in [0, 1) that a double
    // holds exactly, so high itself is never returned.
    return low + (high - low) * static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

double RangeDraws::logUniform(double low, double high) {
    // Equal chance per factor rather than per unit: for 20-200, the spans 20-63.2 and 63.2-200 are
    // equally likely, because 63.2 is their geometric mean.
    return std::exp(uniform(std::log(low), std::log(high)));
}

namespace {

enum class Outliers { none, far, nearSurface, burst };

const char* outlierName(Outliers o) {
    switch (o) {
    case Outliers::none:
        return "clean";
    case Outliers::far:
        return "out1.5mm";
    case Outliers::nearSurface:
        return "outnear";
    case Outliers::burst:
        return "burst";
    }
    // Only reached for a value outside the four enumerators.
    return "";
}

} // namespace

RangeScan drawRangeScan(RangeDraws& draws, std::uint64_t seed) {
    RangeScan scan;
    testing_support::ScanOptions& o = scan.options;
    o.pointSpacing = draws.logUniform(20.0, 200.0);
    o.lineSpacing = draws.logUniform(100.0, 1000.0);
    o.noiseSigma = draws.uniform(2.0, 15.0);
    o.lineAngleDegrees = draws.uniform(0.0, 60.0);
    const double tilt = draws.uniform(0.0, 45.0);
    const double azimuth = draws.uniform(0.0, 2.0 * std::numbers::pi);
    // The two tilt angles are the drawn tilt split by the azimuth, so the tilt's size and
    // direction are drawn separately. The translation is fixed.
    o.pose = testing_support::makePose(tilt * std::cos(azimuth), tilt * std::sin(azimuth),
                                       MathVector(812345.0, -456789.0, 623456.0));
    // Each offset stays within one spacing, so the grid's phase on the part varies from case to
    // case.
    o.gridOffsetX = draws.uniform(0.0, o.pointSpacing);
    o.gridOffsetY = draws.uniform(0.0, o.lineSpacing);
    o.noiseAlongWorldZ = true;
    o.seed = seed;
    // Truncating [0, 4) gives 0 to 3 with equal chance, since 4 is never drawn.
    const auto outliers = static_cast<Outliers>(static_cast<int>(draws.uniform(0.0, 4.0)));
    switch (outliers) {
    case Outliers::none:
        break;
    case Outliers::far:
        o.outlierFraction = 0.002;
        o.outlierDistance = 1500.0;
        break;
    case Outliers::nearSurface:
        o.outlierFraction = 0.003;
        o.outlierDistanceMin = 30.0;
        o.outlierDistance = 500.0;
        break;
    case Outliers::burst:
        // Truncation of [3, 9) gives bursts of 3 to 8 samples.
        o.burstCount = static_cast<int>(draws.uniform(3.0, 9.0));
        o.burstAt = draws.uniform(0.2, 0.8);
        o.burstDistance = draws.uniform(100.0, 1000.0);
        break;
    }
    const bool dropouts = draws.chance(1.0 / 3.0);
    if (dropouts) {
        o.dropoutLineFraction = 0.2;
        o.dropoutLength = draws.uniform(300.0, 3000.0);
    }
    Condition& c = scan.condition;
    // The condition mirrors the drawn options; only the x grid offset is kept in it.
    c.pose = o.pose;
    c.lineAngleDegrees = o.lineAngleDegrees;
    c.gridOffset = o.gridOffsetX;
    c.noiseSigma = o.noiseSigma;
    c.outlierFraction = o.outlierFraction;
    c.seed = seed;
    char label[160];
    std::snprintf(label, sizeof label, "#%llu ps %.0f ls %.0f s %.1f tilt %.0f %s%s",
                  static_cast<unsigned long long>(seed), o.pointSpacing, o.lineSpacing, o.noiseSigma, tilt,
                  outlierName(outliers), dropouts ? " drop" : "");
    scan.label = label;
    return scan;
}

std::vector<Condition> rangeConditions(int count, std::uint64_t firstSeed,
                                       const std::function<std::string(RangeDraws&)>& describe) {
    std::vector<Condition> conditions;
    for (int i = 0; i < count; ++i) {
        const std::uint64_t seed = firstSeed + static_cast<std::uint64_t>(i);
        RangeDraws draws(seed);
        RangeScan scan = drawRangeScan(draws, seed);
        // describe must draw after drawRangeScan, as the sweeps' run does, or the listed shape
        // would differ from the one measured.
        scan.condition.poseName = scan.label + " " + describe(draws);
        conditions.push_back(scan.condition);
    }
    return conditions;
}

} // namespace ZELM::accuracy_sweep
