// Every feature kind over a grid of poses, scan-line angles, grid offsets, noise and outliers, against
// known truth. Prints per kind and measure the median and worst error of the results given, how many
// results lie beyond the goal (silent wrong results), and the share refused with an error.
// Run from an optimised build: build-bench/bench/accuracy_sweep [KIND...]
#include "bench/accuracy_sweep/accuracy_sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <numbers>
#include <string_view>

#include "bench/accuracy_sweep/opening_range_sweep.h"
#include "errors/rv_exception.h"
#include "tests/support/synthetic_scan.h"

namespace ZELM::accuracy_sweep {

// The grid holds 2 x angles x offsets x levels conditions; the loops nest pose, angle, offset,
// noise, so the noise level changes fastest.
std::vector<Condition> conditionGrid(const std::vector<double>& lineAngles,
                                     const std::vector<double>& gridOffsets,
                                     const std::vector<NoiseLevel>& noise, std::uint64_t firstSeed) {
    struct Pose {
        const char* name;
        MathMatrix pose;
    };
    // The tilted pose puts the part far from the origin, where large coordinates weigh on
    // rounding.
    const Pose poses[] = {
        {"flat", MathMatrix()},
        {"tilted far", testing_support::makePose(20.0, -15.0, MathVector(812345.0, -456789.0, 623456.0))},
    };
    std::vector<Condition> conditions;
    std::uint64_t seed = firstSeed;
    for (const Pose& pose : poses)
        for (const double angle : lineAngles)
            for (const double offset : gridOffsets)
                for (const NoiseLevel& level : noise) {
                    Condition c;
                    c.poseName = pose.name;
                    c.pose = pose.pose;
                    c.lineAngleDegrees = angle;
                    c.gridOffset = offset;
                    c.noiseSigma = level.sigma;
                    c.outlierFraction = level.outlierFraction;
                    // Each condition gets its own seed, so its noise, outliers and burst can be
                    // reproduced on their own.
                    c.seed = seed++;
                    conditions.push_back(c);
                }
    return conditions;
}

std::vector<Condition> sweepConditions() {
    // That gives 2 x 4 x 2 x 2 = 32 conditions, with seeds 11 to 42.
    return conditionGrid({0.0, 5.0, 15.0, 30.0}, {0.0, 37.0}, {{0.0, 0.0}, {5.0, 0.002}}, 11);
}

namespace {

// A reflection on one line: length, distance, side and place along the line drawn from the seed.
void addBurst(testing_support::ScanOptions& options, std::uint64_t seed) {
    // The seed is scrambled first so that neighbouring seeds such as 11 and 12 still start far
    // apart.
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull;
    const auto draw = [&state] {
        // Each draw advances the xorshift state and scales its multiplied upper bits to a fraction
        // below one.
        state ^= state >> 12, state ^= state << 25, state ^= state >> 27;
        return double((state * 0x2545F4914F6CDD1Dull) >> 11) / 9007199254740992.0;
    };
    // The draws are taken in a fixed order (count, distance, side, place), and reordering them
    // would change every burst. With draw below one, int(31 * draw) runs from 0 to 30, so the
    // count runs from 20 to 50.
    options.burstCount = 20 + int(31.0 * draw());
    // The size is 100 to 2000 and the side comes from a separate draw, so for example 0.5 gives
    // 1050 and a side draw of 0.3 makes it -1050.
    options.burstDistance = (100.0 + 1900.0 * draw()) * (draw() < 0.5 ? -1.0 : 1.0);
    // The burst starts between 20% and 80% of the way along the line.
    options.burstAt = 0.2 + 0.6 * draw();
}

} // namespace

testing_support::ScanOptions scanOptions(const Condition& condition, double pointSpacing,
                                         double lineSpacing) {
    testing_support::ScanOptions options;
    options.pose = condition.pose;
    options.pointSpacing = pointSpacing;
    options.lineSpacing = lineSpacing;
    options.lineAngleDegrees = condition.lineAngleDegrees;
    options.gridOffsetX = condition.gridOffset;
    options.gridOffsetY = condition.gridOffset;
    options.noiseSigma = condition.noiseSigma;
    options.outlierFraction = condition.outlierFraction;
    options.outlierDistance = 2000.0;
    // Clean conditions have no outliers, so they get neither the lower outlier distance nor a
    // burst.
    if (condition.outlierFraction > 0.0) {
        options.outlierDistanceMin = 100.0;
        addBurst(options, condition.seed);
    }
    options.noiseAlongWorldZ = true;
    // This is the same seed as the burst, so one condition always gives the same scan.
    options.seed = condition.seed;
    return options;
}

MathVector turned(const MathMatrix& pose, const MathVector& partDirection) {
    // The pose moves points by its translation as well, and subtracting it leaves only the
    // rotation. For example, with no rotation and translation t, apply(d) is d + t, and minus t
    // gives d back.
    return pose.apply(partDirection) - pose.getTranslation();
}

double angleDegrees(const MathVector& a, const MathVector& b, bool unsignedAxis) {
    // A zero-length vector makes this division non-finite, and measure then records the case as
    // refused.
    double cosine = a.dot(b) / (a.length() * b.length());
    if (unsignedAxis)
        cosine = std::abs(cosine);
    // The clamp keeps rounding such as 1.0000000002 from sending acos outside its domain.
    return std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / std::numbers::pi;
}

double distanceFromLine(const MathVector& point, const MathVector& through, const MathVector& along) {
    const MathVector d = point - through;
    // The part of d along the line is removed, so along has to be a unit vector. For example,
    // point (3,4,0), through the origin, along x: d minus 3x is (0,4,0), at distance 4.
    return (d - d.dot(along) * along).length();
}

Outcome measure(const std::function<std::vector<double>()>& extraction) {
    Outcome outcome;
    try {
        outcome.errors = extraction();
        // A NaN or infinite error is raised as an exception so that it is counted with the
        // refusals as "non-finite result".
        for (const double e : outcome.errors)
            if (!std::isfinite(e))
                throw std::runtime_error("non-finite result");
    } catch (const std::exception& e) {
        // Only std::exception and its subclasses are caught here; errors already stored before the
        // throw stay in outcome.errors.
        outcome.refused = true;
        outcome.refusal = e.what();
    }
    return outcome;
}

} // namespace ZELM::accuracy_sweep

