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
#include "tests/app/document_fixture.h"
#include "tests/support/height_field_scan.h"
#include "tests/support/synthetic_scan.h"

using namespace ZELM;
using namespace ZELM::testing_support;

namespace {

using Texts = std::vector<std::string>;

std::vector<MathVector> pointsOf(const _ScanSurface<double>& surface) {
    std::vector<MathVector> points;
    for (const auto* frame : surface.frames) {
        if (frame->hasScanLine()) {
            for (const auto* point : frame->getScanLine()->points) {
                points.push_back(point->position().getCoordinates());
            }
        }
    }
    return points;
}

std::vector<MathVector> pointsOf(const CRVDataViewDoc::ScanSetList& sets) {
    std::vector<MathVector> points;
    for (const auto* set : sets) {
        for (const auto* surface : set->surfaces) {
            const auto more = pointsOf(*surface);
            points.insert(points.end(), more.begin(), more.end());
        }
    }
    return points;
}

class ScanDataCommandsTest : public DocumentTest {
protected:
    // One set of one surface: a line of nine points 100 um apart along x, the middle one 30 um up.
    void loadSpikeLine() {
        auto set = std::make_unique<_ScanSet<double>>(0);
        auto* surface = new _ScanSurface<double>();
        auto* frame = new _ScanFrame<double>();
        auto* line = new _ScanLine<double>(9);
        for (int i = 0; i < 9; ++i) {
            line->points[static_cast<std::size_t>(i)]->position().setCoordinates(100.0 * i, 0.0,
                                                                                 i == 4 ? 30.0 : 0.0);
        }
        frame->setScanLine(line);
        surface->addFrame(frame);
        set->surfaces.push_back(surface);
        doc_->scanSets().push_back(set.release());
        doc_->showScanSets();
    }

    std::vector<double> heights() const {
        std::vector<double> z;
        for (const MathVector& p : pointsOf(doc_->scanSets())) {
            z.push_back(p.z);
        }
        return z;
    }

    // Two scan sets of a flat square plate, 8 x 8 mm, each of `passes` surfaces; the second set lies
    // `gap` um above the first.
    void loadPlates(double gap, double pointSpacing, int passes) {
        const auto flat = [](double, double) -> std::optional<double> { return 0.0; };
        for (int k = 0; k < 2; ++k) {
            ScanOptions options;
            options.pose = makePose(0.0, 0.0, MathVector(0.0, 0.0, k * gap));
            options.pointSpacing = pointSpacing;
            options.lineSpacing = 200.0;
            options.surfaceCount = passes;
            doc_->scanSets().push_back(scanHeightField(4000.0, flat, options).release());
        }
        doc_->showScanSets();
    }

    // The box that tells of a command refused while the scan data are being changed.
    void expectRefusal() {
        ui_.expectMessage("The scan data are being changed (overlap minimization or a long filter); this "
                          "command was not run. Choose it again when that has ended.",
                          "Orbisk", MessageButtons::Ok, MessageAnswer::Ok);
    }

    void expectOverlapDialog(const std::optional<Texts>& typed) {
        ui_.expectEdit("Overlap Minimization Parameters",
                       {"Scan Movement Limit", "0.500", "Max. Iterations", "3"}, typed);
    }

