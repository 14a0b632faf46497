/*
 * Implements a UserInterface that answers from a script for tests. The expect… calls append typed
 * steps to a queue, and each dialog method the program calls takes the front step through next<S>.
 * It then checks with GoogleTest that the step is of the prompt's kind and that what was shown
 * matches, and returns the scripted answer or writes it into the dialog object. A wrong or missing
 * step adds a non-fatal failure, and the method falls back to a cancel-like answer so the program
 * under test keeps running. verify, also run by the destructor, fails once for each step left
 * unused.
 */
#include "tests/app/scripted_ui.h"

#include <gtest/gtest.h>

#include "app/color_scheme_dlg.h"
#include "app/ui_options_dlg.h"

namespace {

// Maps a Step variant index to the kind's name for failure messages. The array must stay in the
// order of Step's alternatives, Message first and UnitOptions last: index 6, ColourPick, gives
// "colour dialog". Only indices 0 to 8 are valid.
const char* kindName(std::size_t index) {
    static const char* const names[] = {"message box",  "open-files dialog", "save-file dialog",
                                        "edit dialog",  "check-box dialog",  "result box",
                                        "colour dialog", "colour scheme dialog",
                                        "user-interface options dialog"};
    return names[index];
}

} // namespace

// Because the destructor checks the queue, any step a test scripted but never reached fails when
// the ScriptedUI leaves scope.
ScriptedUI::~ScriptedUI() {
    verify();
}

void ScriptedUI::verify() {
    // Reports one failure per remaining step. The queue is then emptied, so the destructor's own
    // call after an explicit verify() reports nothing twice.
    for (const Step& step : script_) {
        ADD_FAILURE() << "expected " << kindName(step.index()) << " never came";
    }
    script_.clear();
}

// The prompt is logged before anything else, so even unexpected prompts reach the transcript. With
// an empty queue nothing is consumed and nullopt comes back. With a step of another kind that step
// is dropped, so the next prompt is checked against the one after it instead of failing on the
// same step again. Example: script Result, then call messageBox: it fails with "expected result
// box" and leaves the queue empty.
template <class S> std::optional<S> ScriptedUI::next(const std::string& prompt) {
    transcript_.push_back(prompt);
    if (script_.empty()) {
        ADD_FAILURE() << "unexpected prompt: " << prompt;
        return std::nullopt;
    }
    if (!std::holds_alternative<S>(script_.front())) {
        ADD_FAILURE() << "expected " << kindName(script_.front().index()) << ", got: " << prompt;
        script_.pop_front();
        return std::nullopt;
    }
    // The step is copied out before popping, since pop_front destroys the queued object.
    S step = std::get<S>(script_.front());
    script_.pop_front();
    return step;
}

ScriptedUI& ScriptedUI::expectMessage(std::string text, std::string title, MessageButtons buttons,
                                      MessageAnswer answer) {
    script_.push_back(Message{std::move(text), std::move(title), buttons, answer});
    return *this;
}

ScriptedUI& ScriptedUI::expectOpenFiles(std::string title, std::vector<std::filesystem::path> answer) {
    script_.push_back(OpenFiles{std::move(title), std::move(answer)});
    return *this;
}

ScriptedUI& ScriptedUI::expectSaveFile(std::string title, std::optional<std::filesystem::path> answer) {
    script_.push_back(SaveFile{std::move(title), std::move(answer)});
    return *this;
}

ScriptedUI& ScriptedUI::expectEdit(std::string title, std::vector<std::string> shownTexts,
                                   std::optional<std::vector<std::string>> typed) {
    script_.push_back(Edit{std::move(title), std::move(shownTexts), std::move(typed)});
    return *this;
}

// The typed vector is empty rather than nullopt, so the prompt counts as confirmed. asShown makes
// editValues return true before any shown text is compared or any row written.
ScriptedUI& ScriptedUI::expectConfirmAsShown(std::string title) {
    script_.push_back(Edit{std::move(title), {}, std::vector<std::string>{}, true, true});
    return *this;
}

