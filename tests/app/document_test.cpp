/*
 * Tests the document's starting state, its point tags, the clearing of its scan sets and its
 * results log, using DocumentTest's folder_, ui_ and logEntries(). The log tests check each
 * entry's text with kStartEntry or with exact bytes.
 */
#include <regex>

#include <gtest/gtest.h>

#include "app/render/gl_data_container.h"
#include "core/scan_set.h"
#include "tests/app/document_fixture.h"

namespace {

// An entry is an hour of one or two digits, two-digit minutes, two spaces, then any text up to a
// final period and CRLF; regex_match needs the whole entry to match.
const std::regex kStartEntry("Orbisk started at [0-9]{1,2}:[0-9]{2}  [^\r\n]+\\.\r\n");

TEST_F(DocumentTest, StartingAppendsOneStartEntryToTheLogOfTheWorkingDirectory) {
    EXPECT_EQ(doc_->logPath(), (folder_ / "Orbisk.log").string());
    ASSERT_EQ(logEntries().size(), 1u);
    EXPECT_TRUE(std::regex_match(logEntries()[0], kStartEntry)) << logEntries()[0];

    // A second document started in the same working directory appends its own start entry after
    // the first one instead of replacing the log.
    CRVDataViewDoc second(ui_);
    const auto entries = logEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(std::regex_match(entries[1], kStartEntry)) << entries[1];
}

TEST_F(DocumentTest, StartsWithDefaults) {
    EXPECT_EQ(doc_->scanSetCount(), 0);
    EXPECT_EQ(doc_->pointTagCount(), 0);
    EXPECT_FALSE(doc_->registerFeatureForTesting);
    EXPECT_FALSE(doc_->useFeatNominal);
    EXPECT_TRUE(doc_->renderer().getFeatures().empty());
    EXPECT_EQ(doc_->nominalFeature().getKey(), "<FeatRoundSlotKey/>");
    EXPECT_EQ(doc_->nominalFeature().getLocation(), ZELM::_GeoPoint<double>(0.0, 0.0, 0.0));
    EXPECT_EQ(doc_->nominalFeature().getOrientation(), ZELM::MathVector(0.0, 0.0, 1.0));
    EXPECT_EQ(doc_->nominalFeature().getSearchRadius(), 0.0);
    EXPECT_EQ(doc_->openDialog().title, "Select Scan Data File(s)...");
    EXPECT_EQ(doc_->unitName(), "mm");
}

TEST_F(DocumentTest, PointTagsAreAppendedInOrderAndEachRedraws) {
    doc_->addPointTag(MeasuredPoint(ZELM::_GeoPoint<double>(1.0, 2.0, 3.0), ZELM::MathVector(0.0, 0.0, 1.0)));
    doc_->addPointTag(MeasuredPoint(ZELM::_GeoPoint<double>(4.0, 5.0, 6.0), ZELM::MathVector(1.0, 0.0, 0.0)));
    ASSERT_EQ(doc_->pointTagCount(), 2);
    EXPECT_EQ(doc_->pointTags().front().getPoint(), ZELM::_GeoPoint<double>(1.0, 2.0, 3.0));
    EXPECT_EQ(doc_->pointTags().back().getPoint(), ZELM::_GeoPoint<double>(4.0, 5.0, 6.0));
    // Each added tag triggers exactly one view update.
    EXPECT_EQ(ui_.viewUpdates(), 2);
}

TEST_F(DocumentTest, DeleteAllScanSetsEmptiesTheList) {
    doc_->scanSets().push_back(new ZELM::_ScanSet<double>());
    doc_->scanSets().push_back(new ZELM::_ScanSet<double>());
    doc_->deleteAllScanSets();
    EXPECT_EQ(doc_->scanSetCount(), 0);
}

TEST_F(DocumentTest, ClearCurrentLogFileThroughTheDocument) {
    doc_->writeLog("report\r\n");
    ui_.expectMessage("Clear current log file - \"" + doc_->logPath() + "\"?", "Orbisk",
                      MessageButtons::YesNo, MessageAnswer::Yes);
    // Answering Yes empties the log and writes a fresh start entry, so the "report" line is gone.
    doc_->OnClearCurrentLogFile();
    const auto entries = logEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(std::regex_match(entries[0], kStartEntry));
}

// Without a readable working directory the log has no path: the first entry asks for a file, and the
// chosen file is started afresh.
TEST_F(DocumentTest, WithoutAPathTheFirstEntryAsksAndStartsTheChosenFileAfresh) {
    const auto chosen = folder_ / "chosen.log";
    writeBytes(chosen, "old contents\r\n");
    // An empty path leaves the log without a file until the first write asks for one.
    ResultsLog log(ui_, std::filesystem::path());
    EXPECT_EQ(log.path(), "");
    // The first dialog is cancelled, so "dropped" is lost and the path stays empty. The second
    // write asks again and gets chosen.log, whose old contents are replaced, with each entry
    // preceded by kSeparatorLine.
    ui_.expectSaveFile("Please specify the log file for saving test results...", std::nullopt)
        .expectSaveFile("Please specify the log file for saving test results...", chosen);
    log.write("dropped\r\n");
    EXPECT_EQ(log.path(), "");
    log.write("kept\r\n");
    log.write("appended\r\n");
    EXPECT_EQ(readBytes(chosen), kSeparatorLine + "kept\r\n" + kSeparatorLine + "appended\r\n");
}

} // namespace
