#pragma once

#include "app/user_interface.h"

class CMainFrame;

// The document's user interface in real windows: message boxes, file dialogs, the property and
// settings dialogs, the result box, the progress bar and the title of the main frame, and the view.
class WxUserInterface : public UserInterface {
public:
    // Until the frame exists, boxes have no parent and frame requests are dropped.
    void attach(CMainFrame* frame) { frame_ = frame; }

    MessageAnswer messageBox(const std::string& text, const std::string& title, MessageButtons buttons) override;
    std::vector<std::filesystem::path> chooseFilesToOpen(const OpenFilesRequest& request) override;
    std::optional<std::filesystem::path> chooseFileToSave(const SaveFileRequest& request) override;
    bool editValues(PropertyDialogModel& dialog) override;
    void showResult(const std::string& text) override;
    std::optional<COLORREF> chooseColour(COLORREF initial) override;
    bool editColorScheme(CColorSchemeDlg& dialog) override;
    bool editUnitOptions(CUIOptionsDlg& dialog) override;

    void beginProgress() override;
    void setProgress(int position) override;
    void endProgress() override;
    void keepResponsive() override;
    void setStatusText(int pane, const std::string& text) override;
    void setFrameTitle(const std::string& title) override;
    void updateAllViews() override;
    void closeMainWindow() override;

private:
    CMainFrame* frame_ = nullptr;
};

// A filter kept as "Description (*.ext)|*.ext|...||" in the form the file dialogs take.
std::string fileDialogWildcard(const std::string& filter);
