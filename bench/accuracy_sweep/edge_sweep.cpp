// Edge, fixture edge and edge reference pair: a sheet whose edge runs along the part's y axis, with air,
// or a floor 2.5 mm below, beyond it. Truth is the edge line on the sheet, the sheet's normal and the
// direction across the edge towards it.
#include <memory>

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

} // namespace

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
    return {edgeKind("edge", floor),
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