    void expectVolumeDialogs(const Texts& location, const Texts& direction, const Texts& size,
                             const Texts& side) {
        ui_.expectEdit("Volume Location",
                       {"Dx", "0.000000", "Dy", "0.000000", "Dz", "0.000000", "TYPE", "0.000000"}, location)
            .expectEdit("Volume direction", {"I", "0.000000", "J", "0.000000", "K", "1.000000"}, direction)
            .expectEdit("User Input", {"sr", "0.250"}, size)
            .expectEdit("User Input", {"Inside/outside", "0.0"}, side);
    }
};

TEST_F(ScanDataCommandsTest, TriangularFourWeighsZeroOneTwoOne) {
    loadSpikeLine();
    ui_.expectEdit("Average Filter Parameters",
                   {"Neighbor Size", "3", "Proximity Limit", "0.500", "Gaussian/Uniform/Triangular", "0"},
                   Texts{"4", "0.5", "2"});
    doc_->OnWeightedAverage();
    const std::vector<double> z = heights();
    const std::vector<double> expected = {0, 0, 0, 7.5, 15, 7.5, 0, 0, 0};
    ASSERT_EQ(z.size(), expected.size());
    for (std::size_t i = 0; i < z.size(); ++i) {
        EXPECT_NEAR(z[i], expected[i], 1e-9) << i;
    }
    EXPECT_EQ(ui_.viewUpdates(), 1);
}

TEST_F(ScanDataCommandsTest, UniformThreeAndGaussianDefault) {
    loadSpikeLine();
    ui_.expectEdit("Average Filter Parameters",
                   {"Neighbor Size", "3", "Proximity Limit", "0.500", "Gaussian/Uniform/Triangular", "0"},
                   Texts{"3", "0.5", "1"});
    doc_->OnWeightedAverage();
    EXPECT_NEAR(heights()[3], 10.0, 1e-9);
    EXPECT_NEAR(heights()[4], 10.0, 1e-9);
    ui_.expectEdit("Average Filter Parameters",
                   {"Neighbor Size", "3", "Proximity Limit", "0.500", "Gaussian/Uniform/Triangular", "0"},
                   Texts{"3", "0.5", "0"});
    doc_->OnWeightedAverage();
    // sigma 3/4: the neighbours weigh exp(-8/9) of the centre, as integers 411 and 1000.
    EXPECT_NEAR(heights()[3], (10.0 * 1000 + 10.0 * 411) / 1822.0, 1e-9);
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
    EXPECT_NEAR(heights()[4], 30.0, 0.0);
    EXPECT_EQ(heights().size(), 9U);
    EXPECT_EQ(ui_.viewUpdates(), 0);
}

TEST_F(ScanDataCommandsTest, ChordalDeviationThinsAndRedrawsEvenWithoutData) {
    ui_.expectEdit("Chordal-Deviation Filter Parameters", {"Deviation Limit", "0.250", "Max Span", "5.000"},
                   Texts{"0.25", "5"});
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
    EXPECT_EQ(doc_->renderer().getPointCount(), 5U);
    EXPECT_EQ(ui_.viewUpdates(), 2);
}

struct TriangleCase {
    const char* size;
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
    const std::size_t reach = std::stoul(GetParam().size) / 2;
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].z, expected[i], 1e-9) << i;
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
    int unit;
    Texts average; // the proximity limit shown
    Texts chordal; // the deviation limit and the span shown
};

class FilterDialogUnits : public ScanDataCommandsTest, public ::testing::WithParamInterface<UnitCase> {};

TEST_P(FilterDialogUnits, RunWithTheirDefaults) {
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
    EXPECT_EQ(pointsOf(doc_->scanSets()).size(), 9U);
}

// A clock that moves on 0.3 s at every reading makes the filtering look long.
TEST_F(ScanDataCommandsTest, LongFilteringAnswersShowsItsProgressAndRefusesCommands) {
    loadPlates(0.0, 100.0, 2);
    auto now = std::chrono::steady_clock::time_point();
    doc_->setClock([&now] { return now += std::chrono::milliseconds(300); });
    int refused = 0;
    ui_.whileResponsive([&] {
        EXPECT_TRUE(doc_->isStitching());
        expectRefusal();
        refused += doc_->execute(&CRVDataViewDoc::OnFileOpen) ? 0 : 1;
    });
    ui_.expectEdit("Chordal-Deviation Filter Parameters", {"Deviation Limit", "0.250", "Max Span", "5.000"},
                   Texts{"0.25", "1"});
    EXPECT_TRUE(doc_->execute(&CRVDataViewDoc::OnChordalDeviation));
    EXPECT_FALSE(doc_->isStitching());
    EXPECT_GT(ui_.responsiveCalls(), 10);
    EXPECT_EQ(refused, ui_.responsiveCalls());
    EXPECT_EQ(ui_.messages().size(), static_cast<std::size_t>(refused));
    const std::vector<int>& progress = ui_.progress();
    ASSERT_GE(progress.size(), 3U);
    EXPECT_EQ(progress.front(), -1);
    EXPECT_EQ(progress.back(), -2);
    EXPECT_TRUE(std::is_sorted(progress.begin() + 1, progress.end() - 1));
    EXPECT_EQ(progress[progress.size() - 2], 100);
    EXPECT_EQ(ui_.viewUpdates(), 1);
}

