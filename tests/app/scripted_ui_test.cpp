/*
 * Tests the scripting rules of ScriptedUI itself. EXPECT_NONFATAL_FAILURE catches the failures it
 * adds for an unexpected prompt, for a prompt of the wrong kind and for a step never used, and a
 * chained script must answer in order.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/app/scripted_ui.h"

namespace {

TEST(ScriptedUI, AnUnexpectedPromptFails) {
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedUI ui;
            EXPECT_EQ(ui.messageBox("Dispose previous scan data?", "Orbisk", MessageButtons::YesNo),
                      MessageAnswer::No);
        },
        "unexpected prompt");
}

TEST(ScriptedUI, APromptOfAnotherKindFails) {
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedUI ui;
            ui.expectResult("text");
            ui.messageBox("text", "Orbisk", MessageButtons::Ok);
        },
        "expected result box");
}

TEST(ScriptedUI, AnUnusedAnswerFails) {
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedUI ui;
            ui.expectMessage("Clear point tags?", "Orbisk", MessageButtons::YesNo, MessageAnswer::Yes);
        },
        "never came");
}

TEST(ScriptedUI, AnswersInOrder) {
    ScriptedUI ui;
    ui.expectMessage("Q", "Orbisk", MessageButtons::YesNo, MessageAnswer::Yes)
        .expectSaveFile("Save", std::filesystem::path("/tmp/x.log"))
        .expectColour(rgbColor(1, 2, 3), rgbColor(4, 5, 6));
    EXPECT_EQ(ui.messageBox("Q", "Orbisk", MessageButtons::YesNo), MessageAnswer::Yes);
    EXPECT_EQ(ui.chooseFileToSave({"Save", "", "", {}, false}), std::filesystem::path("/tmp/x.log"));
    EXPECT_EQ(ui.chooseColour(rgbColor(1, 2, 3)), rgbColor(4, 5, 6));
}

} // namespace
