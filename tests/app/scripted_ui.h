#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/color_ref.h"
#include "app/user_interface.h"

// A user interface that plays a script: every prompt must be the next one expected, and every
// expected prompt must have come by the time the script is destroyed (or verify() is called).
// Progress, status, title and view updates are not prompts; they are recorded for the test to read.
class ScriptedUI : public UserInterface {
public:
    ScriptedUI() = default;
    ~ScriptedUI() override;
    ScriptedUI(const ScriptedUI&) = delete;
    ScriptedUI& operator=(const ScriptedUI&) = delete;

    ScriptedUI& expectMessage(std::string text, std::string title, MessageButtons buttons,
                              MessageAnswer answer);
    // An empty answer cancels.
    ScriptedUI& expectOpenFiles(std::string title, std::vector<std::filesystem::path> answer);
    // nullopt cancels.
    ScriptedUI& expectSaveFile(std::string title, std::optional<std::filesystem::path> answer);
    // The dialog's title and the shown texts of its rows (labels and value texts, in row order, for
    // the rows shown); the answer is the texts typed into those rows (nullopt: Cancel).
    ScriptedUI& expectEdit(std::string title, std::vector<std::string> shownTexts,
                           std::optional<std::vector<std::string>> typed);
    // An edit dialog of this title confirmed with every text as it was shown; what it showed is read
    // afterwards from editsShown().
    ScriptedUI& expectConfirmAsShown(std::string title);
    // An edit dialog of this title, whatever it shows, answered with the typed texts (nullopt: Cancel).
    ScriptedUI& expectTyping(std::string title, std::optional<std::vector<std::string>> typed);
    // Boolean dialog: the answer is the check states of the shown rows.
    ScriptedUI& expectChecks(std::string title, std::vector<bool> shown,
                             std::optional<std::vector<bool>> answer);
    // A message whose text the test cannot know in advance; read it afterwards from messages().
    ScriptedUI& expectAnyMessage(std::string title, MessageButtons buttons, MessageAnswer answer);
    // `during` runs while the box is open (before it is dismissed).
    ScriptedUI& expectResult(std::string text, std::function<void()> during = {});
    ScriptedUI& expectColour(COLORREF initial, std::optional<COLORREF> answer);
    // The colour scheme dialog's state as shown, and as the user leaves it (nullopt: Cancel).
    struct ColorScheme {
        COLORREF background = 0;
        COLORREF points = 0;
        int autoSelect = 0;
        int colorMode = -1;
        friend bool operator==(const ColorScheme&, const ColorScheme&) = default;
    };
    ScriptedUI& expectColorScheme(ColorScheme shown, std::optional<ColorScheme> answer);
    // The unit radio index as shown, and as chosen (nullopt: Cancel).
    ScriptedUI& expectUnitOptions(int shown, std::optional<int> answer);

    // `hook` runs each time a long computation lets the user interface answer (nothing: no hook).
    ScriptedUI& whileResponsive(std::function<void()> hook) {
        responsiveHook_ = std::move(hook);
        return *this;
    }
    int responsiveCalls() const { return responsiveCalls_; }

    // Fails the test for every expected prompt still waiting.
    void verify();

    // Everything the program showed, in order, one line per prompt (for failure messages).
    const std::vector<std::string>& transcript() const { return transcript_; }
    // The texts of every message box shown, in order.
    const std::vector<std::string>& messages() const { return messages_; }
    int viewUpdates() const { return viewUpdates_; }
    const std::vector<int>& progress() const { return progress_; }
    // Every edit dialog as it was shown, in order.
    const std::vector<PropertyDialogModel>& editsShown() const { return editsShown_; }
    // Every status-bar text set, in order: pane and text.
    const std::vector<std::pair<int, std::string>>& statusTexts() const { return statusTexts_; }
    const std::string& frameTitle() const { return frameTitle_; }

    MessageAnswer messageBox(const std::string& text, const std::string& title,
                             MessageButtons buttons) override;
    std::vector<std::filesystem::path> chooseFilesToOpen(const OpenFilesRequest& request) override;
    std::optional<std::filesystem::path> chooseFileToSave(const SaveFileRequest& request) override;
    bool editValues(PropertyDialogModel& dialog) override;
    void showResult(const std::string& text) override;
    std::optional<COLORREF> chooseColour(COLORREF initial) override;
    bool editColorScheme(CColorSchemeDlg& dialog) override;
    bool editUnitOptions(CUIOptionsDlg& dialog) override;
    void beginProgress() override { progress_.push_back(-1); }
    void setProgress(int position) override { progress_.push_back(position); }
    void endProgress() override { progress_.push_back(-2); }
    void keepResponsive() override {
        ++responsiveCalls_;
        if (responsiveHook_) {
            responsiveHook_();
        }
    }
    void setStatusText(int pane, const std::string& text) override { statusTexts_.emplace_back(pane, text); }
    void setFrameTitle(const std::string& title) override { frameTitle_ = title; }
    void updateAllViews() override { ++viewUpdates_; }
    void closeMainWindow() override { ++closes_; }
    int closes() const { return closes_; }

private:
    struct Message {
        std::string text, title;
        MessageButtons buttons;
        MessageAnswer answer;
        bool anyText = false;
    };
    struct OpenFiles {
        std::string title;
        std::vector<std::filesystem::path> answer;
    };
    struct SaveFile {
        std::string title;
        std::optional<std::filesystem::path> answer;
    };
    struct Edit {
        std::string title;
        std::vector<std::string> shown;
        std::optional<std::vector<std::string>> typed;
        bool asShown = false;
        bool anyShown = false;
    };
    struct Checks {
        std::string title;
        std::vector<bool> shown;
        std::optional<std::vector<bool>> answer;
    };
    struct Result {
        std::string text;
        std::function<void()> during;
    };
    struct ColourPick {
        COLORREF initial;
        std::optional<COLORREF> answer;
    };
    struct ColorSchemeStep {
        ColorScheme shown;
        std::optional<ColorScheme> answer;
    };
    struct UnitOptions {
        int shown = 0;
        std::optional<int> answer;
    };
    using Step = std::variant<Message, OpenFiles, SaveFile, Edit, Checks, Result, ColourPick, ColorSchemeStep,
                              UnitOptions>;

    // The next step when it is of kind S; otherwise the test fails and nullopt is returned.
    template <class S> std::optional<S> next(const std::string& prompt);

    std::deque<Step> script_;
    std::vector<std::string> transcript_;
    std::vector<std::string> messages_;
    std::vector<int> progress_;
    std::vector<PropertyDialogModel> editsShown_;
    std::vector<std::pair<int, std::string>> statusTexts_;
    std::string frameTitle_;
    int viewUpdates_ = 0;
    int closes_ = 0;
    std::function<void()> responsiveHook_;
    int responsiveCalls_ = 0;
};
