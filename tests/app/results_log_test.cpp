/*
 * Tests ResultsLog, which appends entries to a log file and asks the scripted UI whenever a file
 * must be chosen, cleared or changed, or cannot be written. Each entry is written as a separator
 * line and then the text, with its line ends made CR LF, after whatever the file already holds. A
 * write failure is told once through a message box, and told again only after some later write has
 * succeeded. The scripted UI checks each question's text, title and buttons in the order queued
 * and supplies the answer.
 */
#include <ctime>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "app/results_log.h"
#include "tests/app/log_file_fixture.h"
#include "tests/app/scripted_ui.h"

namespace {

using ResultsLogTest = TempFolder;

// Hour of one or two digits, two-digit minutes, two spaces, then any date text up to a period and
// CR LF; the date depends on the clock and locale, so it is matched loosely.
const std::regex kStartEntry("Orbisk started at [0-9]{1,2}:[0-9]{2}  [^\r\n]+\\.\r\n");

// Given a folder, the log takes a fixed file name inside it without asking.
TEST_F(ResultsLogTest, StartsAsOrbiskLogInTheGivenFolder) {
    ScriptedUI ui;
    ResultsLog log(ui, folder_);
    EXPECT_EQ(log.path(), (folder_ / "Orbisk.log").string());
}

// Both "\r\n" and a lone "\n" become one CR LF, a lone "\r" ("end\rmid") is kept as it is, and
// text without a line end gets none added; every entry starts with kSeparatorLine.
TEST_F(ResultsLogTest, EveryLineEndBecomesOneCrLf) {
    const std::string expected = kSeparatorLine + "Length 1\r\n   Actual\r\n\r\nend\rmid\r\n";
    EXPECT_EQ(ResultsLog::entryBytes("Length 1\r\n   Actual\r\n\r\nend\rmid\r\n"), expected);
    EXPECT_EQ(ResultsLog::entryBytes("Length 1\n   Actual\n\nend\rmid\n"), expected);
    EXPECT_EQ(ResultsLog::entryBytes("no line end"), kSeparatorLine + "no line end");
}

TEST_F(ResultsLogTest, EntriesAreAppendedToWhatTheFileHolds) {
    ScriptedUI ui;
    ResultsLog log(ui, folder_);
    // The file is replaced after the log exists, so the checked bytes show that writes append
    // rather than truncate.
    writeBytes(log.path(), "earlier run\r\n");
    log.write("Algorithm Error: first\r\n");
    log.write("second\n");
    EXPECT_EQ(readBytes(log.path()), "earlier run\r\n" + kSeparatorLine + "Algorithm Error: first\r\n" +
                                         kSeparatorLine + "second\r\n");
}

// The user learns once that the log is lost, not at every entry; the caller goes on either way.
TEST_F(ResultsLogTest, AFileThatCannotBeOpenedIsToldOnce) {
    ScriptedUI ui;
    // The folder does not exist, so opening fails with ENOENT, whose system text ends the message.
    ResultsLog log(ui, folder_ / "missing");
    ui.expectMessage("The results log " + log.path() + " cannot be written: No such file or directory",
                     "Orbisk", MessageButtons::Ok, MessageAnswer::Ok);
    log.write("lost\r\n");
    log.write("lost too\r\n");
    // Failed writes do not create the missing folder.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "missing"));
}

// A full disk fails the write, not the open: every write is checked, and a new failure after an entry
// got through is told again.
TEST_F(ResultsLogTest, AFullDiskIsToldAndToldAgainAfterASuccess) {
    ScriptedUI ui;
    // With no folder the first write asks for a file through a save dialog.
    ResultsLog log(ui, {});
    ui.expectSaveFile("Please specify the log file for saving test results...", folder_ / "full.log");
    // Opening the link to /dev/full succeeds, but each write fails with ENOSPC.
    std::filesystem::create_symlink("/dev/full", folder_ / "full.log");
    const std::string told =
        "The results log " + (folder_ / "full.log").string() + " cannot be written: No space left on device";
    ui.expectMessage(told, "Orbisk", MessageButtons::Ok, MessageAnswer::Ok);
    log.write("first\r\n");
    log.write("second\r\n");
    // Only one message was queued, so the second failure must not ask again.
    ui.verify();

    std::filesystem::remove(folder_ / "full.log");
    // With the link gone a regular file is created and the entry gets through, which re-arms the
    // warning.
    log.write("through\r\n");
    EXPECT_EQ(readBytes(folder_ / "full.log"), kSeparatorLine + "through\r\n");
    std::filesystem::remove(folder_ / "full.log");
    std::filesystem::create_symlink("/dev/full", folder_ / "full.log");
    ui.expectMessage(told, "Orbisk", MessageButtons::Ok, MessageAnswer::Ok);
    log.write("third\r\n");
}

TEST_F(ResultsLogTest, PlainTextReplacesControlCharacters) {
    // The literal is split because a hex escape would otherwise also take the "d"; CR, LF, tab,
    // ESC and DEL each become one '?', and printable ASCII stays.
    EXPECT_EQ(ResultsLog::plainText("a\r\nb\tc\x1b[1m\x7f"
                                    "d.bin"),
              "a??b?c?[1m?d.bin");
    // Bytes from 0x80 upward pass unchanged, so non-ASCII path names survive.
    EXPECT_EQ(ResultsLog::plainText("/data/scans/\xc3\xa9t\xc3\xa9.bin"),
              "/data/scans/\xc3\xa9t\xc3\xa9.bin");
}

TEST_F(ResultsLogTest, StartEntryTextHasHourWithoutLeadingZeroAndTheLocaleDate) {
    std::tm time{};
    // tm_year counts from 1900 and tm_mon from zero, which gives the month and year shown in the
    // expected text.
    time.tm_year = 126;
    time.tm_mon = 11;
    time.tm_mday = 4;
    time.tm_hour = 7;
    time.tm_min = 5;
    // Hour 7 prints as "7", with no leading zero, while the minute 5 prints as "05".
    EXPECT_EQ(ResultsLog::startEntryText(time), "Orbisk started at 7:05  12/04/26.\r\n");
    time.tm_hour = 17;
    EXPECT_EQ(ResultsLog::startEntryText(time), "Orbisk started at 17:05  12/04/26.\r\n");
}

TEST_F(ResultsLogTest, ClearAnsweredYesLeavesExactlyTheStartEntry) {
    ScriptedUI ui;
    ResultsLog log(ui, folder_);
    log.write("old report\r\n");
    ui.expectMessage("Clear current log file - \"" + log.path() + "\"?", "Orbisk", MessageButtons::YesNo,
                     MessageAnswer::Yes);
    log.clear();
    const std::string bytes = readBytes(log.path());
    ASSERT_EQ(bytes.substr(0, kSeparatorLine.size()), kSeparatorLine);
    // After Yes the earlier report is gone and the only entry left is a freshly written start
    // entry.
    EXPECT_TRUE(std::regex_match(bytes.substr(kSeparatorLine.size()), kStartEntry)) << bytes;
}

TEST_F(ResultsLogTest, ClearAnsweredNoLeavesTheFile) {
    ScriptedUI ui;
    ResultsLog log(ui, folder_);
    log.write("old report\r\n");
    ui.expectMessage("Clear current log file - \"" + log.path() + "\"?", "Orbisk", MessageButtons::YesNo,
                     MessageAnswer::No);
    log.clear();
    // After No the bytes are exactly those before the question.
    EXPECT_EQ(readBytes(log.path()), kSeparatorLine + "old report\r\n");
}

TEST_F(ResultsLogTest, ChangeToAnExistingFileAppendsToIt) {
    ScriptedUI ui;
    ResultsLog log(ui, folder_);
    const std::string first = log.path();
    const auto chosen = folder_ / "other.log";
    writeBytes(chosen, "kept\r\n");
    ui.expectMessage("Current log file is \"" + first + "\". Click \"Yes\" to change.", "Orbisk",
                     MessageButtons::YesNo, MessageAnswer::Yes)
        .expectSaveFile("", chosen);
    log.change();
    EXPECT_EQ(log.path(), chosen.string());
    // The save dialog is queued with an empty title.
    EXPECT_EQ(readBytes(chosen), "kept\r\n"); // nothing written by the change itself
    log.write("next\r\n");
    EXPECT_EQ(readBytes(chosen), "kept\r\n" + kSeparatorLine + "next\r\n");
    // The first file was never written, so neither making the log nor changing it creates a file.
    EXPECT_FALSE(std::filesystem::exists(first));
}

TEST_F(ResultsLogTest, ChangeAnsweredNoOrCancelledKeepsThePath) {
    ScriptedUI ui;
    ResultsLog log(ui, folder_);
    const std::string question = "Current log file is \"" + log.path() + "\". Click \"Yes\" to change.";
    ui.expectMessage(question, "Orbisk", MessageButtons::YesNo, MessageAnswer::No)
        .expectMessage(question, "Orbisk", MessageButtons::YesNo, MessageAnswer::Yes)
        .expectSaveFile("", std::nullopt);
    const std::string before = log.path();
    // The first change is answered No and no file is asked for; the second is answered Yes, but
    // the file dialog is cancelled.
    log.change();
    log.change();
    EXPECT_EQ(log.path(), before);
}

} // namespace
