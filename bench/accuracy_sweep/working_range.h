#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/accuracy_sweep/accuracy_sweep.h"
#include "tests/support/synthetic_scan.h"

namespace ZELM::accuracy_sweep {

// Seeded draws for one case of the working range (mt19937_64 with our own conversions, so every machine
// draws the same cases).
class RangeDraws {
public:
    explicit RangeDraws(std::uint64_t seed) : engine_(seed) {}
    double uniform(double low, double high);
    double logUniform(double low, double high);
    bool chance(double probability) { return uniform(0.0, 1.0) < probability; }

private:
    std::mt19937_64 engine_;
};

// A scan drawn from a line scanner's working range: point spacing 20-200 um, line spacing 0.1-1 mm,
// sigma 2-15 um, lines 0-60 degrees off square, the part tilted 0-45 degrees about a metre away, and a
// quarter each without outliers, with 0.2% outliers of +-1.5 mm, with 0.3% near-surface outliers of
// 30-500 um, or with a burst of a few samples on one line; a third of the scans lose a stretch of
// 0.3-3 mm on a fifth of their lines. `label` names the draw for the case listing.
struct RangeScan {
    Condition condition;
    testing_support::ScanOptions options;
    std::string label;
};
RangeScan drawRangeScan(RangeDraws& draws, std::uint64_t seed);

// `count` cases whose seeds count up from firstSeed; each condition's pose name is the label of its scan
// and of the kind's shape (`describe` draws the shape after the scan from the same draws).
std::vector<Condition> rangeConditions(int count, std::uint64_t firstSeed,
                                       const std::function<std::string(RangeDraws&)>& describe);

} // namespace ZELM::accuracy_sweep