namespace {

using namespace ZELM::accuracy_sweep;

// The share of a goal that the rounding of the coordinates can add to an error (a few parts in 1e11 at
// a kilometre from the origin).
constexpr double kGoalRounding = 1e-9;

// The last line of a what-text: the description the user reads.
std::string lastWords(const std::string& what) {
    // Trailing tabs and newlines are removed first so that the cut finds the last non-empty line.
    // For example, "context\tdetail\n" gives "detail".
    std::string text = what;
    while (!text.empty() && (text.back() == '\t' || text.back() == '\n'))
        text.pop_back();
    const auto cut = text.find_last_of("\t\n");
    // Text with no tab or newline is returned whole.
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

// Set ACCURACY_SWEEP_CASES to see every case of a kind, not only the summary.
const bool verbose = std::getenv("ACCURACY_SWEEP_CASES") != nullptr;

void printCase(const Condition& condition, const Outcome& outcome) {
    std::printf("|   %-10s %5.1f deg, grid +%5.1f:", condition.poseName.c_str(), condition.lineAngleDegrees,
                condition.gridOffset);
    if (outcome.refused)
        std::printf(" %s", lastWords(outcome.refusal).c_str());
    for (const double e : outcome.errors)
        std::printf(" %10.3f", e);
    std::printf("\n");
}

void report(const KindSweep& sweep) {
    // A kind without its own grid runs on the common one.
    const std::vector<Condition> conditions = sweep.conditions ? sweep.conditions() : sweepConditions();
    std::vector<std::vector<double>> errors(sweep.measures.size());
    // Refusals are grouped by their last line, so one cause raised from different places is
    // counted once.
    std::map<std::string, int> refusals;
    int refused = 0;
    for (const Condition& condition : conditions) {
        const Outcome outcome = sweep.run(condition);
        if (verbose)
            printCase(condition, outcome);
        if (outcome.refused) {
            ++refused;
            ++refusals[lastWords(outcome.refusal)];
            continue;
        }
        // A result with fewer errors than measures leaves the later lists shorter, and extra
        // errors are ignored; only magnitudes are kept.
        for (std::size_t m = 0; m < sweep.measures.size() && m < outcome.errors.size(); ++m)
            errors[m].push_back(std::abs(outcome.errors[m]));
    }
    const int cases = static_cast<int>(conditions.size());
    for (std::size_t m = 0; m < sweep.measures.size(); ++m) {
        std::vector<double>& e = errors[m];
        std::sort(e.begin(), e.end());
        // For an even count this takes the upper middle, so with four errors it is e[2]. When
        // every case was refused both figures print as nan.
        const double median = e.empty() ? NAN : e[e.size() / 2];
        const double worst = e.empty() ? NAN : e.back();
        // An error exactly at the goal (an edge a point spacing off where the spacing is the goal) is within
        // it, whatever the rounding of coordinates a kilometre out adds.
        const double goal = sweep.measures[m].goal * (1.0 + kGoalRounding);
        // Only errors strictly above the widened goal count, so with goal 20 an error of exactly
        // 20 does not.
        const auto beyond = std::count_if(e.begin(), e.end(), [&](double v) { return v > goal; });
        // Beyond-goal counts are out of the cases that gave a result; refused cases are out of all
        // cases, and the same figures repeat on each measure's row.
        std::printf("| %-18s | %-20s | %10.3f | %10.3f | %6.3g | %3ld of %3d | %3d of %3d |\n",
                    sweep.kind.c_str(), sweep.measures[m].name.c_str(), median, worst, sweep.measures[m].goal,
                    static_cast<long>(beyond), cases - refused, refused, cases);
    }
    // The map prints the refusal texts in sorted order.
    for (const auto& [text, count] : refusals)
        std::printf("|   refused %3d x: %s\n", count, text.c_str());
}

} // namespace

int main(int argc, char** argv) {
    std::vector<KindSweep> sweeps = {
        cornerSweep(),           cornerNominalSweep(),    sTypeCornerSweep(30.0),
        sTypeCornerSweep(45.0),  sTypeCornerSweep(60.0),  gapFlushSweep(),
        gapFlushRoundedSweep(),  gapFlushTiltedSweep(),   gapFlushFloorSweep(),
        roundSlotSweep(),        roundSlotNominalSweep(), roundSlotTwoPassSweep(),
        roundSlotSimplexSweep(), squareSlotSweep(),       squareSlotNominalSweep(),
        hexHoleSweep(),          cylinderSweep(),         cylinderNominalSweep(),
        sphereSweep(),
    };
    for (KindSweep& hole : holeSweeps())
        sweeps.push_back(std::move(hole));
    for (KindSweep& edge : edgeSweeps())
        sweeps.push_back(std::move(edge));
    sweeps.push_back(edgeRefPairSweep());
    // The elements of the braced list are const, so each one is copied into range before it is
    // moved.
    for (KindSweep range : {cornerRangeSweep(), sTypeCornerRangeSweep(), gapFlushRangeSweep(),
                            vertexCornerRangeSweep(), vertexCornerRangeSweep(true)})
        sweeps.push_back(std::move(range));
    for (KindSweep& opening : openingRangeSweeps())
        sweeps.push_back(std::move(opening));
    for (KindSweep& ball : sphereRangeSweeps())
        sweeps.push_back(std::move(ball));
    std::printf("| kind               | measure              |     median |      worst |   goal | beyond "
                "goal | refused    |\n");
    std::printf("|--------------------|----------------------|------------|------------|--------|------------"
                "-|------------|\n");
    for (const KindSweep& sweep : sweeps) {
        // With no arguments every kind runs; otherwise a kind runs only if an argument equals its
        // name exactly, so "corner" does not select "corner nominal".
        bool wanted = argc < 2;
        for (int i = 1; i < argc; ++i)
            wanted = wanted || std::string_view(argv[i]) == sweep.kind;
        if (wanted) {
            report(sweep);
            // Flushing after each kind shows its rows while the long sweep goes on.
            std::fflush(stdout);
        }
    }
    return 0;
}
