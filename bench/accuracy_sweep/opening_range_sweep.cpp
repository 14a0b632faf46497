// Openings and round shapes over a line scanner's whole working range: every case draws, from its seed,
// the feature's size, the point and line spacing, the noise, the angle of the lines to the feature, the
// part's tilt and the kind of stray data (outliers, near-surface outliers, a burst, dropouts). Beside
// each kind a yardstick: a plain least-squares fit of the right shape to the points the kind published
// as its boundary (or surface) points, with the same measures, so a kind far above it has a fault.
#include "bench/accuracy_sweep/opening_range_sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <random>

#include "bench/accuracy_sweep/opening_yardsticks.h"
#include "errors/no_what.h"
#include "feature/feat_cylinder.h"
#include "feature/feat_hex_hole.h"
#include "feature/feat_hole.h"
#include "feature/feat_round_slot.h"
#include "feature/feat_square_slot.h"
#include "tests/support/synthetic_cylinder.h"
#include "tests/support/synthetic_hex_hole.h"
#include "tests/support/synthetic_scan.h"
#include "tests/support/synthetic_slot.h"

namespace ZELM::accuracy_sweep {

namespace {

// Each range sweep runs this many cases, on consecutive seeds from its own first seed.
constexpr int kScenes = 40;

// One scan drawn from the range.
struct Scene {
    // The drawn values the case is named by, with the full scan recipe in options; slots and
    // hexagons take lineAngle as the shape's turn and set the scan lines to 0 instead.
    double pointSpacing;
    double lineSpacing;
    double sigma;
    double lineAngle; // the lines' angle to the feature, degrees
    double tilt;      // degrees
    testing_support::ScanOptions options;
};

// A fresh distribution per call, so each value takes the next draws of the shared engine; any
// change in the order or number of draws changes every later value of the case.
double uniform(std::mt19937_64& random, double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
}

// Uniform in the logarithm, so each factor of the range is equally likely: over 20 to 150 the
// median is about sqrt(20 * 150) = 54.8, not 85.
double logUniform(std::mt19937_64& random, double low, double high) {
    return std::exp(uniform(random, std::log(low), std::log(high)));
}

// lineAngleHigh is 90 for slots and cylinders and 60 for holes and hexagons. The draws run in a
// fixed order, and the shape's own draws follow them on the same engine.
Scene drawScene(std::mt19937_64& random, double lineAngleHigh) {
    Scene s;
    s.pointSpacing = logUniform(random, 20.0, 150.0);
    s.lineSpacing = logUniform(random, 100.0, 800.0);
    s.sigma = uniform(random, 2.0, 15.0);
    s.lineAngle = uniform(random, 0.0, lineAngleHigh);
    s.tilt = uniform(random, 0.0, 45.0);
    // A random turn splits the tilt between makePose's first two angles, so the part leans by tilt
    // degrees towards a random side: tilt 30, turn 90 degrees gives (0, 30).
    const double turn = uniform(random, 0.0, 2.0 * std::numbers::pi);
    testing_support::ScanOptions& o = s.options;
    o.pose = testing_support::makePose(s.tilt * std::cos(turn), s.tilt * std::sin(turn),
                                       MathVector(812345.0, -456789.0, 623456.0));
    o.pointSpacing = s.pointSpacing;
    o.lineSpacing = s.lineSpacing;
    o.noiseSigma = s.sigma;
    o.noiseAlongWorldZ = true;
    // Offsets within one spacing move where the grid falls on the feature from case to case.
    o.gridOffsetX = uniform(random, 0.0, s.pointSpacing);
    o.gridOffsetY = uniform(random, 0.0, s.lineSpacing);
    // The scan's own noise seed comes from the stream too, so the seed alone repeats the whole
    // case.
    o.seed = random();
    // Every case carries these outliers; the near-surface case narrows their distance to 50 to 500
    // instead.
    o.outlierFraction = 0.003;
    o.outlierDistance = 1500.0;
    // One of four kinds of stray data, each drawn with about a quarter of the cases.
    switch (random() % 4) {
    case 0: // the common outliers only
        break;
    case 1: // near-surface strays
        o.outlierDistanceMin = 50.0;
        o.outlierDistance = 500.0;
        break;
    case 2: // a reflection on one line
        o.burstCount = 20;
        o.burstAt = uniform(random, 0.2, 0.8);
        o.burstDistance = 300.0;
        break;
    default: // dropouts
        o.dropoutLineFraction = 0.1;
        o.dropoutLength = uniform(random, 200.0, 1500.0);
        break;
    }
    return s;
}

// The case's scene as its name, so the verbose listing shows what was drawn.
std::string describe(const Scene& s, const char* shape) {
    // snprintf cuts a longer text at the buffer's end rather than overflowing it.
    char text[160];
    std::snprintf(text, sizeof text, "%s ps %.0f ls %.0f s %.1f ang %.1f tilt %.0f", shape, s.pointSpacing,
                  s.lineSpacing, s.sigma, s.lineAngle, s.tilt);
    return text;
}

// kScenes cases from the first seed on, each named after its scene.
template <class Draw> std::vector<Condition> seeds(std::uint64_t first, Draw&& name) {
    // The run draws its case again from condition.seed, so each name shows the very scene that run
    // measures.
    std::vector<Condition> conditions(kScenes);
    for (int i = 0; i < kScenes; ++i) {
        conditions[i].seed = first + static_cast<std::uint64_t>(i);
        conditions[i].poseName = name(conditions[i].seed);
    }
    return conditions;
}

// A refusal without a text of its own (a geometry error from inside a fit) is named by its class.
Outcome named(Outcome outcome) {
    // Only refusals carrying NO_WHAT are changed: their newlines and tabs become spaces so the
    // refusal reads on one line; other refusals pass through as they are.
    if (outcome.refused && outcome.refusal.find(NO_WHAT) != std::string::npos) {
        std::string classes;
        for (const char c : outcome.refusal)
            classes += c == '\n' || c == '\t' ? ' ' : c;
        outcome.refusal = classes;
    }
    return outcome;
}

// Goals of the openings: centre, axis (slots), normal, width or radius, length.
const std::vector<Measure> kSlotMeasures = {{"centre [um]", 25.0}, {"direction [deg]", 0.1},
                                            {"normal [deg]", 0.1}, {"width-bias [um]", 60.0},
                                            {"length-bias [um]", 60.0}};

// Which record a slot row extracts with: a round slot with fit option 0 or 1, or a square slot.
enum class SlotRoad { RoundEdges, RoundSimplex, Square };

struct SlotCase {
    testing_support::PlateWithSlot shape;
    Scene scene;
};

// The drawn line angle turns the slot while the scan lines stay at 0, so it is the angle between
// the lines and the slot. Width 10000 with factor 2.5 gives length 25000, and halfWidth 12500 +
// 10000 = 22500 leaves plate beyond each end.
SlotCase drawSlot(std::uint64_t seed, bool round) {
    std::mt19937_64 random(seed);
    SlotCase c;
    c.scene = drawScene(random, 90.0);
    c.shape.width = logUniform(random, 3000.0, 20000.0);
    c.shape.length = std::min(60000.0, c.shape.width * uniform(random, 2.0, 3.0));
    c.shape.angleDegrees = c.scene.lineAngle;
    c.shape.roundEnds = round;
    c.shape.halfWidth = c.shape.length / 2.0 + std::max(5000.0, c.shape.width);
    c.scene.options.lineAngleDegrees = 0.0;
    return c;
}

// A size error with the boundary points' bias removed: they are the last sheet points before the
// opening, so sizes read large by up to about one point spacing.
double beyondBias(double error, double pointSpacing) {
    // With point spacing 50: an error of 80 reads 30, one of 30 reads 0, and -20 stays -20, so
    // only a surplus beyond one spacing, or a shortfall, counts.
    return error > pointSpacing ? error - pointSpacing : (error > 0.0 ? 0.0 : error);
}

double turnDegrees(double radians) {
    // remainder against 180 folds the angle into -90 to 90, so an axis found reversed is no error:
    // 179 degrees reads 1.
    const double degrees = std::remainder(radians * 180.0 / std::numbers::pi, 180.0);
    return std::abs(degrees);
}

// a runs along the slot and b across it, both folded into one quadrant. Round ends test the
// distance to the core segment: width 10000, length 30000, point (12000, 3000) gives hypot(2000,
// 3000) = 3606 < 5000, inside.
bool inSlot(const PlanePoint& p, const testing_support::PlateWithSlot& shape) {
    const double turn = shape.angleDegrees * std::numbers::pi / 180.0;
    const double a = std::abs(std::cos(turn) * p[0] + std::sin(turn) * p[1]);
    const double b = std::abs(-std::sin(turn) * p[0] + std::cos(turn) * p[1]);
    const double r = shape.width / 2.0;
    if (!shape.roundEnds)
        return a < shape.length / 2.0 && b < r;
    return std::hypot(std::max(a - (shape.length / 2.0 - r), 0.0), b) < r;
}

// The yardstick works in part coordinates, where the true centre is the origin, so its centre
// error is the fit's distance from it; it fits no normal and reports 0 there. The road only
// matters for the extracted rows.
std::vector<double> slotErrors(const SlotCase& c, SlotRoad road, bool yardstick) {
    const auto scan = testing_support::scanPlateWithSlot(c.shape, c.scene.options);
    const MathMatrix& pose = c.scene.options.pose;
    const double length = c.shape.length;
    const double width = c.shape.width;
    const double ps = c.scene.pointSpacing;
    if (yardstick) {
        const double turn = c.shape.angleDegrees * std::numbers::pi / 180.0;
        const SlotEstimate fit = fitSlotOutline(
            openingBoundaryInPart(*scan, pose, ps, 300.0, [&](const PlanePoint& p) { return inSlot(p, c.shape); }),
            turn, length, width, c.shape.roundEnds);
        return {std::hypot(fit.x, fit.y), turnDegrees(fit.turn - turn), 0.0, beyondBias(fit.width - width, ps),
                beyondBias(fit.length - length, ps)};
    }
    const MathVector centre = pose.getTranslation();
    const MathVector normal = turned(pose, MathVector(0.0, 0.0, 1.0));
    const MathVector along = testing_support::slotDirection(c.shape, pose);
    // The nominal is given the true centre, normal, axis and sizes, with end radius half the width
    // for round slots.
    std::unique_ptr<_FeatCommon<double>> result;
    if (road == SlotRoad::Square) {
        _FeatSquareSlot<double> nominal(_GeoPoint<double>(centre), normal, along, length, width);
        result = nominal.extract(*scan);
    } else {
        _FeatRoundSlot<double> nominal(_GeoPoint<double>(centre), normal, along, length, width, width / 2.0);
        nominal.setFitOption(road == SlotRoad::RoundSimplex ? 1 : 0);
        result = nominal.extract(*scan);
    }
    const auto& slot = dynamic_cast<const _FeatSlot<double>&>(*result);
    return {(slot.getLocation().getCoordinates() - centre).length(),
            angleDegrees(slot.getDirection(), along, true), angleDegrees(slot.getOrientation(), normal, true),
            beyondBias(slot.getWidth() - width, ps), beyondBias(slot.getLength() - length, ps)};
}

// Run and names draw the same case from each seed; every road but Square draws round ends, so both
// round yardstick rows measure the same cases.
KindSweep slotRange(const char* kind, SlotRoad road, bool yardstick) {
    KindSweep sweep;
    sweep.kind = kind;
    sweep.measures = kSlotMeasures;
    sweep.run = [road, yardstick](const Condition& condition) {
        const SlotCase c = drawSlot(condition.seed, road != SlotRoad::Square);
        return named(measure([&] { return slotErrors(c, road, yardstick); }));
    };
    sweep.conditions = [road] {
        return seeds(7001, [road](std::uint64_t seed) {
            const SlotCase c = drawSlot(seed, road != SlotRoad::Square);
            char size[48];
            std::snprintf(size, sizeof size, "%.1fx%.1f", c.shape.length / 1000.0, c.shape.width / 1000.0);
            return describe(c.scene, size);
        });
    };
    return sweep;
}

struct CylinderCase {
    testing_support::CylinderAcrossLines shape;
    Scene scene;
    // Set for every case, but used only by the rows that pass withLength.
    double length; // of the nominal, for the rows that give one
};

// Coverage beyond what one scanner sees (about half the cylinder) comes from several views, each of at
// most 180 degrees, merged into one set.
CylinderCase drawCylinder(std::uint64_t seed) {
    std::mt19937_64 random(seed);
    CylinderCase c;
    c.scene = drawScene(random, 90.0);
    c.shape.radius = logUniform(random, 3000.0, 40000.0);
    c.shape.coverageDegrees = uniform(random, 90.0, 360.0);
    c.shape.views = static_cast<int>(std::ceil(c.shape.coverageDegrees / 180.0));
    c.shape.angleToLinesDegrees = c.scene.lineAngle;
    c.shape.halfWidth = std::max(3.0 * c.shape.radius, 15000.0);
    c.scene.tilt = std::min(c.scene.tilt, 90.0 - c.shape.coverageDegrees / c.shape.views / 2.0);
    c.scene.options.lineAngleDegrees = 0.0;
    c.length = uniform(random, 0.3, 1.0) * 2.0 * c.shape.halfWidth;
    return c;
}

// The yardstick fits in part coordinates, where the true axis passes through the origin along
// partAxis; it gets half the nominal length only with withLength, else 0.
std::vector<double> cylinderErrors(const CylinderCase& c, bool withLength, bool yardstick) {
    const auto scan = testing_support::scanCylinder(c.shape, c.scene.options);
    const MathMatrix& pose = c.scene.options.pose;
    const MathVector partAxis = testing_support::cylinderAxisDirection(c.shape);
    if (yardstick) {
        const CylinderEstimate fit =
            fitCylinderInPart(*scan, pose, partAxis, c.shape.radius, 300.0, withLength ? c.length / 2.0 : 0.0);
        return {distanceFromLine(fit.through, MathVector(), partAxis), angleDegrees(fit.along, partAxis, true),
                fit.radius - c.shape.radius};
    }
    const MathVector through = pose.getTranslation();
    const MathVector along = turned(pose, partAxis);
    // Length 0 is passed for the rows without a length, and only length rows get a search radius
    // of 1.5 radii.
    _FeatCylinder<double> nominal(_GeoPoint<double>(through), along, c.shape.radius, withLength ? c.length : 0.0);
    if (withLength)
        nominal.setSearchRadius(1.5 * c.shape.radius);
    const auto result = nominal.extract(*scan);
    const auto& cylinder = dynamic_cast<const _FeatCylinder<double>&>(*result);
    // The place error is the distance from the true axis line, so a shift along the axis costs
    // nothing.
    return {distanceFromLine(cylinder.getLocation().getCoordinates(), through, along),
            angleDegrees(cylinder.getDirection(), along, true), cylinder.getRadius() - c.shape.radius};
}

// Seeds from 9001; the length is added to the name only for the length rows, reusing the size
// buffer after describe has copied it.
KindSweep cylinderRange(const char* kind, bool withLength, bool yardstick) {
    KindSweep sweep;
    sweep.kind = kind;
    sweep.measures = {{"axis place [um]", 25.0}, {"axis [deg]", 0.1}, {"radius [um]", 60.0}};
    sweep.run = [withLength, yardstick](const Condition& condition) {
        const CylinderCase c = drawCylinder(condition.seed);
        return named(measure([&] { return cylinderErrors(c, withLength, yardstick); }));
    };
    sweep.conditions = [withLength] {
        return seeds(9001, [withLength](std::uint64_t seed) {
            const CylinderCase c = drawCylinder(seed);
            char size[64];
            std::snprintf(size, sizeof size, "r%.1f cov%.0f/%d", c.shape.radius / 1000.0, c.shape.coverageDegrees,
                          c.shape.views);
            std::string name = describe(c.scene, size);
            if (withLength) {
                std::snprintf(size, sizeof size, " len %.1f", c.length / 1000.0);
                name += size;
            }
            return name;
        });
    };
    return sweep;
}

struct HoleCase {
    testing_support::PlateWithHole shape;
    Scene scene;
};

// A round hole does not turn, so the drawn angle goes to the scan lines themselves, 0 to 60
// degrees. The plate reaches past the rim by the radius or 5 mm, whichever is larger.
HoleCase drawHole(std::uint64_t seed) {
    std::mt19937_64 random(seed);
    HoleCase c;
    c.scene = drawScene(random, 60.0);
    c.shape.holeRadius = logUniform(random, 1500.0, 15000.0);
    c.shape.halfWidth = c.shape.holeRadius + std::max(5000.0, c.shape.holeRadius);
    c.scene.options.lineAngleDegrees = c.scene.lineAngle;
    return c;
}

// The truth of the centre is the bore's axis; of the radius, where the surface leaves the sheet's plane:
// the chamfer's top edge, or the bore (under a burr, whose lip stands on the sheet).
std::vector<double> holeErrors(const HoleCase& c, int fitOption, bool yardstick) {
    const auto scan = testing_support::scanPlateWithHole(c.shape, c.scene.options);
    const MathMatrix& pose = c.scene.options.pose;
    // The radius where the surface leaves the sheet: the bore plus any chamfer width.
    const double r = c.shape.holeRadius + c.shape.chamferWidth;
    const double ps = c.scene.pointSpacing;
    if (yardstick) {
        // The sheet within its noise where a chamfer's points below it are the opening's.
        const double offSheet = c.shape.chamferWidth > 0.0 ? 4.0 * c.scene.sigma : 300.0;
        const auto fit = fitCircleOutline(
            openingBoundaryInPart(*scan, pose, ps, offSheet,
                                  [&](const PlanePoint& p) { return std::hypot(p[0], p[1]) < r; }),
            r);
        // fit[0] and fit[1] are the centre in part coordinates and fit[2] the radius; no normal is
        // fitted, so that error is 0.
        return {std::hypot(fit[0], fit[1]), 0.0, beyondBias(fit[2] - r, ps)};
    }
    const MathVector centre = pose.getTranslation();
    const MathVector normal = turned(pose, MathVector(0.0, 0.0, 1.0));
    _FeatHole<double> nominal;
    nominal.setFitOption(fitOption);
    const auto result = nominal.extract(*scan);
    const auto& hole = dynamic_cast<const _FeatHole<double>&>(*result);
    return {(hole.getLocation().getCoordinates() - centre).length(),
            angleDegrees(hole.getOrientation(), normal, true), beyondBias(hole.getRadius() - r, ps)};
}

// The hole's range again, its rim chamfered or burred, from a stream of its own so the plain range's
// draws stay as they are.
HoleCase drawRimHole(std::uint64_t seed) {
    // The plain draws come first and unchanged; the rim's draws come from a second engine, so the
    // rim cases share their scenes and sizes with the plain cases of the same seed.
    HoleCase c = drawHole(seed);
    std::mt19937_64 random(seed ^ 0x5bd1e995ULL);
    // About half the holes get a chamfer, the rest a burr, and half of the burrs stand right at
    // the bore with no gap.
    if (random() % 2 == 0) {
        c.shape.chamferWidth = logUniform(random, 100.0, 1000.0);
        c.shape.chamferAngleDegrees = uniform(random, 30.0, 60.0);
    } else {
        c.shape.burrHeight = logUniform(random, 10.0, 100.0);
        c.shape.burrWidth = uniform(random, 50.0, 300.0);
        c.shape.burrGap = random() % 2 == 0 ? 0.0 : uniform(random, 0.0, 200.0);
    }
    return c;
}

std::string describeHole(const HoleCase& c) {
    char size[64];
    if (c.shape.chamferWidth > 0.0)
        std::snprintf(size, sizeof size, "r%.1f chamfer %.0f at %.0f", c.shape.holeRadius / 1000.0,
                      c.shape.chamferWidth, c.shape.chamferAngleDegrees);
    else if (c.shape.burrHeight > 0.0)
        std::snprintf(size, sizeof size, "r%.1f burr %.0f x %.0f +%.0f", c.shape.holeRadius / 1000.0,
                      c.shape.burrHeight, c.shape.burrWidth, c.shape.burrGap);
    else
        std::snprintf(size, sizeof size, "r%.1f", c.shape.holeRadius / 1000.0);
    return describe(c.scene, size);
}

// `rim` draws the chamfered and burred rims from their own first seed.
KindSweep holeRange(const char* kind, int fitOption, bool yardstick, bool rim = false) {
    KindSweep sweep;
    sweep.kind = kind;
    sweep.measures = {{"centre [um]", 25.0}, {"normal [deg]", 0.1}, {"radius-bias [um]", 60.0}};
    // One draw function serves both run and names, so the case measured is the case named.
    const auto draw = rim ? drawRimHole : drawHole;
    sweep.run = [fitOption, yardstick, draw](const Condition& condition) {
        const HoleCase c = draw(condition.seed);
        return named(measure([&] { return holeErrors(c, fitOption, yardstick); }));
    };
    sweep.conditions = [rim, draw] {
        // Rim rows start at 8501 and plain rows at 8001; the fit options and the yardstick of each
        // set share their seeds, and the yardstick ignores the fit option.
        return seeds(rim ? 8501 : 8001, [draw](std::uint64_t seed) { return describeHole(draw(seed)); });
    };
    return sweep;
}

struct HexCase {
    testing_support::PlateWithHexHole shape;
    Scene scene;
};

// The drawn angle turns the hexagon while the lines stay at 0. The plate reaches 1.2 apothems,
// past the corners at about 1.155 apothems, plus the apothem or 5 mm.
HexCase drawHex(std::uint64_t seed) {
    std::mt19937_64 random(seed);
    HexCase c;
    c.scene = drawScene(random, 60.0);
    c.shape.apothem = logUniform(random, 2500.0, 12000.0);
    c.shape.turnDegrees = c.scene.lineAngle;
    c.shape.halfWidth = c.shape.apothem * 1.2 + std::max(5000.0, c.shape.apothem);
    c.scene.options.lineAngleDegrees = 0.0;
    return c;
}

// Six half-planes, their normals at turn + 90 + 60k degrees; the point is inside if its projection
// on each is at most the apothem.
bool inHexagon(const PlanePoint& p, double apothem, double turnDegrees) {
    for (int k = 0; k < 6; ++k) {
        const double a = (turnDegrees + 90.0 + 60.0 * k) * std::numbers::pi / 180.0;
        if (std::cos(a) * p[0] + std::sin(a) * p[1] > apothem)
            return false;
    }
    return true;
}

std::vector<double> hexErrors(const HexCase& c, bool yardstick) {
    const auto scan = testing_support::scanPlateWithHexHole(c.shape, c.scene.options);
    const MathMatrix& pose = c.scene.options.pose;
    const double a = c.shape.apothem;
    const double ps = c.scene.pointSpacing;
    if (yardstick) {
        const auto fit = fitHexagonOutline(
            openingBoundaryInPart(*scan, pose, ps, 300.0,
                                  [&](const PlanePoint& p) { return inHexagon(p, a, c.shape.turnDegrees); }),
            (c.shape.turnDegrees + 90.0) * std::numbers::pi / 180.0, a);
        // fit[0] and fit[1] are the centre in part coordinates and fit[3] the apothem; no normal
        // is fitted, so that error is 0.
        return {std::hypot(fit[0], fit[1]), 0.0, beyondBias(fit[3] - a, ps)};
    }
    const MathVector centre = pose.getTranslation();
    const MathVector normal = turned(pose, MathVector(0.0, 0.0, 1.0));
    // The hexagon is extracted from a default record, with no nominal given.
    const auto result = _FeatHexHole<double>().extract(*scan);
    const auto& hole = dynamic_cast<const _FeatHexHole<double>&>(*result);
    return {(hole.getLocation().getCoordinates() - centre).length(),
            angleDegrees(hole.getOrientation(), normal, true), beyondBias(hole.getRadius() - a, ps)};
}

KindSweep hexRange(const char* kind, bool yardstick) {
    KindSweep sweep;
    sweep.kind = kind;
    sweep.measures = {{"centre [um]", 25.0}, {"normal [deg]", 0.1}, {"apothem-bias [um]", 60.0}};
    sweep.run = [yardstick](const Condition& condition) {
        const HexCase c = drawHex(condition.seed);
        return named(measure([&] { return hexErrors(c, yardstick); }));
    };
    sweep.conditions = [] {
        return seeds(6001, [](std::uint64_t seed) {
            const HexCase c = drawHex(seed);
            char size[48];
            std::snprintf(size, sizeof size, "a%.1f", c.shape.apothem / 1000.0);
            return describe(c.scene, size);
        });
    };
    return sweep;
}

} // namespace

// Each kind is followed by its yardstick row on the same seeds, so the two can be compared case by
// case.
std::vector<KindSweep> openingRangeSweeps() {
    return {
        slotRange("range round slot 0", SlotRoad::RoundEdges, false),
        slotRange("range round slot 0 yard", SlotRoad::RoundEdges, true),
        slotRange("range round slot 1", SlotRoad::RoundSimplex, false),
        slotRange("range round slot 1 yard", SlotRoad::RoundSimplex, true),
        slotRange("range square slot", SlotRoad::Square, false),
        slotRange("range square slot yard", SlotRoad::Square, true),
        cylinderRange("range cylinder", false, false),
        cylinderRange("range cylinder yard", false, true),
        cylinderRange("range cylinder length", true, false),
        cylinderRange("range cylinder length yard", true, true),
        smallCylinderSweep(),
        holeRange("range hole 0", 0, false),
        holeRange("range hole 1", 1, false),
        holeRange("range hole 2", 2, false),
        holeRange("range hole yard", 0, true),
        holeRange("range hole rim 0", 0, false, true),
        holeRange("range hole rim 1", 1, false, true),
        holeRange("range hole rim 2", 2, false, true),
        holeRange("range hole rim yard", 0, true, true),
        hexRange("range hex hole", false),
        hexRange("range hex hole yard", true),
    };
}

} // namespace ZELM::accuracy_sweep
