#pragma once

#include <array>
#include <filesystem>
#include <string>

#include <wx/frame.h>
#include <wx/timer.h>

class CRVDataViewDoc;
class CRVDataViewView;
class wxGauge;
class wxMenuBar;
class wxStatusBar;

// The main window: the menu bar, the accelerators, the status bar with its clock, key-state and
// progress panes, and the one view.
class CMainFrame : public wxFrame {
public:
    static constexpr int kIndicatorCount = 7;
    static constexpr int kStatusTimerId = 4096;

    explicit CMainFrame(CRVDataViewDoc& document);
    ~CMainFrame() override;

    CRVDataViewView* view() const { return view_; }

    // Shows the window for the first time, fitted into the work area of its screen (the screen less its
    // panels) and centred there, so that no part of it, the status bar included, starts off the screen.
    void showInWorkArea();

    // Index of a status pane among the indicators; -1 when absent.
    int paneIndexOf(int id) const;
    // Starts the status timer and sets the panes.
    bool setIndicators(const int* ids, int count, int seconds);

    // The progress bar of long commands, shown in the "Progress" pane.
    void beginProgress();
    void setProgress(int position);
    void endProgress();
    wxGauge* progressBar() const { return progress_; }

    // The help file; "&Help Topics" and the other help commands open it.
    void setHelpPath(const std::filesystem::path& path) { helpPath_ = path; }
    const std::filesystem::path& helpPath() const { return helpPath_; }
    void WinHelp();

private:
    void buildMenuBar();
    void bindCommands();
    void bindDocumentCommands();
    void bindFrameCommands();
    void setAccelerators();
    bool createStatusBar();

    void OnExit(wxCommandEvent& event);
    void OnToggleStatusBar(wxCommandEvent& event);
    void OnUpdateStatusBar(wxUpdateUIEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnStatusBarSize(wxSizeEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnUpdateDate();
    void OnUpdateTime();
    void updateKeyStates();
    void updatePaneWidths();
    int paneWidthFor(const wxString& text) const;
    void setPaneText(int pane, const wxString& text);
    void placeProgressBar();

    CRVDataViewDoc& document_;
    CRVDataViewView* view_ = nullptr;
    wxGauge* progress_ = nullptr;
    int datePane_ = -1;
    int timePane_ = -1;
    int progressPane_ = -1;
    wxStatusBar* statusBar_ = nullptr;
    wxTimer statusTimer_;
    std::array<int, kIndicatorCount> indicators_{};
    std::array<int, kIndicatorCount> paneWidths_{};
    std::filesystem::path helpPath_;
};

// The window's text becomes the application title, " - " and the text.
void setFrameTitle(wxWindow* window, const std::string& text);
