#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/math_matrix.h"
#include "core/math_vector.h"
#include "tests/support/synthetic_scan.h"

namespace ZELM::accuracy_sweep {

// How a scan of the sweep is taken: the part's pose, the scan lines' angle to the feature (degrees off
// square to it), where the grid falls, noise along the view axis and outliers.
struct Condition {
    std::string poseName;
    MathMatrix pose;
    double lineAngleDegrees = 0.0;
    double gridOffset = 0.0; // along and across the lines, micrometres
    double noiseSigma = 0.0;
    double outlierFraction = 0.0;
    std::uint64_t seed = 1;
};

// Noise along the view axis and the share of outliers of one level of the grid.
struct NoiseLevel {
    double sigma;
    double outlierFraction;
};

// Both poses (flat at the origin, tilted about 1 m away) x line angles x grid offsets x noise levels, in
// that order, with seeds counting up from firstSeed.
std::vector<Condition> conditionGrid(const std::vector<double>& lineAngles,
                                     const std::vector<double>& gridOffsets,
                                     const std::vector<NoiseLevel>& noise, std::uint64_t firstSeed);

// The common grid: line angles 0/5/15/30, two grid offsets, clean and noisy (sigma 5 um with 0.2%
// outliers and a burst, see scanOptions).
std::vector<Condition> sweepConditions();

// The scanner options for a condition; the kind chooses its spacings. A condition with outliers draws
// them near the surface and beyond, 0.1 to 2 mm on either side, and adds a reflection: a burst of 20 to
// 50 consecutive points of one line 0.1 to 2 mm off, its length, distance, side and place drawn from the
// seed.
testing_support::ScanOptions scanOptions(const Condition& condition, double pointSpacing, double lineSpacing);

// A direction of the part in world coordinates (the pose's rotation only).
MathVector turned(const MathMatrix& pose, const MathVector& partDirection);
// The angle between two directions in degrees; `unsigned` ignores the sign of either.
double angleDegrees(const MathVector& a, const MathVector& b, bool unsignedAxis = false);
// The distance of a point from the line through `through` along unit `along`.
double distanceFromLine(const MathVector& point, const MathVector& through, const MathVector& along);

// One extraction of the sweep: the errors of its measures against truth, or the error text it raised.
struct Outcome {
    std::vector<double> errors; // one per measure of the kind, in its units
    bool refused = false;
    std::string refusal;
};

// Runs an extraction, turning any exception into a refusal.
Outcome measure(const std::function<std::vector<double>()>& extraction);

struct Measure {
    std::string name; // e.g. "line [um]"
    double goal;      // largest error a result may have
};

struct KindSweep {
    std::string kind;
    std::vector<Measure> measures;
    std::function<Outcome(const Condition&)> run;
    // The kind's own grid where the common one does not fit it (empty: sweepConditions()).
    std::function<std::vector<Condition>()> conditions;
};

// A sphere cap: a small ball seen as a shallow cap and a larger one seen as a deep one.
KindSweep sphereSweep();
// Balls of 3-25 mm seen as caps of 30-90 degrees over the working range, and their yardstick.
std::vector<KindSweep> sphereRangeSweeps();

// Plates and parts turned 0/30/60/90 degrees in their plane (the condition's line angle), flat at the
// origin or tilted about a metre away, five grid offsets, sigma 5 um with 0.3% outliers.
std::vector<Condition> plateConditions();

// Each kind's sweep, defined in a file of its own.
KindSweep cornerSweep();
// The corner with a nominal: a slice across the line around the nominal location.
KindSweep cornerNominalSweep();
// A sharp step whose middle face falls at the given slope.
KindSweep sTypeCornerSweep(double middleSlopeDegrees);
// Each kind over the scanner's working range (working_range.h), one sweep each.
KindSweep cornerRangeSweep();
KindSweep sTypeCornerRangeSweep();
KindSweep gapFlushRangeSweep();
// With yardstick, a least-squares plane to each face's points of the same scans, the three crossed.
KindSweep vertexCornerRangeSweep(bool yardstick = false);
// The edge and fixture edge over several parts and settings, one sweep each.
std::vector<KindSweep> edgeSweeps();
KindSweep edgeRefPairSweep();
KindSweep gapFlushSweep();
KindSweep gapFlushRoundedSweep();
KindSweep gapFlushTiltedSweep();
// Sharp and rounded borders over a floor seen through the gap.
KindSweep gapFlushFloorSweep();
KindSweep roundSlotSweep();
KindSweep roundSlotNominalSweep();
KindSweep roundSlotTwoPassSweep();
KindSweep roundSlotSimplexSweep();
KindSweep squareSlotSweep();
KindSweep squareSlotNominalSweep();
KindSweep hexHoleSweep();
// The round hole by each circle fit, also at point spacing 25 um and with outliers of +-3 mm.
std::vector<KindSweep> holeSweeps();
KindSweep cylinderSweep();
KindSweep cylinderNominalSweep();

} // namespace ZELM::accuracy_sweep
