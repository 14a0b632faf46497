// The overlap minimization as a command: what it logs and shows, how it ends, and the commands and the
// close refused while it runs.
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

TEST_F(ScanDataCommandsTest, OverlapMinimizationEndsOnCancel) {
    loadPlates(40.0, 100.0, 1);
    expectOverlapDialog(std::nullopt);
    doc_->OnOverlapMinimization();
    EXPECT_TRUE(ui_.progress().empty());
    EXPECT_EQ(ui_.viewUpdates(), 0);
}

} // namespace