TEST_F(ScanDataCommandsTest, ShortFilteringShowsNoBar) {
    loadPlates(0.0, 100.0, 1);
    auto now = std::chrono::steady_clock::time_point();
    doc_->setClock([&now] { return now += std::chrono::milliseconds(1); });
    ui_.expectEdit("Average Filter Parameters",
                   {"Neighbor Size", "3", "Proximity Limit", "0.500", "Gaussian/Uniform/Triangular", "0"},
                   Texts{"3", "0.5", "0"});
    doc_->OnWeightedAverage();
    EXPECT_TRUE(ui_.progress().empty());
}

// A flat plate fixes only the distance along its normal and two turns: the log says what was held.
TEST_F(ScanDataCommandsTest, OverlapMinimizationLogsTheMotionsItHeld) {
    loadPlates(40.0, 100.0, 1);
    expectOverlapDialog(Texts{"0.5", "3"});
    doc_->OnOverlapMinimization();
    const std::vector<std::string> entries = logEntries();
    ASSERT_EQ(entries.size(), 2U);
    const std::string& held = entries[1];
    EXPECT_EQ(
        held.rfind("Overlap minimization: the overlap does not fix these motions; they were held:\r\n", 0),
        0U)
        << held;
    EXPECT_NE(held.find("   Surface 2: translation along ("), std::string::npos) << held;
    EXPECT_NE(held.find("   Surface 2: rotation about (0.0000, 0.0000, 1.0000) through ("), std::string::npos)
        << held;
    EXPECT_NE(held.find(") mm\r\n"), std::string::npos) << held;
    std::size_t translations = 0;
    for (std::size_t at = held.find("translation along"); at != std::string::npos;
         at = held.find("translation along", at + 1)) {
        ++translations;
    }
    EXPECT_EQ(translations, 2U);
}

TEST_F(ScanDataCommandsTest, OverlapMinimizationClosesTheGapBetweenSets) {
    loadPlates(40.0, 100.0, 1);
    expectOverlapDialog(Texts{"0.5", "3"});
    doc_->OnOverlapMinimization();
    // The first surface stays; the second comes down onto it.
    for (const MathVector& p : pointsOf(doc_->scanSets())) {
        ASSERT_NEAR(p.z, 0.0, 0.01);
    }
    const std::vector<int>& progress = ui_.progress();
    ASSERT_GE(progress.size(), 3U);
    EXPECT_EQ(progress.front(), -1);
    EXPECT_EQ(progress[progress.size() - 2], 100);
    EXPECT_EQ(progress.back(), -2);
    // The bar begins at 5 and only rises from there.
    EXPECT_GE(progress[1], 5);
    EXPECT_TRUE(std::is_sorted(progress.begin() + 1, progress.end() - 1));
    EXPECT_EQ(ui_.responsiveCalls(), static_cast<int>(progress.size()) - 2);
    EXPECT_EQ(ui_.viewUpdates(), 1);
    EXPECT_FALSE(doc_->isStitching());
}

TEST_F(ScanDataCommandsTest, ZeroIterationsStillRunTheToolAndMoveNothing) {
    loadPlates(40.0, 100.0, 1);
    const auto before = pointsOf(doc_->scanSets());
    expectOverlapDialog(Texts{"0.5", "0"});
    doc_->OnOverlapMinimization();
    EXPECT_EQ(pointsOf(doc_->scanSets()), before);
    EXPECT_EQ(ui_.progress().front(), -1);
    EXPECT_EQ(ui_.progress()[ui_.progress().size() - 2], 100);
    EXPECT_EQ(ui_.progress().back(), -2);
}

TEST_F(ScanDataCommandsTest, CommandsAreRefusedWhileStitching) {
    loadPlates(40.0, 100.0, 1);
    int refused = 0;
    ui_.whileResponsive([&] {
        EXPECT_TRUE(doc_->isStitching());
        // Open would free the surfaces under the tool; it must not even ask for a file, only say
        // that it did not run.
        expectRefusal();
        refused += doc_->execute(&CRVDataViewDoc::OnFileOpen) ? 0 : 1;
        expectRefusal();
        refused += doc_->execute(&CRVDataViewDoc::OnVolumeSelector) ? 0 : 1;
    });
    expectOverlapDialog(Texts{"0.5", "1"});
    EXPECT_TRUE(doc_->execute(&CRVDataViewDoc::OnOverlapMinimization));
    EXPECT_GT(refused, 0);
    EXPECT_EQ(refused, 2 * ui_.responsiveCalls());
    EXPECT_EQ(doc_->scanSetCount(), 2);
    // Nothing refused runs afterwards.
    ui_.verify();
    EXPECT_EQ(ui_.messages().size(), static_cast<std::size_t>(refused));
}

