/*
 * Checks that CMeasuredDlg shows its m_text unchanged through the scripted UI, and that
 * displayLines splits only at CRLF. A lone LF stays inside a line, a trailing CRLF adds an empty
 * last line, and empty text gives one empty line.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/measured_dlg.h"
#include "tests/app/scripted_ui.h"

namespace {

TEST(MeasuredDlg, ShowsItsTextAsItStands) {
    ScriptedUI ui;
    ui.expectResult("Bar Length:\r\n   100% done\r\n");
    CMeasuredDlg box(ui);
    box.m_text = "Bar Length:\r\n   100% done\r\n";
    box.doModal();
}

TEST(MeasuredDlg, BreaksLinesAtCrLfOnly) {
    EXPECT_EQ(CMeasuredDlg::displayLines("a\r\nb\nc\r\n"), (std::vector<std::string>{"a", "b\nc", ""}));
    EXPECT_EQ(CMeasuredDlg::displayLines(""), (std::vector<std::string>{""}));
}

} // namespace
