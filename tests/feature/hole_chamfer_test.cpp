// Holes whose rim is chamfered or burred, on tilted plates seen along the scanner's view. A chamfer's
// points were taken as sheet: the boundary points stood at its foot where the view sees it and at its
// top edge where the tilted view loses it, so the radius read the bore and the centre moved by up to half the
// chamfer's width towards the hidden side. The chamfer's runs below the sheet now make way for the
// opening, and the boundary stands where the surface leaves the sheet; a burr's lip stands on the sheet
// and the bore stays the opening. Where the run ended at the first point within three noise sigmas, the
// side seen steeply (many samples down the slope) ended a few sigmas down it and the grazed side at its
// top edge, and the centre moved towards the scanner; a slope fitted to the run now places the edge on
// both sides alike.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>

#include "feature/feat_hole.h"
#include "tests/feature/extraction_expectations.h"
#include "tests/feature/hole_range_scene.h"
#include "tests/support/synthetic_scan.h"

namespace ZELM {
namespace {

using testing_support::PlateWithHole;
using testing_support::ScanOptions;

struct RimCase {
    const char* name;
    int fitOption;
    PlateWithHole shape;
    double pointSpacing;
    double lineSpacing;
    double sigma;
    double lineAngle;
    double tiltX;
    double tiltY;
    std::uint64_t seed;
    // Where the points may not place the centre (a small hole with a wide chamfer under noise, whose
    // extreme points stand off its top edge more on one side than on the other; few lines across a noisy
    // chamfer; a lip's crest taking a side of the rim away): the hole may be refused as not placed instead.
    bool mayBeUnplaced = false;
};

void PrintTo(const RimCase& c, std::ostream* os) {
    *os << c.name;
}

PlateWithHole chamfered(double radius, double width, double angle) {
    PlateWithHole shape;
    shape.holeRadius = radius;
    shape.halfWidth = radius + 6000.0;
    shape.chamferWidth = width;
    shape.chamferAngleDegrees = angle;
    return shape;
}

PlateWithHole burred(double radius, double height, double width, double gap) {
    PlateWithHole shape;
    shape.holeRadius = radius;
    shape.halfWidth = radius + 6000.0;
    shape.burrHeight = height;
    shape.burrWidth = width;
    shape.burrGap = gap;
    return shape;
}

class HoleWithChamferOrBurr : public ::testing::TestWithParam<RimCase> {};

// Truth: the bore's axis; the radius where the surface leaves the sheet (a chamfer's top edge, the bore
// under a burr), read up to a point spacing large (the last sheet points) and, on a chamfer, short by up
// to the depth of four noise sigmas down its slope (its points are set aside beyond three, and the
// inscribed circle rests on the lines whose noise ended them early).
TEST_P(HoleWithChamferOrBurr, CentreOnTheBoreAndRadiusWhereTheSheetEnds) {
    const RimCase& c = GetParam();
    const ScanOptions options =
        test::holeScanner(c.pointSpacing, c.lineSpacing, c.sigma, c.lineAngle, c.tiltX, c.tiltY, c.seed);
    const auto scan = testing_support::scanPlateWithHole(c.shape, options);
    const auto result = test::extractHoleOrUnplaced(c.fitOption, *scan, c.mayBeUnplaced);
    if (!result)
        return;

    const auto& hole = dynamic_cast<const _FeatHole<double>&>(*result);
    const double sheetEnds = c.shape.holeRadius + c.shape.chamferWidth;
    const double slope = std::tan(c.shape.chamferAngleDegrees * std::numbers::pi / 180.0);
    const double short_ = c.shape.chamferWidth > 0.0 ? 4.0 * c.sigma / slope : 0.0;
    EXPECT_LT(test::distanceBetween(hole.getLocation(), options.pose.getTranslation()), 25.0);
    EXPECT_GT(hole.getRadius(), sheetEnds - short_ - 10.0);
    EXPECT_LT(hole.getRadius(), sheetEnds + c.pointSpacing);
}

// Before: radii short by the chamfer's width (0.3 to 0.8 mm); centres off by up to half its width where
// the tilt and the chamfer's angle pass a right angle and the view loses one side. The inscribed circle on
// the noisy wide chamfer read 69 um off, 57 um from the least-squares circle of the same points. With the
// boundary at the last point within the noise, noisy chamfers seen steeply read 31 to 48 um off by every
// fit; the circumscribed circle, with the edges placed on the rim stepped a step inside it as the last
// sheet samples are, rested on the grazed side's lines and read 29 um off. A burr's lip seen at a tilt
// ends the grazed side's lines on its crest, up to its width out from the bore: every fit read 28 to 41 um
// off. An extreme-point circle whose centre and the least-squares one of the same points each stayed
// within the centre accuracy, but not both together, read 33 to 53 um off unrefused.
INSTANTIATE_TEST_SUITE_P(
    RimsAndFits, HoleWithChamferOrBurr,
    ::testing::Values(
        RimCase{"ChamferInscribed", 0, chamfered(4000.0, 500.0, 45.0), 50.0, 200.0, 5.0, 20.0, 20.0, 15.0,
                31},
        RimCase{"ChamferCircumscribed", 1, chamfered(4000.0, 500.0, 45.0), 50.0, 200.0, 5.0, 20.0, 20.0, 15.0,
                31},
        RimCase{"ChamferLeastSquares", 2, chamfered(4000.0, 500.0, 45.0), 50.0, 200.0, 5.0, 20.0, 20.0, 15.0,
                31},
        RimCase{"SteepChamferHiddenByTheTilt", 0, chamfered(3000.0, 800.0, 60.0), 40.0, 150.0, 3.0, 40.0,
                38.0, 28.0, 32},
        RimCase{"SteepChamferHiddenCircumscribed", 1, chamfered(3000.0, 800.0, 60.0), 40.0, 150.0, 3.0, 40.0,
                38.0, 28.0, 32},
        RimCase{"SteepChamferHiddenLeastSquares", 2, chamfered(3000.0, 800.0, 60.0), 40.0, 150.0, 3.0, 40.0,
                38.0, 28.0, 32},
        RimCase{"WideShallowChamferLarge", 2, chamfered(9000.0, 800.0, 30.0), 60.0, 300.0, 4.0, 10.0, -25.0,
                10.0, 33},
        RimCase{"NoisyShallowChamferInscribed", 0, chamfered(3000.0, 700.0, 32.0), 40.0, 250.0, 14.5, 15.0,
                25.0, 20.0, 36},
        RimCase{"NoisyShallowChamferCircumscribed", 1, chamfered(3000.0, 700.0, 32.0), 40.0, 250.0, 14.5,
                15.0, 25.0, 20.0, 36},
        RimCase{"NoisyWideChamferOnASmallHoleInscribed", 0, chamfered(1600.0, 979.0, 48.0), 102.0, 155.0,
                14.5, 55.5, 15.0, 12.0, 6, true},
        RimCase{"NoisyChamferOnASmallHoleSeenSteeplyInscribed", 0, chamfered(1800.0, 315.0, 37.0), 43.0,
                126.0, 15.0, 20.0, 29.0, 0.0, 4},
        RimCase{"NoisyChamferOnASmallHoleSeenSteeplyCircumscribed", 1, chamfered(1800.0, 315.0, 37.0), 43.0,
                126.0, 15.0, 20.0, 29.0, 0.0, 4},
        RimCase{"NoisyChamferOnASmallHoleSeenSteeplyLeastSquares", 2, chamfered(1800.0, 315.0, 37.0), 43.0,
                126.0, 15.0, 20.0, 29.0, 0.0, 4},
        RimCase{"NoisyShallowChamferSeenSteeplyInscribed", 0, chamfered(3200.0, 725.0, 32.0), 38.0, 269.0,
                14.4, 16.0, 35.0, 0.0, 1},
        RimCase{"NarrowSteepChamferUnderSparseLinesLeastSquares", 2, chamfered(3800.0, 158.0, 56.0), 67.0,
                616.0, 14.2, 25.0, 43.0, 0.0, 4},
        RimCase{"NarrowSteepChamferUnderSparseLinesCircumscribed", 1, chamfered(3800.0, 158.0, 56.0), 67.0,
                616.0, 14.2, 25.0, 11.50246, 41.43299, 6},
        RimCase{"BurrAtTheRim", 0, burred(4000.0, 80.0, 150.0, 0.0), 50.0, 200.0, 5.0, 30.0, 25.0, -10.0, 34},
        RimCase{"BurrBesideTheRim", 1, burred(4000.0, 60.0, 200.0, 100.0), 50.0, 200.0, 5.0, 30.0, 25.0,
                -10.0, 35},
        RimCase{"BurrGrazedOverItsCrestInscribed", 0, burred(11000.0, 90.0, 152.0, 0.0), 76.0, 350.0, 4.8,
                10.0, 24.0, -34.5, 41},
        RimCase{"BurrGrazedOverItsCrestLeastSquares", 2, burred(11000.0, 90.0, 152.0, 0.0), 76.0, 350.0, 4.8,
                10.0, 24.0, -34.5, 41},
        RimCase{"NarrowHighBurrGrazedOverItsCrestInscribed", 0, burred(5000.0, 96.0, 106.0, 0.0), 40.0, 220.0,
                8.1, 27.0, 30.0, -33.0, 42, true},
        RimCase{"NarrowHighBurrGrazedOverItsCrestLeastSquares", 2, burred(5000.0, 96.0, 106.0, 0.0), 40.0,
                220.0, 8.1, 27.0, 30.0, -33.0, 42},
        RimCase{"NoisyShallowChamferUnderSparseLinesInscribed", 0, chamfered(3100.0, 223.0, 32.0), 92.0,
                430.0, 14.1, 11.6, 3.0, -2.5, 54, true},
        RimCase{"NoisyChamferOnASmallHoleAtCoarseSpacingCircumscribed", 1, chamfered(1700.0, 258.0, 48.0),
                120.0, 203.0, 13.3, 48.3, 20.0, -15.0, 53, true},
        RimCase{"ChamferAtCoarseSpacingSeenSteeplyCircumscribed", 1, chamfered(2500.0, 317.0, 48.0), 119.0,
                224.0, 10.5, 54.3, 25.0, 20.0, 55, true}));

} // namespace
} // namespace ZELM