// anyShown skips the comparison of shown texts; the typed texts are still written into the shown
// rows.
ScriptedUI& ScriptedUI::expectTyping(std::string title, std::optional<std::vector<std::string>> typed) {
    script_.push_back(Edit{std::move(title), {}, std::move(typed), false, true});
    return *this;
}

ScriptedUI& ScriptedUI::expectChecks(std::string title, std::vector<bool> shown,
                                     std::optional<std::vector<bool>> answer) {
    script_.push_back(Checks{std::move(title), std::move(shown), std::move(answer)});
    return *this;
}

ScriptedUI& ScriptedUI::expectAnyMessage(std::string title, MessageButtons buttons, MessageAnswer answer) {
    // anyText skips the text comparison; messageBox records the text in messages_ whether or not
    // it matched.
    script_.push_back(Message{{}, std::move(title), buttons, answer, true});
    return *this;
}

ScriptedUI& ScriptedUI::expectResult(std::string text, std::function<void()> during) {
    script_.push_back(Result{std::move(text), std::move(during)});
    return *this;
}

ScriptedUI& ScriptedUI::expectColour(COLORREF initial, std::optional<COLORREF> answer) {
    script_.push_back(ColourPick{initial, answer});
    return *this;
}

MessageAnswer ScriptedUI::messageBox(const std::string& text, const std::string& title,
                                     MessageButtons buttons) {
    // Recorded before the script is consulted, so a test can read the text even when the box was
    // unexpected.
    messages_.push_back(text);
    const auto step = next<Message>("message box \"" + title + "\": " + text);
    if (!step) {
        // Fallback when the script did not match: Ok for an Ok-only box, No for every other button
        // set, so an unscripted YesNo question is declined.
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    }
    if (!step->anyText) {
        EXPECT_EQ(step->text, text);
    }
    EXPECT_EQ(step->title, title);
    EXPECT_EQ(step->buttons, buttons);
    return step->answer;
}

std::vector<std::filesystem::path> ScriptedUI::chooseFilesToOpen(const OpenFilesRequest& request) {
    const auto step = next<OpenFiles>("open-files dialog: " + request.title);
    if (!step) {
        return {};
    }
    EXPECT_EQ(step->title, request.title);
    return step->answer;
}

std::optional<std::filesystem::path> ScriptedUI::chooseFileToSave(const SaveFileRequest& request) {
    const auto step = next<SaveFile>("save-file dialog: " + request.title);
    if (!step) {
        return std::nullopt;
    }
    EXPECT_EQ(step->title, request.title);
    return step->answer;
}

