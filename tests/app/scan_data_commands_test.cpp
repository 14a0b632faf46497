/*
 * Runs CRVDataViewDoc's scan-data commands (the weighted-average and chordal-deviation filters,
 * overlap minimization and the volume selector) on scans built by the fixture. The scripted UI
 * checks each dialog's title, labels and defaults and supplies what is typed, or a cancel. Each
 * test loads scans, queues the expected dialogs and messages, runs one command and then checks
 * heights, positions, set counts and view updates. A clock set through setClock makes a filter
 * look long or short. That decides whether progress is shown, and whether commands started through
 * execute meanwhile are refused. Parameterized suites cover filter sizes, display units, drawn
 * features and volume cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/render/gl_data_container.h"
#include "core/scan_set.h"
#include "feature/feat_sphere.h"
#include "tests/app/scan_data_commands_fixture.h"
#include "tests/support/height_field_scan.h"
#include "tests/support/synthetic_scan.h"

using namespace ZELM;
using namespace ZELM::testing_support;

namespace {

TEST_F(ScanDataCommandsTest, TriangularFourWeighsZeroOneTwoOne) {
    loadSpikeLine();
    // Type 2 chooses the triangular weights.
    ui_.expectEdit("Average Filter Parameters",
                   {"Neighbor Size", "3", "Proximity Limit", "0.500", "Gaussian/Uniform/Triangular", "0"},
                   Texts{"4", "0.5", "2"});
    doc_->OnWeightedAverage();
    const std::vector<double> z = heights();
    // Size 4 weighs 0, 1, 2, 1, so it acts like 1, 2, 1 over four: the spike point keeps 2·30/4 =
    // 15 and each neighbour gets 30/4 = 7.5.
    const std::vector<double> expected = {0, 0, 0, 7.5, 15, 7.5, 0, 0, 0};
    ASSERT_EQ(z.size(), expected.size());
    for (std::size_t i = 0; i < z.size(); ++i) {
        EXPECT_NEAR(z[i], expected[i], 1e-9) << i;
    }
    // One filter run redraws the view once.
    EXPECT_EQ(ui_.viewUpdates(), 1);
}

TEST_F(ScanDataCommandsTest, UniformThreeAndGaussianDefault) {
    loadSpikeLine();
    ui_.expectEdit("Average Filter Parameters",
                   {"Neighbor Size", "3", "Proximity Limit", "0.500", "Gaussian/Uniform/Triangular", "0"},
                   Texts{"3", "0.5", "1"});
    doc_->OnWeightedAverage();
    // Uniform size 3: points 3, 4 and 5 each average one 30 and two zeros, 30/3 = 10, leaving
    // 0,0,0,10,10,10,0,0,0 for the next run.
    EXPECT_NEAR(heights()[3], 10.0, 1e-9);
    EXPECT_NEAR(heights()[4], 10.0, 1e-9);
    ui_.expectEdit("Average Filter Parameters",
                   {"Neighbor Size", "3", "Proximity Limit", "0.500", "Gaussian/Uniform/Triangular", "0"},
                   Texts{"3", "0.5", "0"});
    doc_->OnWeightedAverage();
    // sigma 3/4: the neighbours weigh exp(-8/9) of the centre, as integers 411 and 1000.
    EXPECT_NEAR(heights()[3], (10.0 * 1000 + 10.0 * 411) / 1822.0, 1e-9);
    // All three inputs of point 4 are 10, so any weights give 10.
    EXPECT_NEAR(heights()[4], 10.0, 1e-9);
}

TEST_F(ScanDataCommandsTest, FiltersEndOnCancelOrALimit) {
    loadSpikeLine();
    ui_.expectEdit("Average Filter Parameters",
                   {"Neighbor Size", "3", "Proximity Limit", "0.500", "Gaussian/Uniform/Triangular", "0"},
                   std::nullopt)
        .expectEdit("Chordal-Deviation Filter Parameters", {"Deviation Limit", "0.250", "Max Span", "5.000"},
                    Texts{"0.25", "101"})
        .expectMessage("\"Max Span\" exceeds limits!", "Orbisk", MessageButtons::Ok, MessageAnswer::Ok);
    doc_->OnWeightedAverage();
    doc_->OnChordalDeviation();
    // Cancel and a refused limit both leave every point and height exactly as loaded.
    EXPECT_NEAR(heights()[4], 30.0, 0.0);
    EXPECT_EQ(heights().size(), 9U);
    // Neither run redraws.
    EXPECT_EQ(ui_.viewUpdates(), 0);
}

TEST_F(ScanDataCommandsTest, ChordalDeviationThinsAndRedrawsEvenWithoutData) {
    ui_.expectEdit("Chordal-Deviation Filter Parameters", {"Deviation Limit", "0.250", "Max Span", "5.000"},
                   Texts{"0.25", "5"});
    // No scan is loaded, yet the filter still redraws once.
    doc_->OnChordalDeviation();
    EXPECT_EQ(ui_.viewUpdates(), 1);

    loadSpikeLine();
    ui_.expectEdit("Chordal-Deviation Filter Parameters", {"Deviation Limit", "0.250", "Max Span", "5.000"},
                   Texts{"0.02", "0.3"});
    doc_->OnChordalDeviation();
    // 20 um: the spike's chords fail; elsewhere every third point within 300 um.
    const std::vector<MathVector> kept = pointsOf(doc_->scanSets());
    std::vector<double> xs;
    for (const MathVector& p : kept) {
        xs.push_back(p.x);
    }
    EXPECT_EQ(xs, (std::vector<double>{0, 300, 400, 600, 800}));
    // The renderer's point count follows the thinned data.
    EXPECT_EQ(doc_->renderer().getPointCount(), 5U);
    EXPECT_EQ(ui_.viewUpdates(), 2);
}

struct TriangleCase {
    const char* size;
    // With weights 1, 2, 1 over 4 for size 3, the spike becomes 7.5, 15, 7.5.
    std::vector<double> heights; // of the spike line's points, the spike 30 um at the middle
};

class TriangularWeights : public ScanDataCommandsTest, public ::testing::WithParamInterface<TriangleCase> {};

// Odd sizes weigh the point itself most: a straight line stays in place, the spike spreads evenly.
TEST_P(TriangularWeights, OddSizesLeaveAStraightLineInPlace) {
    loadSpikeLine();
    ui_.expectEdit("Average Filter Parameters",
                   {"Neighbor Size", "3", "Proximity Limit", "0.500", "Gaussian/Uniform/Triangular", "0"},
                   Texts{GetParam().size, "0.5", "2"});
    doc_->OnWeightedAverage();
    const std::vector<MathVector> points = pointsOf(doc_->scanSets());
    const std::vector<double>& expected = GetParam().heights;
    ASSERT_EQ(points.size(), expected.size());
    // reach is the half window: 1 for size 3, 2 for size 5.
    const std::size_t reach = std::stoul(GetParam().size) / 2;
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].z, expected[i], 1e-9) << i;
        // Only points with a full window on both sides have their x checked.
        if (i >= reach && i + reach < points.size()) {
            EXPECT_NEAR(points[i].x, 100.0 * static_cast<double>(i), 1e-9) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TriangularWeights,
    ::testing::Values(TriangleCase{"3", {0, 0, 0, 7.5, 15, 7.5, 0, 0, 0}},
                      TriangleCase{"5", {0, 0, 30.0 / 9, 60.0 / 9, 10, 60.0 / 9, 30.0 / 9, 0, 0}}),
    [](const ::testing::TestParamInfo<TriangleCase>& info) { return std::string("size") + info.param.size; });

// The limits are lengths too: in every unit the dialogs accept what they offer.
struct UnitCase {
    const char* name;
    // One of the UnitSystem values, set before loading.
    int unit;
    Texts average; // the proximity limit shown
    Texts chordal; // the deviation limit and the span shown
};

class FilterDialogUnits : public ScanDataCommandsTest, public ::testing::WithParamInterface<UnitCase> {};

TEST_P(FilterDialogUnits, RunWithTheirDefaults) {
    // The dialog defaults are shown in this unit, and typing them back must run both filters
    // without any message.
    setUnit(GetParam().unit);
    loadSpikeLine();
    const Texts& average = GetParam().average;
    ui_.expectEdit("Average Filter Parameters",
                   {"Neighbor Size", "3", "Proximity Limit", average[0], "Gaussian/Uniform/Triangular", "0"},
                   Texts{"3", average[0], "0"});
    doc_->OnWeightedAverage();
    EXPECT_LT(heights()[4], 30.0); // the spike was smoothed
    const Texts& chordal = GetParam().chordal;
    ui_.expectEdit("Chordal-Deviation Filter Parameters",
                   {"Deviation Limit", chordal[0], "Max Span", chordal[1]}, chordal);
    doc_->OnChordalDeviation();
    // The 30 um spike is far inside the 250 um limit and the 5 mm span covers the whole 800 um
    // line, so only the two end points remain.
    EXPECT_EQ(pointsOf(doc_->scanSets()).size(), 2U); // the spike is far inside the limit
    EXPECT_TRUE(ui_.messages().empty());
    EXPECT_EQ(ui_.viewUpdates(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Units, FilterDialogUnits,
    ::testing::Values(UnitCase{"millimetre", UnitSystem::Millimetre, {"0.500"}, {"0.250", "5.000"}},
                      UnitCase{"micrometre", UnitSystem::Micrometre, {"500.000"}, {"250.000", "5000.000"}},
                      UnitCase{"inch",
                               UnitSystem::Inch,
                               {"0.01968503937007874"},
                               {"0.00984251968503937", "0.1968503937007874"}}),
    [](const ::testing::TestParamInfo<UnitCase>& info) { return std::string(info.param.name); });

TEST_F(ScanDataCommandsTest, FilterLimitsAreAHundredMillimetresInEveryUnit) {
    setUnit(UnitSystem::Micrometre);
    loadSpikeLine();
    ui_.expectEdit("Chordal-Deviation Filter Parameters",
                   {"Deviation Limit", "250.000", "Max Span", "5000.000"}, Texts{"250", "100001"});
    ui_.expectMessage("\"Max Span\" exceeds limits!", "Orbisk", MessageButtons::Ok, MessageAnswer::Ok);
    doc_->OnChordalDeviation();
    setUnit(UnitSystem::Inch);
    ui_.expectEdit("Chordal-Deviation Filter Parameters",
                   {"Deviation Limit", "0.00984251968503937", "Max Span", "0.1968503937007874"},
                   Texts{"0.01", "3.95"});
    ui_.expectMessage("\"Max Span\" exceeds limits!", "Orbisk", MessageButtons::Ok, MessageAnswer::Ok);
    doc_->OnChordalDeviation();
    // Both runs were refused, so all nine points remain.
    EXPECT_EQ(pointsOf(doc_->scanSets()).size(), 9U);
}

// A clock that moves on 0.3 s at every reading makes the filtering look long.
TEST_F(ScanDataCommandsTest, LongFilteringAnswersShowsItsProgressAndRefusesCommands) {
    // Two passes give the filter enough work to read the clock many times.
    loadPlates(0.0, 100.0, 2);
    auto now = std::chrono::steady_clock::time_point();
    doc_->setClock([&now] { return now += std::chrono::milliseconds(300); });
    int refused = 0;
    // Runs each time the filter hands control back to the UI: the document must report that it is
    // busy and refuse OnFileOpen with the message, and each refusal is counted.
    ui_.whileResponsive([&] {
        EXPECT_TRUE(doc_->isStitching());
        expectRefusal();
        refused += doc_->execute(&CRVDataViewDoc::OnFileOpen) ? 0 : 1;
    });
    ui_.expectEdit("Chordal-Deviation Filter Parameters", {"Deviation Limit", "0.250", "Max Span", "5.000"},
                   Texts{"0.25", "1"});
    // The filter's own command, started through execute, runs and succeeds.
    EXPECT_TRUE(doc_->execute(&CRVDataViewDoc::OnChordalDeviation));
    EXPECT_FALSE(doc_->isStitching());
    EXPECT_GT(ui_.responsiveCalls(), 10);
    EXPECT_EQ(refused, ui_.responsiveCalls());
    // One refusal message is shown per yield, and no other message appears.
    EXPECT_EQ(ui_.messages().size(), static_cast<std::size_t>(refused));
    const std::vector<int>& progress = ui_.progress();
    ASSERT_GE(progress.size(), 3U);
    // The recorded values open with -1 and close with -2; the values between never fall, and the
    // last of them is 100.
    EXPECT_EQ(progress.front(), -1);
    EXPECT_EQ(progress.back(), -2);
    EXPECT_TRUE(std::is_sorted(progress.begin() + 1, progress.end() - 1));
    EXPECT_EQ(progress[progress.size() - 2], 100);
    EXPECT_EQ(ui_.viewUpdates(), 1);
}

TEST_F(ScanDataCommandsTest, ShortFilteringShowsNoBar) {
    loadPlates(0.0, 100.0, 1);
    auto now = std::chrono::steady_clock::time_point();
    // At 1 ms per reading the filter ends too soon for any progress to be recorded.
    doc_->setClock([&now] { return now += std::chrono::milliseconds(1); });
    ui_.expectEdit("Average Filter Parameters",
                   {"Neighbor Size", "3", "Proximity Limit", "0.500", "Gaussian/Uniform/Triangular", "0"},
                   Texts{"3", "0.5", "0"});
    doc_->OnWeightedAverage();
    EXPECT_TRUE(ui_.progress().empty());
}

// A drawn feature was fitted to the points as they were: a command that changes them takes it away,
// one that ends without changing them leaves it.
struct OutlineCase {
    const char* name;
    void (CRVDataViewDoc::*command)();
    // The dialogs' titles and what is typed into each (nullopt: Cancel); an empty text list confirms
    // the dialog as shown.
    std::vector<std::pair<std::string, std::optional<Texts>>> dialogs;
    // True when the command is expected to replace the points and so drop the drawn feature.
    bool changesData;
};

class DrawnFeatureAfterScanDataCommand : public ScanDataCommandsTest,
                                         public ::testing::WithParamInterface<OutlineCase> {};

TEST_P(DrawnFeatureAfterScanDataCommand, GoesWithTheDataItCameFrom) {
    const OutlineCase& c = GetParam();
    // Two one-pass plates 40 um apart, with points 200 um apart.
    loadPlates(40.0, 200.0, 1);
    doc_->renderer().addFeature(std::make_unique<_FeatSphere<double>>());
    for (const auto& [title, typed] : c.dialogs) {
        // An empty text list confirms the dialog with its shown defaults; nullopt cancels it;
        // anything else is typed.
        if (typed && typed->empty()) {
            ui_.expectConfirmAsShown(title);
        } else {
            ui_.expectTyping(title, typed);
        }
    }
    (doc_.get()->*c.command)();
    // The feature list must be empty exactly when the command changed the data.
    EXPECT_EQ(doc_->renderer().getFeatures().empty(), c.changesData);
    EXPECT_TRUE(ui_.messages().empty());
}

// "NoVolume" keeps the volume defaults (type 0, size 0.25), which the volume suite below shows
// leave the sets unchanged; "VolumeSelected" uses the plane band that keeps only far points.
const OutlineCase kOutlineCases[] = {
    {"WeightedAverage", &CRVDataViewDoc::OnWeightedAverage, {{"Average Filter Parameters", Texts{}}}, true},
    {"ChordalDeviation",
     &CRVDataViewDoc::OnChordalDeviation,
     {{"Chordal-Deviation Filter Parameters", Texts{}}},
     true},
    {"OverlapMinimization",
     &CRVDataViewDoc::OnOverlapMinimization,
     {{"Overlap Minimization Parameters", Texts{"0.5", "1"}}},
     true},
    {"VolumeSelected",
     &CRVDataViewDoc::OnVolumeSelector,
     {{"Volume Location", Texts{"0", "0", "0", "1"}},
      {"Volume direction", Texts{"1", "0", "0"}},
      {"User Input", Texts{"2"}},
      {"User Input", Texts{"1"}}},
     true},
    {"NoVolume",
     &CRVDataViewDoc::OnVolumeSelector,
     {{"Volume Location", Texts{}},
      {"Volume direction", Texts{}},
      {"User Input", Texts{}},
      {"User Input", Texts{}}},
     false},
    {"FilterCancelled",
     &CRVDataViewDoc::OnChordalDeviation,
     {{"Chordal-Deviation Filter Parameters", std::nullopt}},
     false},
    {"StitchCancelled",
     &CRVDataViewDoc::OnOverlapMinimization,
     {{"Overlap Minimization Parameters", std::nullopt}},
     false},
};

// Makes gtest print a failing case by its name instead of the struct's bytes.
void PrintTo(const OutlineCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Commands, DrawnFeatureAfterScanDataCommand, ::testing::ValuesIn(kOutlineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// "Volume Selector" over two sets of two passes of a flat plate, 8 x 8 mm about the origin.
struct VolumeCase {
    const char* name;
    Texts location;
    Texts direction;
    Texts size;
    Texts side;
    // All shown cases are false, so only the unchanged path is checked here.
    bool replaced;
};

class VolumeSelectorTest : public ScanDataCommandsTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(VolumeSelectorTest, SelectsOrLeavesTheSets) {
    const VolumeCase& c = GetParam();
    loadPlates(0.0, 200.0, 2);
    const auto before = pointsOf(doc_->scanSets());
    expectVolumeDialogs(c.location, c.direction, c.size, c.side);
    doc_->OnVolumeSelector();
    if (!c.replaced) {
        // Unchanged means the same two sets, the same points in the same order, and no redraw.
        EXPECT_EQ(doc_->scanSetCount(), 2);
        EXPECT_EQ(pointsOf(doc_->scanSets()), before);
        EXPECT_EQ(ui_.viewUpdates(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Unchanged, VolumeSelectorTest,
    ::testing::Values(
        VolumeCase{"InitialSize", {"0", "0", "0", "0"}, {"0", "0", "1"}, {"0.25"}, {"0"}, false},
        VolumeCase{"Type3", {"0", "0", "0", "3"}, {"1", "0", "0"}, {"2"}, {"0"}, false},
        VolumeCase{"Exactly1mm", {"0", "0", "0", "0"}, {"0", "0", "1"}, {"1"}, {"0"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScanDataCommandsTest, PlaneBandOutsideKeepsFarPointsOfEachFirstSurface) {
    loadPlates(0.0, 200.0, 2);
    std::size_t expected = 0;
    for (const auto* set : doc_->scanSets()) {
        for (const MathVector& p : pointsOf(*set->surfaces[0])) {
            // The expected count comes from each set's first surface only, so the second passes
            // give no points to the result.
            expected += std::abs(p.x) > 2000.0 ? 1 : 0;
        }
    }
    // Type 1 along x with size 2 mm and side 1 keeps the points outside the band |x| <= 2 mm.
    expectVolumeDialogs({"0", "0", "0", "1"}, {"1", "0", "0"}, {"2"}, {"1"});
    doc_->OnVolumeSelector();
    // The kept points of both sets come back as one set.
    ASSERT_EQ(doc_->scanSetCount(), 1);
    const auto kept = pointsOf(doc_->scanSets());
    EXPECT_EQ(kept.size(), expected);
    for (const MathVector& p : kept) {
        EXPECT_GT(std::abs(p.x), 2000.0);
    }
    EXPECT_EQ(ui_.viewUpdates(), 1);
}

TEST_F(ScanDataCommandsTest, CylinderInsideKeepsTheCore) {
    loadPlates(0.0, 200.0, 2);
    // Type 0 at Dx = 1 mm along z with size 1.5 mm and side 0 keeps points within 1500 um of the
    // axis through x = 1000 um.
    expectVolumeDialogs({"1", "0", "0", "0"}, {"0", "0", "1"}, {"1.5"}, {"0"});
    doc_->OnVolumeSelector();
    ASSERT_EQ(doc_->scanSetCount(), 1);
    const auto kept = pointsOf(doc_->scanSets());
    EXPECT_FALSE(kept.empty());
    for (const MathVector& p : kept) {
        EXPECT_LE(std::hypot(p.x - 1000.0, p.y), 1500.0);
    }
}

TEST_F(ScanDataCommandsTest, VolumeSelectorEndsOnCancelAndReportsBadInput) {
    loadPlates(0.0, 200.0, 2);
    const auto before = pointsOf(doc_->scanSets());
    // Cancel in the second dialog: nothing more is asked.
    ui_.expectEdit("Volume Location",
                   {"Dx", "0.000000", "Dy", "0.000000", "Dz", "0.000000", "TYPE", "0.000000"},
                   Texts{"0", "0", "0", "1"})
        .expectEdit("Volume direction", {"I", "0.000000", "J", "0.000000", "K", "1.000000"}, std::nullopt);
    // Cancelling the direction dialog ends the command before the size and side dialogs.
    doc_->OnVolumeSelector();
    // A zero direction is reported.
    ui_.expectEdit("Volume Location",
                   {"Dx", "0.000000", "Dy", "0.000000", "Dz", "0.000000", "TYPE", "0.000000"},
                   Texts{"0", "0", "0", "1"})
        .expectEdit("Volume direction", {"I", "0.000000", "J", "0.000000", "K", "1.000000"},
                    Texts{"0", "0", "0"})
        .expectAnyMessage("Orbisk", MessageButtons::Ok, MessageAnswer::Ok);
    doc_->OnVolumeSelector();
    // A zero direction is reported through a message that carries the EGeoDegenerateVector error.
    EXPECT_NE(ui_.messages().back().find("EGeoDegenerateVector"), std::string::npos) << ui_.messages().back();
    // An empty selection leaves the sets and says so.
    expectVolumeDialogs({"0", "0", "0", "1"}, {"0", "0", "1"}, {"2"}, {"1"});
    ui_.expectMessage("No scan point lies in the selected volume; the scan data are unchanged.",
                      "Volume Selector", MessageButtons::Ok, MessageAnswer::Ok);
    doc_->OnVolumeSelector();
    EXPECT_EQ(pointsOf(doc_->scanSets()), before);
    EXPECT_EQ(doc_->scanSetCount(), 2);
    // None of the three runs redrew the view.
    EXPECT_EQ(ui_.viewUpdates(), 0);
}

} // namespace
