// Gap and flush: two panels meeting along the part's y axis, scanned by lines 0 to 30 degrees off square
// to the joint; sharp borders with a flush, rounded borders, a second panel tilted about its border, and
// borders over a floor seen through the gap.
// Truth is the gap between the borders' walls, the flush along the mean normal through the middle of the
// joint, the mean of the panel normals and the direction across the joint.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "bench/accuracy_sweep/accuracy_sweep.h"
#include "bench/accuracy_sweep/working_range.h"
#include "feature/feat_gap_flush.h"
#include "tests/support/synthetic_panels.h"

namespace ZELM::accuracy_sweep {

namespace {

// Both poses, lines at every 5 degrees from square to 30 degrees off, three grid offsets, always with
// noise and outliers (the clean joint is the easy case).
std::vector<Condition> gapFlushConditions() {
    return conditionGrid({0.0, 5.0, 10.0, 15.0, 20.0, 25.0, 30.0}, {0.0, 37.0, 71.0}, {{5.0, 0.002}}, 101);
}

// The signed flush along the line through (0, 0, z) of the part along the mean normal: from panel 1
// (z = 0) to panel 2.
double trueFlush(const testing_support::PanelsWithGap& panels, const MathVector& n1, const MathVector& n2,
                 const MathVector& mean) {
    const MathVector m(0.0, 0.0, panels.flush / 2);
    const double t1 = (MathVector(0.0, 0.0, 0.0) - m).dot(n1) / mean.dot(n1);
    const double t2 = (MathVector(panels.gap / 2, 0.0, panels.flush) - m).dot(n2) / mean.dot(n2);
    return t2 - t1;
}

// The errors of one extraction of the panels, scanned with the options, against their truth.
Outcome measurePanels(const testing_support::PanelsWithGap& panels, const Condition& condition,
                      const testing_support::ScanOptions& options) {
    return measure([&] {
        const auto scan = testing_support::scanPanelsWithGap(panels, options);
        const auto result = _FeatGapFlush<double>().extract(*scan);
        const auto& joint = dynamic_cast<const _FeatGapFlush<double>&>(*result);
        const double tilt = panels.panel2TiltDegrees * std::numbers::pi / 180.0;
        const MathVector n1(0.0, 0.0, 1.0);
        const MathVector n2(-std::sin(tilt), 0.0, std::cos(tilt));
        const MathVector mean = (n1 + n2).normalize();
        const MathVector along(0.0, 1.0, 0.0);
        const MathVector across = mean.cross(along);
        const MathVector offset = joint.getLocation().getCoordinates() - condition.pose.getTranslation();
        return std::vector<double>{joint.getGap() - panels.gap,
                                   std::abs(joint.getFlush()) - std::abs(trueFlush(panels, n1, n2, mean)),
                                   offset.dot(turned(condition.pose, MathVector(1.0, 0.0, 0.0))),
                                   angleDegrees(joint.getOrientation(), turned(condition.pose, mean), true),
                                   angleDegrees(joint.getDirection(), turned(condition.pose, across), true)};
    });
}

Outcome measurePanels(const testing_support::PanelsWithGap& panels, const Condition& condition) {
    return measurePanels(panels, condition, scanOptions(condition, 100.0, 250.0));
}

std::vector<Measure> panelMeasures() {
    return {{"gap [um]", 50.0},
            {"flush [um]", 20.0},
            {"middle [um]", 50.0},
            {"orientation [deg]", 0.1},
            {"direction [deg]", 0.1}};
}

KindSweep panelSweep(const std::string& kind, const testing_support::PanelsWithGap& panels) {
    KindSweep sweep;
    sweep.kind = kind;
    sweep.measures = panelMeasures();
    sweep.conditions = gapFlushConditions;
    sweep.run = [panels](const Condition& condition) { return measurePanels(panels, condition); };
    return sweep;
}

// Borders over a floor that the scanner sees through the gap: sharp borders over floors 0.5, 1 and 1.5 mm
// below, and borders rounded with 1 mm over floors as far below the rounding's foot. Each shape has a
// grid of its own, its seeds starting at a multiple of kFloorSeeds.
constexpr std::uint64_t kFloorSeeds = 100;

std::vector<testing_support::PanelsWithGap> floorPanels() {
    std::vector<testing_support::PanelsWithGap> shapes;
    for (const double radius : {0.0, 1000.0})
        for (const double below : {500.0, 1000.0, 1500.0})
            shapes.push_back(
                testing_support::PanelsWithGap{12500.0, 3000.0, 0.0, radius + below, radius, 0.0});
    return shapes;
}

// Panels of the working range: gaps 0.5-6 mm, a flush of up to 1 mm on two thirds, borders rounded
// with 0.2-3 mm on two thirds, a floor 0.1-2 mm below the borders' foot on a third, panel 2 tilted by
// up to 3 degrees on a third.
testing_support::PanelsWithGap drawPanels(RangeDraws& draws) {
    testing_support::PanelsWithGap panels;
    panels.gap = draws.logUniform(500.0, 6000.0);
    panels.halfWidth = 12500.0 + panels.gap / 2;
    panels.flush = draws.chance(2.0 / 3.0) ? draws.uniform(-1000.0, 1000.0) : 0.0;
    panels.borderRadius = draws.chance(2.0 / 3.0) ? draws.uniform(200.0, 3000.0) : 0.0;
    panels.floorDepth = draws.chance(1.0 / 3.0) ? panels.borderRadius + draws.uniform(100.0, 2000.0) : 0.0;
    panels.panel2TiltDegrees = draws.chance(1.0 / 3.0) ? draws.uniform(-3.0, 3.0) : 0.0;
    return panels;
}

std::string describePanels(RangeDraws& draws) {
    const testing_support::PanelsWithGap p = drawPanels(draws);
    char text[128];
    std::snprintf(text, sizeof text, "gap %.0f flush %.0f r %.0f floor %.0f tilt2 %.1f", p.gap, p.flush,
                  p.borderRadius, p.floorDepth, p.panel2TiltDegrees);
    return text;
}

constexpr int kRangeCases = 120;

} // namespace

KindSweep gapFlushRangeSweep() {
    KindSweep sweep;
    sweep.kind = "gap flush range";
    sweep.measures = panelMeasures();
    sweep.conditions = [] { return rangeConditions(kRangeCases, 7001, describePanels); };
    sweep.run = [](const Condition& condition) {
        RangeDraws draws(condition.seed);
        const RangeScan scan = drawRangeScan(draws, condition.seed);
        return measurePanels(drawPanels(draws), scan.condition, scan.options);
    };
    return sweep;
}

KindSweep gapFlushFloorSweep() {
    KindSweep sweep;
    sweep.kind = "gap flush floor";
    sweep.measures = panelMeasures();
    sweep.conditions = [] {
        std::vector<Condition> all;
        for (std::size_t shape = 0; shape < floorPanels().size(); ++shape) {
            const std::vector<Condition> grid =
                conditionGrid({0.0, 5.0, 10.0, 15.0, 20.0, 25.0, 30.0}, {0.0, 37.0, 71.0}, {{5.0, 0.002}},
                              kFloorSeeds * (shape + 1) + 1);
            all.insert(all.end(), grid.begin(), grid.end());
        }
        return all;
    };
    sweep.run = [](const Condition& condition) {
        return measurePanels(floorPanels()[condition.seed / kFloorSeeds - 1], condition);
    };
    return sweep;
}

KindSweep gapFlushSweep() {
    return panelSweep("gap flush", testing_support::PanelsWithGap{12500.0, 3000.0, 500.0, 0.0, 0.0, 0.0});
}

KindSweep gapFlushRoundedSweep() {
    return panelSweep("gap flush rounded",
                      testing_support::PanelsWithGap{12500.0, 2000.0, 0.0, 0.0, 1000.0, 0.0});
}

KindSweep gapFlushTiltedSweep() {
    return panelSweep("gap flush tilted",
                      testing_support::PanelsWithGap{12500.0, 3000.0, 0.0, 0.0, 0.0, 3.0});
}

} // namespace ZELM::accuracy_sweep