// The close box during the stitching is remembered: the window closes once the command has ended,
// also when the command ends in an error, and only once.
TEST_F(ScanDataCommandsTest, CloseDuringStitchingClosesWhenTheCommandEnds) {
    struct Case {
        const char* name;
        bool fails;
    };
    for (const Case c : {Case{"stitched", false}, Case{"pump failed", true}}) {
        SCOPED_TRACE(c.name);
        loadPlates(40.0, 100.0, 1);
        int calls = 0;
        int closesDuring = -1;
        ui_.whileResponsive([&] {
            if (++calls == 2) {
                EXPECT_FALSE(doc_->requestClose());
                EXPECT_FALSE(doc_->requestClose());
                closesDuring = ui_.closes();
                if (c.fails) {
                    throw std::runtime_error("pump failed");
                }
            }
        });
        const int closesBefore = ui_.closes();
        expectOverlapDialog(Texts{"0.5", "3"});
        if (c.fails) {
            ui_.expectMessage("pump failed", "Orbisk", MessageButtons::Ok, MessageAnswer::Ok);
        }
        EXPECT_TRUE(doc_->execute(&CRVDataViewDoc::OnOverlapMinimization));
        ui_.verify();
        EXPECT_EQ(closesDuring, closesBefore);
        EXPECT_EQ(ui_.closes(), closesBefore + 1);
        // Nothing is left over for the next command.
        ui_.whileResponsive({});
        expectOverlapDialog(Texts{"0.5", "0"});
        EXPECT_TRUE(doc_->execute(&CRVDataViewDoc::OnOverlapMinimization));
        EXPECT_EQ(ui_.closes(), closesBefore + 1);
        doc_->deleteAllScanSets();
    }
    // Outside the stitching the window may close at once.
    EXPECT_TRUE(doc_->requestClose());
    EXPECT_EQ(ui_.closes(), 2);
}

TEST_F(ScanDataCommandsTest, AnErrorInThePumpMovesNothingAndTakesTheBarDown) {
    loadPlates(40.0, 100.0, 1);
    const auto before = pointsOf(doc_->scanSets());
    int calls = 0;
    ui_.whileResponsive([&] {
        if (++calls == 3) {
            throw std::runtime_error("pump failed");
        }
    });
    expectOverlapDialog(Texts{"0.5", "3"});
    ui_.expectMessage("pump failed", "Orbisk", MessageButtons::Ok, MessageAnswer::Ok);
    doc_->OnOverlapMinimization();
    EXPECT_EQ(pointsOf(doc_->scanSets()), before);
    EXPECT_EQ(ui_.progress().back(), -2);
    EXPECT_EQ(ui_.viewUpdates(), 1);
    EXPECT_FALSE(doc_->isStitching());
    expectOverlapDialog(Texts{"0.5", "0"});
    EXPECT_TRUE(doc_->execute(&CRVDataViewDoc::OnOverlapMinimization));
}

// The status bar's message pane says how the overlap minimization ended; Cancel runs nothing to end.
struct StitchEndCase {
    const char* name;
    std::optional<Texts> typed; // nullopt: Cancel
    bool pumpFails;
    std::vector<std::pair<int, std::string>> status;
};

class OverlapMinimizationStatus : public ScanDataCommandsTest,
                                  public ::testing::WithParamInterface<StitchEndCase> {};

