// Edge, fixture edge and edge reference pair: a sheet whose edge runs along the part's y axis, with air,
// or a floor 2.5 mm below, beyond it. Truth is the edge line on the sheet, the sheet's normal and the
// direction across the edge towards it.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "bench/accuracy_sweep/accuracy_sweep.h"
#include "feature/feat_edge.h"
#include "feature/feat_edge_ref_pair.h"
#include "feature/feat_fixture_edge.h"
#include "tests/support/synthetic_profiles.h"

namespace ZELM::accuracy_sweep {

namespace {

using testing_support::EdgeBeyond;
using testing_support::EdgeShape;

constexpr double kPointSpacing = 100.0;
constexpr double kLineSpacing = 250.0;
constexpr double kFloorDepth = 2500.0;

// How one sweep of the edge family sees its part and steers its record.
struct EdgeSetting {
    double edgeX;  // the sheet lies beyond it on sheetSide
    int sheetSide; // +1: the sheet ends the lines, -1: it starts them
    EdgeBeyond beyond;
    bool nominal; // SearchRadius about the true edge, orientation and direction of truth
    unsigned edgeProjection;
    unsigned edgeLocation = 0;
    double searchRadius = 1000.0;
};

EdgeShape shapeOf(const EdgeSetting& setting) {
    EdgeShape shape;
    shape.edgeX = setting.edgeX;
    shape.sheetSide = setting.sheetSide;
    shape.beyond = setting.beyond;
    shape.floorDepth = kFloorDepth;
    return shape;
}

std::unique_ptr<_ScanSet<double>> scanOf(const EdgeSetting& setting, const Condition& condition) {
    return testing_support::scanProfile(testing_support::edgeProfile(shapeOf(setting)),
                                        scanOptions(condition, kPointSpacing, kLineSpacing));
}

MathVector up(const Condition& c) {
    return turned(c.pose, MathVector(0.0, 0.0, 1.0));
}
MathVector towardEdge(const EdgeSetting& s, const Condition& c) {
    return turned(c.pose, MathVector(-s.sheetSide, 0.0, 0.0));
}

void steer(_FeatEdge<double>& record, const EdgeSetting& s, const Condition& c) {
    record.setEdgeProjection(s.edgeProjection);
    record.setEdgeLocation(s.edgeLocation);
    if (!s.nominal)
        return;
    record.setLocation(c.pose.apply(MathVector(s.edgeX, 1000.0, 0.0)));
    record.setOrientation(up(c));
    record.setDirection(towardEdge(s, c));
    record.setSearchRadius(s.searchRadius);
}

// Height above the sheet, distance across the edge, orientation and direction errors.
std::vector<double> errorsOf(const _FeatCommon<double>& result, const MathVector& direction,
                             const EdgeSetting& s, const Condition& c) {
    const MathVector d = result.getLocation().getCoordinates() - c.pose.apply(MathVector(s.edgeX, 0.0, 0.0));
    return {d.dot(up(c)), d.dot(towardEdge(s, c)), angleDegrees(result.getOrientation(), up(c), !s.nominal),
            angleDegrees(direction, towardEdge(s, c))};
}

const std::vector<Measure> kEdgeMeasures = {
    {"height [um]", 10.0}, {"across [um]", 100.0}, {"orientation [deg]", 0.1}, {"direction [deg]", 0.1}};

KindSweep edgeKind(const char* kind, const EdgeSetting& setting) {
    KindSweep sweep;
    sweep.kind = kind;
    sweep.measures = kEdgeMeasures;
    sweep.run = [setting](const Condition& condition) {
        return measure([&] {
            const auto scan = scanOf(setting, condition);
            _FeatEdge<double> record;
            steer(record, setting, condition);
            const auto result = record.extract(*scan);
            return errorsOf(*result, static_cast<const _FeatEdge<double>&>(*result).getDirection(), setting,
                            condition);
        });
    };
    return sweep;
}

KindSweep fixtureKind(const char* kind, const EdgeSetting& setting) {
    KindSweep sweep;
    sweep.kind = kind;
    sweep.measures = kEdgeMeasures;
    sweep.run = [setting](const Condition& condition) {
        return measure([&] {
            const auto scan = scanOf(setting, condition);
            _FeatFixtureEdge<double> record;
            record.setSearchDirection(setting.sheetSide > 0 ? 1u : 0u);
            steer(record, setting, condition);
            const auto result = record.extract(*scan);
            return errorsOf(*result, static_cast<const _FeatEdge<double>&>(*result).getDirection(), setting,
                            condition);
        });
    };
    return sweep;
}

// The scanner's working range, one dimension at a time: every case of a dimension takes one of its
// values, the others stay at the middle of the range (point spacing 100, line spacing 250, sigma 5, a
// floor 2.5 mm below, a 200 rounding), with the line angle, pose and grid falling differently per case.
struct RangeScan {
    double pointSpacing = 100.0;
    double lineSpacing = 250.0;
    double sigma = 5.0;
    double lineAngle = 0.0;
    double tilt = 0.0;
    double fillet = 200.0;
    EdgeBeyond beyond = EdgeBeyond::Floor;
    double floorDepth = 2500.0;
    double dropoutLineFraction = 0.0;
    double dropoutLength = 0.0;
    int burstCount = 0;
    double burstAt = 0.5;
    double burstDistance = 0.0;
    double outlierFraction = 0.0;
    double outlierMin = 0.0;
    double outlierMax = 0.0;
    double gridOffset = 0.0;
    std::uint64_t seed = 1;
    bool outliers() const { return outlierFraction > 0.0 || burstCount > 0; }
};

enum class RangeRun { Free, Fixture, Nominal, Pair };

constexpr double kRangeHalfWidth = 20000.0;
constexpr double kRangeEdgeX = -5000.0; // the sheet over the last 62% of each line
constexpr double kLeastDrop = 300.0;

// The part's pose: tilted about both axes, about a metre from the origin, or flat at it.
MathMatrix rangePose(const RangeScan& scan) {
    if (scan.tilt == 0.0)
        return MathMatrix();
    return testing_support::makePose(scan.tilt, -0.5 * scan.tilt, MathVector(812345.0, -456789.0, 623456.0));
}

testing_support::Profile rangeProfile(const RangeScan& scan) {
    EdgeShape shape;
    shape.edgeX = kRangeEdgeX;
    shape.sheetSide = 1;
    shape.beyond = scan.beyond;
    shape.floorDepth = scan.floorDepth;
    shape.halfWidth = kRangeHalfWidth;
    testing_support::Profile profile = testing_support::edgeProfile(shape);
    profile.filletRadius = scan.fillet;
    return profile;
}

testing_support::ScanOptions rangeOptions(const RangeScan& scan, bool withOutliers) {
    testing_support::ScanOptions options;
    options.pose = rangePose(scan);
    options.pointSpacing = scan.pointSpacing;
    options.lineSpacing = scan.lineSpacing;
    options.lineAngleDegrees = scan.lineAngle;
    options.gridOffsetX = scan.gridOffset;
    options.gridOffsetY = scan.gridOffset;
    options.noiseSigma = scan.sigma;
    options.noiseAlongWorldZ = true;
    options.dropoutLineFraction = scan.dropoutLineFraction;
    options.dropoutLength = scan.dropoutLength;
    if (withOutliers) {
        options.outlierFraction = scan.outlierFraction;
        options.outlierDistanceMin = scan.outlierMin;
        options.outlierDistance = scan.outlierMax;
        options.burstCount = scan.burstCount;
        options.burstAt = scan.burstAt;
        options.burstDistance = scan.burstDistance;
    }
    options.seed = scan.seed;
    return options;
}

// Where the drop-off rule puts the edge on a rounded top: the point of the rounding the least drop
// below the sheet, set back from the sharp edge. A floor nearer than the least drop has no such point:
// the edge is the wall.
double ruleInset(const RangeScan& scan) {
    const double r = scan.fillet;
    if (scan.beyond != EdgeBeyond::Floor || r < kLeastDrop || scan.floorDepth < kLeastDrop)
        return 0.0;
    return r - std::sqrt(2.0 * r * kLeastDrop - kLeastDrop * kLeastDrop);
}

// Height above the sheet, distance across the edge in point spacings, orientation and direction errors,
// then the direction found itself (to compare with another run's).
std::vector<double> rangeErrors(const _FeatCommon<double>& result, const MathVector& direction,
                                const RangeScan& scan, bool nominal) {
    const MathMatrix pose = rangePose(scan);
    const MathVector upward = turned(pose, MathVector(0.0, 0.0, 1.0));
    const MathVector toward = turned(pose, MathVector(-1.0, 0.0, 0.0));
    const MathVector truth = pose.apply(MathVector(kRangeEdgeX + ruleInset(scan), 0.0, 0.0));
    const MathVector d = result.getLocation().getCoordinates() - truth;
    return {d.dot(upward),
            d.dot(toward) / scan.pointSpacing,
            angleDegrees(result.getOrientation(), upward, !nominal),
            angleDegrees(direction, toward),
            direction.x,
            direction.y,
            direction.z};
}

std::vector<double> extractRange(RangeRun run, const RangeScan& scan, bool withOutliers) {
    const testing_support::Profile profile = rangeProfile(scan);
    const auto part = testing_support::scanProfile(profile, rangeOptions(scan, withOutliers));
    const MathMatrix pose = rangePose(scan);
    std::unique_ptr<_FeatEdge<double>> record;
    if (run == RangeRun::Fixture)
        record = std::make_unique<_FeatFixtureEdge<double>>();
    else if (run == RangeRun::Pair)
        record = std::make_unique<_FeatEdgeRefPair<double>>();
    else
        record = std::make_unique<_FeatEdge<double>>();
    if (auto* fixture = dynamic_cast<_FeatFixtureEdge<double>*>(record.get()))
        fixture->setSearchDirection(1);
    const bool nominal = run == RangeRun::Nominal || run == RangeRun::Pair;
    if (nominal) {
        record->setLocation(pose.apply(MathVector(kRangeEdgeX, 1000.0, 0.0)));
        record->setOrientation(turned(pose, MathVector(0.0, 0.0, 1.0)));
        record->setDirection(turned(pose, MathVector(-1.0, 0.0, 0.0)));
        record->setSearchRadius(1000.0);
    }
    if (run != RangeRun::Pair) {
        const auto result = record->extract(*part);
        return rangeErrors(*result, static_cast<const _FeatEdge<double>&>(*result).getDirection(), scan, nominal);
    }
    // The CAD reference: exact lines on a grid shifted by half a line.
    RangeScan cad = scan;
    cad.sigma = 0.0;
    cad.dropoutLineFraction = 0.0;
    cad.gridOffset += 0.5 * scan.lineSpacing;
    const auto reference = testing_support::scanProfile(profile, rangeOptions(cad, false));
    const auto result = static_cast<_FeatEdgeRefPair<double>&>(*record).extractPair(*reference, *part);
    return rangeErrors(*result, result->getDirection(), scan, true);
}

struct RangeDimension {
    const char* name;
    std::vector<RangeScan> scans;
};

// Each value of a dimension over four cases: line angles 0, 10, 20 and 30, flat or tilted 20 degrees
// far from the origin, the grid shifted by some tens of micrometres.
template <class Set> RangeDimension dimension(const char* name, const std::vector<double>& values, Set set) {
    RangeDimension d{name, {}};
    std::uint64_t seed = 101;
    for (const double value : values)
        for (int j = 0; j < 4; ++j) {
            RangeScan scan;
            scan.lineAngle = 10.0 * j;
            scan.tilt = j % 2 == 0 ? 0.0 : 20.0;
            scan.gridOffset = 17.0 + 23.0 * j;
            scan.seed = seed++;
            set(scan, value);
            d.scans.push_back(scan);
        }
    return d;
}

std::vector<RangeDimension> rangeDimensions() {
    const auto nearSurface = [](RangeScan& s, double fraction, double from, double to) {
        s.outlierFraction = fraction;
        s.outlierMin = from;
        s.outlierMax = to;
    };
    return {
        dimension("point spacing", {20.0, 35.0, 50.0, 100.0, 150.0, 200.0},
                  [](RangeScan& s, double v) { s.pointSpacing = v; }),
        dimension("line spacing", {100.0, 250.0, 500.0, 1000.0}, [](RangeScan& s, double v) { s.lineSpacing = v; }),
        dimension("sigma", {2.0, 5.0, 10.0, 15.0}, [](RangeScan& s, double v) { s.sigma = v; }),
        dimension("line angle", {0.0, 15.0, 30.0, 45.0, 60.0}, [](RangeScan& s, double v) { s.lineAngle = v; }),
        dimension("tilt", {0.0, 15.0, 30.0, 45.0}, [](RangeScan& s, double v) { s.tilt = v; }),
        dimension("rounding", {0.0, 500.0, 1000.0, 2000.0, 3000.0},
                  [](RangeScan& s, double v) {
                      s.fillet = v;
                      s.floorDepth = std::max(2500.0, 2.5 * v);
                  }),
        // 0 stands for air beyond the edge.
        dimension("floor depth", {0.0, 100.0, 200.0, 300.0, 500.0, 1000.0, 2000.0},
                  [](RangeScan& s, double v) {
                      s.beyond = v == 0.0 ? EdgeBeyond::Air : EdgeBeyond::Floor;
                      s.floorDepth = v;
                      s.fillet = std::min(200.0, 0.25 * v);
                  }),
        dimension("lines", {7.0, 10.0, 20.0, 40.0, 161.0},
                  [](RangeScan& s, double v) { s.lineSpacing = 2.0 * kRangeHalfWidth / (v - 1.0); }),
        dimension("dropouts", {0.1, 0.2},
                  [](RangeScan& s, double v) {
                      s.dropoutLineFraction = v;
                      s.dropoutLength = s.seed % 2 == 0 ? 500.0 : 2000.0;
                  }),
        dimension("burst", {300.0, 1000.0, -1000.0},
                  [](RangeScan& s, double v) {
                      s.burstCount = s.seed % 2 == 0 ? 5 : 20;
                      s.burstAt = s.seed % 4 < 2 ? 0.3 : 0.75;
                      s.burstDistance = v;
                  }),
        dimension("near-surf outliers", {0.002, 0.005},
                  [&](RangeScan& s, double v) {
                      nearSurface(s, v, s.seed % 2 == 0 ? 100.0 : 500.0, s.seed % 2 == 0 ? 500.0 : 2000.0);
                  }),
        dimension("fine + outliers", {20.0, 30.0, 50.0},
                  [&](RangeScan& s, double v) {
                      s.pointSpacing = v;
                      nearSurface(s, s.seed % 2 == 0 ? 0.002 : 0.005, 100.0, 2000.0);
                  }),
    };
}

const std::vector<Measure> kRangeMeasures = {{"height [um]", 10.0},
                                             {"across [spacings]", 1.0},
                                             {"orientation [deg]", 0.1},
                                             {"direction [deg]", 0.1},
                                             {"height vs clean [um]", 2.0},
                                             {"direction vs clean", 0.02}};

// One sweep per kind and dimension; with outliers, also how far the result moved from that of the
// same scan without them (a fifth of the goal at most).
KindSweep rangeSweep(const std::string& kind, RangeRun run, const RangeDimension& dimension) {
    KindSweep sweep;
    sweep.kind = kind + ": " + dimension.name;
    sweep.measures = kRangeMeasures;
    const bool outliers = dimension.scans.front().outliers();
    if (!outliers)
        sweep.measures.resize(4);
    const auto scans = std::make_shared<std::vector<RangeScan>>(dimension.scans);
    sweep.conditions = [scans] {
        std::vector<Condition> conditions;
        for (std::size_t i = 0; i < scans->size(); ++i) {
            Condition c;
            c.poseName = std::to_string(i);
            c.lineAngleDegrees = (*scans)[i].lineAngle;
            c.gridOffset = (*scans)[i].gridOffset;
            c.seed = i;
            conditions.push_back(c);
        }
        return conditions;
    };
    sweep.run = [scans, run, outliers](const Condition& condition) {
        const RangeScan& scan = (*scans)[condition.seed];
        Outcome outcome = measure([&] { return extractRange(run, scan, true); });
        if (outcome.refused)
            return outcome;
        const MathVector direction(outcome.errors[4], outcome.errors[5], outcome.errors[6]);
        outcome.errors.resize(4);
        if (!outliers)
            return outcome;
        Outcome clean = measure([&] { return extractRange(run, scan, false); });
        if (clean.refused) {
            while (!clean.refusal.empty() && (clean.refusal.back() == '\n' || clean.refusal.back() == '\t'))
                clean.refusal.pop_back();
            clean.refusal += " (the scan without outliers)";
            return clean;
        }
        outcome.errors.push_back(outcome.errors[0] - clean.errors[0]);
        outcome.errors.push_back(
            angleDegrees(direction, MathVector(clean.errors[4], clean.errors[5], clean.errors[6])));
        return outcome;
    };
    return sweep;
}

} // namespace

std::vector<KindSweep> edgeRangeSweeps();

std::vector<KindSweep> edgeSweeps() {
    // The sheet over 62% of each line (or 30%: narrow), ending it.
    const EdgeSetting floor{-5000.0, 1, EdgeBeyond::Floor, false, 0};
    const EdgeSetting narrow{8000.0, 1, EdgeBeyond::Floor, false, 0};
    const EdgeSetting nominal{-5000.0, 1, EdgeBeyond::Floor, true, 0};
    const EdgeSetting nominalHead{5000.0, -1, EdgeBeyond::Floor, true, 0};
    const EdgeSetting projected{-5000.0, 1, EdgeBeyond::Air, false, 1};
    const EdgeSetting headFloor{5000.0, -1, EdgeBeyond::Floor, false, 0};
    const EdgeSetting headNarrow{-8000.0, -1, EdgeBeyond::Floor, false, 0};
    // Bands narrower than the drop to the floor or the bend, and one that takes in the floor.
    const EdgeSetting band{-5000.0, 1, EdgeBeyond::Floor, true, 0, 0, 600.0};
    const EdgeSetting bandHeadBent{5000.0, -1, EdgeBeyond::Bent, true, 0, 0, 600.0};
    const EdgeSetting bandExtreme{-5000.0, 1, EdgeBeyond::Floor, true, 0, 1, 600.0};
    const EdgeSetting bandHeadExtreme{5000.0, -1, EdgeBeyond::Bent, true, 0, 1, 600.0};
    const EdgeSetting wideBand{5000.0, -1, EdgeBeyond::Floor, true, 0, 0, 5000.0};
    std::vector<KindSweep> sweeps = {edgeKind("edge", floor),
            edgeKind("edge narrow", narrow),
            edgeKind("edge nominal", nominal),
            edgeKind("edge nominal head", nominalHead),
            edgeKind("edge band", band),
            edgeKind("edge band head bent", bandHeadBent),
            edgeKind("edge band extreme", bandExtreme),
            edgeKind("edge band bent extr", bandHeadExtreme),
            edgeKind("edge wide band head", wideBand),
            edgeKind("edge projected", projected),
            fixtureKind("fixture edge", headFloor),
            fixtureKind("fixture narrow", narrow),
            fixtureKind("fixture head narrow", headNarrow)};
    for (KindSweep& range : edgeRangeSweeps())
        sweeps.push_back(std::move(range));
    return sweeps;
}

// The edge kinds over the scanner's working range, one sweep per kind and dimension.
std::vector<KindSweep> edgeRangeSweeps() {
    const struct {
        const char* name;
        RangeRun run;
    } kinds[] = {{"edge", RangeRun::Free},
                 {"fixture edge", RangeRun::Fixture},
                 {"edge nominal", RangeRun::Nominal},
                 {"edge ref pair", RangeRun::Pair}};
    std::vector<KindSweep> sweeps;
    for (const RangeDimension& dimension : rangeDimensions())
        for (const auto& kind : kinds)
            sweeps.push_back(rangeSweep(kind.name, kind.run, dimension));
    return sweeps;
}

// The reference set is the exact (CAD) scan of the part with its grid shifted by half a line; the part
// set is the condition's scan. Measures: the part edge as above, then the reference edge's height and
// distance across.
KindSweep edgeRefPairSweep() {
    KindSweep sweep;
    sweep.kind = "edge ref pair";
    sweep.measures = kEdgeMeasures;
    sweep.measures.push_back({"ref height [um]", 10.0});
    sweep.measures.push_back({"ref across [um]", 100.0});
    sweep.run = [](const Condition& condition) {
        return measure([&] {
            const EdgeSetting setting{-5000.0, 1, EdgeBeyond::Air, true, 0};
            Condition cad = condition;
            cad.noiseSigma = 0.0;
            cad.outlierFraction = 0.0;
            cad.gridOffset += 0.5 * kLineSpacing;
            const auto reference = scanOf(setting, cad);
            const auto part = scanOf(setting, condition);
            _FeatEdgeRefPair<double> record;
            record.setSearchDirection(1);
            steer(record, setting, condition);
            const auto result = record.extractPair(*reference, *part);
            std::vector<double> errors = errorsOf(*result, result->getDirection(), setting, condition);
            const EdgePair<double> pair = result->getEdgePair();
            const std::vector<double> ref =
                errorsOf(pair.reference, pair.reference.getDirection(), setting, cad);
            errors.push_back(ref[0]);
            errors.push_back(ref[1]);
            return errors;
        });
    };
    return sweep;
}

} // namespace ZELM::accuracy_sweep