bool ScriptedUI::editValues(PropertyDialogModel& dialog) {
    // shown holds each shown row's label and text in turn, e.g. {"Point Size", "2"} for one row.
    // checks holds one flag per shown row and also serves as the count of shown rows for both
    // dialog kinds.
    std::vector<std::string> shown;
    std::vector<bool> checks;
    for (int row = 0; row < PropertyDialogModel::kRows; ++row) {
        if (dialog.rowShown(row)) {
            shown.push_back(dialog.rows[row].label);
            shown.push_back(dialog.rows[row].text);
            checks.push_back(dialog.rows[row].checked);
        }
    }
    // Boolean dialogs are answered from Checks steps and are not recorded in editsShown_.
    if (dialog.kind == PropertyDialogModel::Kind::Boolean) {
        const auto step = next<Checks>("check-box dialog: " + dialog.title);
        if (!step) {
            return false;
        }
        EXPECT_EQ(step->title, dialog.title);
        EXPECT_EQ(step->shown, checks);
        if (!step->answer) {
            return false;
        }
        EXPECT_EQ(step->answer->size(), checks.size()) << dialog.title;
        // Answers go in order into shown rows only, skipping hidden ones, and the loop ends at
        // whichever runs out first. Example: with rows 0 and 2 shown and the answer {true, false},
        // row 0 ends checked, row 2 cleared and row 1 untouched.
        for (std::size_t i = 0, row = 0; i < step->answer->size() && row < PropertyDialogModel::kRows;
             ++row) {
            if (dialog.rowShown(static_cast<int>(row))) {
                dialog.rows[row].checked = (*step->answer)[i++];
            }
        }
        return true;
    }
    // The copy is taken before the step is matched, so tests using expectConfirmAsShown or
    // expectTyping can inspect what was shown.
    editsShown_.push_back(dialog);
    const auto step = next<Edit>("edit dialog: " + dialog.title);
    if (!step) {
        return false;
    }
    EXPECT_EQ(step->title, dialog.title);
    if (step->asShown) {
        // Confirmed as shown: no row text is replaced.
        return true;
    }
    if (!step->anyShown) {
        EXPECT_EQ(step->shown, shown);
    }
    // A nullopt typed list is Cancel: the dialog is left as it was and false is returned.
    if (!step->typed) {
        return false;
    }
    // The count of typed texts is compared with the number of shown rows, not with the length of
    // shown, which holds two entries per row.
    EXPECT_EQ(step->typed->size(), checks.size()) << dialog.title;
    for (std::size_t i = 0, row = 0; i < step->typed->size() && row < PropertyDialogModel::kRows; ++row) {
        if (dialog.rowShown(static_cast<int>(row))) {
            dialog.rows[row].text = (*step->typed)[i++];
        }
    }
    return true;
}

void ScriptedUI::showResult(const std::string& text) {
    const auto step = next<Result>("result box: " + text);
    if (step) {
        EXPECT_EQ(step->text, text);
        // during runs after the text check and before showResult returns, that is, while the
        // program is still inside its result call.
        if (step->during) {
            step->during();
        }
    }
}

std::optional<COLORREF> ScriptedUI::chooseColour(COLORREF initial) {
    const auto step = next<ColourPick>("colour dialog");
    if (!step) {
        return std::nullopt;
    }
    // The colour the program offers first must be the scripted one; the answer is returned
    // unchecked.
    EXPECT_EQ(step->initial, initial);
    return step->answer;
}

ScriptedUI& ScriptedUI::expectColorScheme(ColorScheme shown, std::optional<ColorScheme> answer) {
    script_.push_back(ColorSchemeStep{shown, answer});
    return *this;
}

ScriptedUI& ScriptedUI::expectUnitOptions(int shown, std::optional<int> answer) {
    script_.push_back(UnitOptions{shown, answer});
    return *this;
}

bool ScriptedUI::editColorScheme(CColorSchemeDlg& dialog) {
    const auto step = next<ColorSchemeStep>("colour scheme dialog");
    if (!step) {
        return false;
    }
    // The dialog's members are gathered in ColorScheme's field order, so the defaulted equality
    // compares background, points, autoSelect and colorMode pairwise.
    const ColorScheme shown{dialog.m_backgroundColor, dialog.m_pointColor, dialog.m_autoSelect,
                            dialog.m_colorMode};
    EXPECT_EQ(step->shown, shown);
    // Cancel leaves every dialog member as the program set it.
    if (!step->answer) {
        return false;
    }
    dialog.m_backgroundColor = step->answer->background;
    dialog.m_pointColor = step->answer->points;
    dialog.m_autoSelect = step->answer->autoSelect;
    dialog.m_colorMode = step->answer->colorMode;
    return true;
}

bool ScriptedUI::editUnitOptions(CUIOptionsDlg& dialog) {
    const auto step = next<UnitOptions>("user-interface options dialog");
    if (!step) {
        return false;
    }
    // The unit radio index the program preselected must match before the answer replaces it.
    EXPECT_EQ(step->shown, dialog.m_unit);
    if (!step->answer) {
        return false;
    }
    dialog.m_unit = *step->answer;
    return true;
}