TEST_P(OverlapMinimizationStatus, SaysHowItEnded) {
    const StitchEndCase& c = GetParam();
    loadPlates(40.0, 100.0, 1);
    if (c.pumpFails) {
        ui_.whileResponsive([] { throw std::runtime_error("pump failed"); });
    }
    expectOverlapDialog(c.typed);
    if (c.pumpFails) {
        ui_.expectMessage("pump failed", "Orbisk", MessageButtons::Ok, MessageAnswer::Ok);
    }
    EXPECT_TRUE(doc_->execute(&CRVDataViewDoc::OnOverlapMinimization));
    EXPECT_EQ(ui_.statusTexts(), c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, OverlapMinimizationStatus,
    ::testing::Values(
        StitchEndCase{"Finished", Texts{"0.5", "1"}, false, {{0, "Overlap minimization finished."}}},
        StitchEndCase{"Failed", Texts{"0.5", "1"}, true, {{0, "Overlap minimization failed."}}},
        StitchEndCase{"Cancelled", std::nullopt, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A drawn feature was fitted to the points as they were: a command that changes them takes it away,
// one that ends without changing them leaves it.
struct OutlineCase {
    const char* name;
    void (CRVDataViewDoc::*command)();
    // The dialogs' titles and what is typed into each (nullopt: Cancel); an empty text list confirms
    // the dialog as shown.
    std::vector<std::pair<std::string, std::optional<Texts>>> dialogs;
    bool changesData;
};

class DrawnFeatureAfterScanDataCommand : public ScanDataCommandsTest,
                                         public ::testing::WithParamInterface<OutlineCase> {};

TEST_P(DrawnFeatureAfterScanDataCommand, GoesWithTheDataItCameFrom) {
    const OutlineCase& c = GetParam();
    loadPlates(40.0, 200.0, 1);
    doc_->renderer().addFeature(std::make_unique<_FeatSphere<double>>());
    for (const auto& [title, typed] : c.dialogs) {
        if (typed && typed->empty()) {
            ui_.expectConfirmAsShown(title);
        } else {
            ui_.expectTyping(title, typed);
        }
    }
    (doc_.get()->*c.command)();
    EXPECT_EQ(doc_->renderer().getFeatures().empty(), c.changesData);
    EXPECT_TRUE(ui_.messages().empty());
}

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

void PrintTo(const OutlineCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Commands, DrawnFeatureAfterScanDataCommand, ::testing::ValuesIn(kOutlineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScanDataCommandsTest, OverlapMinimizationEndsOnCancel) {
    loadPlates(40.0, 100.0, 1);
    expectOverlapDialog(std::nullopt);
    doc_->OnOverlapMinimization();
    EXPECT_TRUE(ui_.progress().empty());
    EXPECT_EQ(ui_.viewUpdates(), 0);
}

// "Volume Selector" over two sets of two passes of a flat plate, 8 x 8 mm about the origin.
struct VolumeCase {
    const char* name;
    Texts location;
    Texts direction;
    Texts size;
    Texts side;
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
            expected += std::abs(p.x) > 2000.0 ? 1 : 0;
        }
    }
    expectVolumeDialogs({"0", "0", "0", "1"}, {"1", "0", "0"}, {"2"}, {"1"});
    doc_->OnVolumeSelector();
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
    doc_->OnVolumeSelector();
    // A zero direction is reported.
    ui_.expectEdit("Volume Location",
                   {"Dx", "0.000000", "Dy", "0.000000", "Dz", "0.000000", "TYPE", "0.000000"},
                   Texts{"0", "0", "0", "1"})
        .expectEdit("Volume direction", {"I", "0.000000", "J", "0.000000", "K", "1.000000"},
                    Texts{"0", "0", "0"})
        .expectAnyMessage("Orbisk", MessageButtons::Ok, MessageAnswer::Ok);
    doc_->OnVolumeSelector();
    EXPECT_NE(ui_.messages().back().find("EGeoDegenerateVector"), std::string::npos) << ui_.messages().back();
    // An empty selection leaves the sets and says so.
    expectVolumeDialogs({"0", "0", "0", "1"}, {"0", "0", "1"}, {"2"}, {"1"});
    ui_.expectMessage("No scan point lies in the selected volume; the scan data are unchanged.",
                      "Volume Selector", MessageButtons::Ok, MessageAnswer::Ok);
    doc_->OnVolumeSelector();
    EXPECT_EQ(pointsOf(doc_->scanSets()), before);
    EXPECT_EQ(doc_->scanSetCount(), 2);
    EXPECT_EQ(ui_.viewUpdates(), 0);
}

} // namespace
