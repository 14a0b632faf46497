// The round slot's outline placed on the rim between the boundary points and their lines' next samples:
// where the samples' phase drifts along the sides and wraps, a least-squares outline of the points turns
// with the drift and the rim placement does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <utility>

#include "core/scan_line.h"
#include "feature/round_slot_axis_error.h"
#include "feature/round_slot_rim_fit.h"
#include "fit/feat_scan_point.h"

namespace ZELM {
namespace {

// A slot along x about the origin, half straight length h and radius r, sampled by straight lines at
// `angle` degrees to its axis: each line's samples lie a point spacing apart from its own start, and the
// boundary points are the samples outside the slot next to one inside, as a scanner's last sheet points.
struct SampledSlot {
    double h;
    double r;
    double angle;
    double pointSpacing;
    double lineSpacing;
};

bool insideSlot(const SampledSlot& s, double x, double y) {
    const double along = std::max(std::abs(x) - s.h, 0.0);
    return std::hypot(along, y) < s.r;
}

std::unique_ptr<_ScanLine<double>> lastSheetSamples(const SampledSlot& s) {
    auto boundary = std::make_unique<_ScanLine<double>>(0);
    const double a = s.angle * std::numbers::pi / 180.0;
    const double dx = std::cos(a), dy = std::sin(a);
    const double reach = s.h + s.r + 2.0 * s.pointSpacing;
    for (double c = -reach; c <= reach; c += s.lineSpacing) {
        // The line's points: c across it, t along it from a start one spacing's phase off the slot's.
        bool wasInside = false;
        double previousX = 0.0, previousY = 0.0;
        for (double t = -reach - 0.3 * s.pointSpacing; t <= reach; t += s.pointSpacing) {
            const double x = t * dx - c * dy;
            const double y = t * dy + c * dx;
            const bool inside = insideSlot(s, x, y);
            if (inside && !wasInside && t > -reach)
                boundary->points.push_back(
                    new _FeatScanPoint<double>(_ScanPoint<double>(previousX, previousY, 0.0)));
            if (!inside && wasInside)
                boundary->points.push_back(new _FeatScanPoint<double>(_ScanPoint<double>(x, y, 0.0)));
            wasInside = inside;
            previousX = x;
            previousY = y;
        }
    }
    return boundary;
}

double turnDegrees(const RoundSlotOutline& outline) {
    return std::abs(std::atan2(outline.along.y, outline.along.x)) * 180.0 / std::numbers::pi;
}

// Lines 30 degrees to the axis, noise-free, the samples' phase advancing by 0.04 of a spacing from line
// to line: over the straight part of a side it drifts by two thirds of a spacing. The least-squares
// outline of the points turns with it, beyond the axis's accuracy; placed on the rim, the outline is
// within half the accuracy, its radius and centre within a few micrometres (the least-squares outline
// reads the points' bias of about half their reach).
TEST(RoundSlotRimFit, DriftingPhaseDoesNotTurnTheAxis) {
    const double pointSpacing = 100.0;
    const double lineSpacing = pointSpacing * std::tan(std::numbers::pi / 6.0) * 3.04;
    const SampledSlot slot{3000.0, 2000.0, 30.0, pointSpacing, lineSpacing};
    const auto boundary = lastSheetSamples(slot);
    const MathVector lines(std::cos(std::numbers::pi / 6.0), std::sin(std::numbers::pi / 6.0), 0.0);
    RoundSlotOutline leastSquares{_GeoPoint<double>(0.0, 0.0, 0.0), MathVector(1.0, 0.0, 0.0),
                                  MathVector(0.0, 0.0, 1.0), 10000.0, 2000.0};
    ASSERT_TRUE(_fitRoundSlotOutline(*boundary, leastSquares, 200.0, pointSpacing));
    RoundSlotOutline onRim = leastSquares;
    double turnError = 0.0;

    ASSERT_TRUE(_fitRoundSlotOutlineToRim(*boundary, onRim, 200.0, pointSpacing, lines, turnError));

    EXPECT_GT(turnDegrees(leastSquares), 0.1);
    EXPECT_LT(turnDegrees(onRim), 0.05);
    EXPECT_NEAR(onRim.radius, slot.r, 5.0);
    EXPECT_NEAR(onRim.overallLength, 2.0 * (slot.h + slot.r), 10.0);
    EXPECT_NEAR(std::hypot(onRim.centre.x(), onRim.centre.y()), 0.0, 5.0);
}

// Noise-free samples whose phase advances by a small part of a spacing from line to line, lines 30
// degrees to the axis: the rim placed within the points' reaches turns by up to 0.3 degrees on 3 mm
// sides, where the turns that keep every point within its reach span that much, and its turn's standard
// error then reads more than 0.16 degrees (the extraction refuses such a slot); on 6 mm sides it reads
// under 0.1 degrees. Either way the error covers the rim's own turn within 1.6 times.
TEST(RoundSlotRimFit, TurnErrorCoversTheRimsTurn) {
    const double pointSpacing = 100.0;
    const MathVector lines(std::cos(std::numbers::pi / 6.0), std::sin(std::numbers::pi / 6.0), 0.0);
    for (const double advance : {0.02, 0.04, 0.1, 0.2, 0.3, 0.45}) {
        for (const double h : {1500.0, 3000.0}) {
            const double lineSpacing = pointSpacing * std::tan(std::numbers::pi / 6.0) * (3.0 + advance);
            const auto boundary = lastSheetSamples(SampledSlot{h, 2000.0, 30.0, pointSpacing, lineSpacing});
            RoundSlotOutline onRim{_GeoPoint<double>(0.0, 0.0, 0.0), MathVector(1.0, 0.0, 0.0),
                                   MathVector(0.0, 0.0, 1.0), 2.0 * (h + 2000.0), 2000.0};
            ASSERT_TRUE(_fitRoundSlotOutline(*boundary, onRim, 200.0, pointSpacing));
            double turnError = 0.0;

            ASSERT_TRUE(_fitRoundSlotOutlineToRim(*boundary, onRim, 200.0, pointSpacing, lines, turnError));

            const double errorDegrees = turnError * 180.0 / std::numbers::pi;
            EXPECT_LE(turnDegrees(onRim), 1.6 * errorDegrees) << advance << " " << h;
            if (h < 2000.0)
                EXPECT_GT(errorDegrees, 0.16) << advance;
            else
                EXPECT_LT(errorDegrees, 0.1) << advance;
        }
    }
}

// Without a scan-line direction or a spacing there is no reach to place the rim in.
TEST(RoundSlotRimFit, NoLinesLeaveTheOutlineAsItWas) {
    const SampledSlot slot{3000.0, 2000.0, 30.0, 100.0, 200.0};
    const auto boundary = lastSheetSamples(slot);
    const RoundSlotOutline start{_GeoPoint<double>(0.0, 0.0, 0.0), MathVector(1.0, 0.0, 0.0),
                                 MathVector(0.0, 0.0, 1.0), 10000.0, 2000.0};
    for (const auto& [spacing, lines] :
         {std::pair{0.0, MathVector(1.0, 0.0, 0.0)}, std::pair{100.0, MathVector(0.0, 0.0, 0.0)}}) {
        RoundSlotOutline outline = start;
        double turnError = 0.0;
        EXPECT_FALSE(_fitRoundSlotOutlineToRim(*boundary, outline, 200.0, spacing, lines, turnError));
        EXPECT_TRUE(std::isinf(turnError));
        EXPECT_EQ(outline.radius, start.radius);
        EXPECT_EQ(outline.along.y, start.along.y);
    }
}

} // namespace
} // namespace ZELM
