#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/color_ref.h"
#include "app/property_dialog_model.h"

class CColorSchemeDlg;
class CUIOptionsDlg;

// The application's title, the caption of message boxes that name no title of their own.
inline constexpr char kApplicationTitle[] = "Orbisk";

enum class MessageButtons { Ok, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Yes, No, Cancel };

// A file dialog's filter is kept in the form "Description (*.ext)|*.ext|...||"; the desktop edge
// splits it.
struct OpenFilesRequest {
    std::string title;
    std::string filter;
    std::filesystem::path initialName; // the file last opened, once there is one
};

struct SaveFileRequest {
    std::string title; // empty: the toolkit's default title
    std::string filter;
    std::string defaultExtension;
    std::filesystem::path initialName;
    bool promptOverwrite = false;
};

// Every interaction of the document with the user goes through here, so the document and its
// commands never touch a toolkit. The desktop program implements it with real windows; tests with a
// script of expected prompts.
class UserInterface {
public:
    virtual ~UserInterface() = default;

    virtual MessageAnswer messageBox(const std::string& text, const std::string& title,
                                     MessageButtons buttons) = 0;
    // Empty: cancelled.
    virtual std::vector<std::filesystem::path> chooseFilesToOpen(const OpenFilesRequest& request) = 0;
    virtual std::optional<std::filesystem::path> chooseFileToSave(const SaveFileRequest& request) = 0;
    // Shows the dialog with the model's texts and check states; on OK stores what the user left in the
    // fields back into the model and returns true. Cancel returns false and leaves the model alone.
    virtual bool editValues(PropertyDialogModel& dialog) = 0;
    // The modal result box; returns when it has been dismissed.
    virtual void showResult(const std::string& text) = 0;
    virtual std::optional<COLORREF> chooseColour(COLORREF initial) = 0;
    // The two settings dialogs: shown with the dialog's members, which OK updates; Cancel returns false
    // and leaves them alone.
    virtual bool editColorScheme(CColorSchemeDlg& dialog) = 0;
    virtual bool editUnitOptions(CUIOptionsDlg& dialog) = 0;

    virtual void beginProgress() = 0;
    virtual void setProgress(int position) = 0; // 0..100
    virtual void endProgress() = 0;
    // Called again and again from a long computation on this thread: lets the windows repaint,
    // resize, run their timers and take user input meanwhile; the document refuses the commands that
    // input reaches until the computation is done.
    virtual void keepResponsive() {}
    virtual void setStatusText(int pane, const std::string& text) = 0;
    virtual void setFrameTitle(const std::string& title) = 0;
    virtual void updateAllViews() = 0;
    // Closes the main window as its close box does; a close asked for during a command that could not
    // stop comes here once the command has ended.
    virtual void closeMainWindow() {}
};
