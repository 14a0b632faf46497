/*
 * Checks the exact text featureReport builds for each ReportFormat from hand-built records that
 * share one centre and normal. Values are set in micrometres and printed in the unit of the
 * UnitSystem singleton, with CRLF line ends. Each case therefore sets its unit first, and TearDown
 * restores millimetres for the tests that follow. A case pairs a format with a record factory and
 * the expected text.
 */
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/feature_report.h"
#include "app/unit_system.h"
#include "feature/feat_corner.h"
#include "feature/feat_cylinder.h"
#include "feature/feat_edge_ref_pair.h"
#include "feature/feat_gap_flush.h"
#include "feature/feat_hex_hole.h"
#include "feature/feat_line_range.h"
#include "feature/feat_patch.h"
#include "feature/feat_round_slot.h"
#include "feature/feat_sphere.h"
#include "feature/feat_square_slot.h"

// The result boxes of the single-feature commands, filled from hand-built result records.
namespace {

using ZELM::_GeoPoint;
using ZELM::MathVector;
using Feature = ZELM::_FeatCommon<double>;

// The coordinates are in micrometres: 1234.0 prints as 1.234 mm, and in inches 1234 / 25400 rounds
// to 0.049.
const _GeoPoint<double> kCentre(1234.0, -56789.0, 250000.0);
const MathVector kNormal(0.0, 0.6, 0.8);
const MathVector kAlong(0.0, -0.8, 0.6);
const std::string kCentreMm =
    "Center:\r\nX =        1.234 mm\r\nY =      -56.789 mm\r\nZ =      250.000 mm\r\n\r\n";
const std::string kNormalLine = "( 0.000000,  0.600000,  0.800000 )\r\n\r\n";
const std::string kAlongLine = "( 0.000000,  -0.800000,  0.600000 )\r\n\r\n";

// Every factory starts here, so all records share kCentre and kNormal before their own fields are
// set.
template <class Kind> std::unique_ptr<Kind> placed() {
    auto record = std::make_unique<Kind>();
    record->setLocation(kCentre);
    record->setOrientation(kNormal);
    return record;
}

std::unique_ptr<Feature> patch() {
    return placed<ZELM::_FeatPatch<double>>();
}
// Used by both F2 and F3. The 5000.0 radius prints as 5.000 mm, or as 0.197 in inches.
template <class Kind> std::unique_ptr<Feature> hole() {
    auto record = placed<Kind>();
    record->setRadius(5000.0);
    return record;
}
template <class Kind> std::unique_ptr<Kind> slot() {
    auto record = placed<Kind>();
    record->setLength(30500.0);
    record->setWidth(12000.0);
    return record;
}
std::unique_ptr<Feature> roundSlot() {
    auto record = slot<ZELM::_FeatRoundSlot<double>>();
    record->setRadius(6000.0);
    return record;
}
std::unique_ptr<Feature> squareSlot() {
    return slot<ZELM::_FeatSquareSlot<double>>();
}
std::unique_ptr<Feature> sphere() {
    auto record = placed<ZELM::_FeatSphere<double>>();
    record->setRadius(12700.0);
    return record;
}
// A cylinder's direction is its axis, the orientation.
std::unique_ptr<Feature> cylinder() {
    auto record = placed<ZELM::_FeatCylinder<double>>();
    record->setRadius(5000.0);
    return record;
}
std::unique_ptr<Feature> edge() {
    auto record = placed<ZELM::_FeatEdge<double>>();
    record->setDirection(kAlong);
    return record;
}
// Its own orientation differs from its line's direction: the report shows the line's.
std::unique_ptr<Feature> lineRange() {
    auto record = placed<ZELM::_FeatLineRange<double>>();
    record->setLine(ZELM::_GeoLine<double>(kCentre, kAlong));
    record->setOrientation(MathVector(1.0, 0.0, 0.0));
    return record;
}
std::unique_ptr<Feature> corner() {
    auto record = placed<ZELM::_FeatCorner<double>>();
    record->setDirection(kAlong);
    return record;
}
// B lies 100 along A's direction and 20 along A's orientation (and 500 across both).
std::unique_ptr<Feature> edgeRefPair() {
    auto record = placed<ZELM::_FeatEdgeRefPair<double>>();
    record->setDirection(kAlong);
    ZELM::EdgePair<double> pair;
    pair.reference.setLocation(_GeoPoint<double>(1000.0, 2000.0, 3000.0));
    pair.reference.setDirection(MathVector(1.0, 0.0, 0.0));
    // Part minus reference is (100, 500, 20). The 100 and the 20 show up as PTM 0.100 mm and Ntm
    // 0.020 mm, while the 500 appears nowhere.
    pair.part.setLocation(_GeoPoint<double>(1100.0, 2500.0, 3020.0));
    record->setEdgePair(pair);
    return record;
}
std::unique_ptr<Feature> gapFlush() {
    // A gap of 1500.0 and a flush of -250.0 print as 1.500 mm and -0.250 mm. The F11 text has no
    // final line end.
    return std::make_unique<ZELM::_FeatGapFlush<double>>(kCentre, kNormal, kAlong, 1500.0, -250.0);
}

struct ReportCase {
    const char* name;
    ReportFormat format;
    std::function<std::unique_ptr<Feature>()> make;
    std::string text;
    // Millimetres unless a case says otherwise; only F2Inch does.
    int unit = UnitSystem::Millimetre;
};

void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

class FeatureReportTest : public ::testing::TestWithParam<ReportCase> {
protected:
    // The unit lives in a process-wide singleton, so it is put back after every case, including
    // one whose expectation failed.
    void TearDown() override { setUnit(UnitSystem::Millimetre); }
    // Refreshes the label along with the unit, so the suffix after each value (mm or ") follows
    // the chosen unit.
    static void setUnit(int unit) {
        UnitSystem::instance().setUnit(unit);
        UnitSystem::instance().updateLabel();
    }
};

TEST_P(FeatureReportTest, FillsTheFormat) {
    const ReportCase& c = GetParam();
    setUnit(c.unit);
    EXPECT_EQ(featureReport(c.format, *c.make()), c.text);
}

// F2 spells the normal out as i, j and k lines, while the other formats use the parenthesised
// line. F6 prints no vector at all.
const ReportCase kReports[] = {
    {"F1", ReportFormat::F1, patch, kCentreMm + "Normal:\r\n" + kNormalLine},
    {"F2", ReportFormat::F2, hole<ZELM::_FeatHole<double>>,
     kCentreMm + "Normal:\r\ni =     0.000000\r\nj =     0.600000\r\nk =     0.800000\r\n\r\n"
                 "Radius =        5.000 mm\r\n"},
    {"F2Inch", ReportFormat::F2, hole<ZELM::_FeatHole<double>>,
     "Center:\r\nX =        0.049 \"\r\nY =       -2.236 \"\r\nZ =        9.843 \"\r\n\r\n"
     "Normal:\r\ni =     0.000000\r\nj =     0.600000\r\nk =     0.800000\r\n\r\n"
     "Radius =        0.197 \"\r\n",
     UnitSystem::Inch},
    {"F3", ReportFormat::F3, hole<ZELM::_FeatHexHole<double>>,
     kCentreMm + "Normal:\r\n" + kNormalLine + "Radius =        5.000 mm\r\n"},
    {"F4", ReportFormat::F4, roundSlot,
     kCentreMm + "Normal:\r\n" + kNormalLine +
         "Length =       30.500 mm\r\nWidth =       12.000 mm\r\nRadius =        6.000 mm\r\n"},
    {"F5", ReportFormat::F5, squareSlot,
     kCentreMm + "Normal:\r\n" + kNormalLine + "Length =       30.500 mm\r\nWidth =       12.000 mm\r\n"},
    {"F6", ReportFormat::F6, sphere, kCentreMm + "Radius =       12.700 mm\r\n"},
    {"F7", ReportFormat::F7, cylinder,
     kCentreMm + "Direction:\r\n" + kNormalLine + "Radius =        5.000 mm\r\n"},
    {"F8", ReportFormat::F8, edge, kCentreMm + "Direction:\r\n" + kAlongLine},
    {"F8Line", ReportFormat::F8, lineRange, kCentreMm + "Direction:\r\n" + kAlongLine},
    {"F9", ReportFormat::F9, corner, kCentreMm + "Orientation:\r\n" + kNormalLine},
    {"F10", ReportFormat::F10, edgeRefPair,
     kCentreMm + "Direction:\r\n" + kAlongLine + "PTM =        0.100 mm\r\nNtm =        0.020 mm\r\n"},
    {"F11", ReportFormat::F11, gapFlush,
     kCentreMm + "Normal:\r\n" + kNormalLine + "Gap =        1.500 mm\r\nFlush =       -0.250 mm"},
};

INSTANTIATE_TEST_SUITE_P(Formats, FeatureReportTest, ::testing::ValuesIn(kReports),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
