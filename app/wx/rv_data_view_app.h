#pragma once

#include <filesystem>
#include <memory>

#include <wx/app.h>

class CMainFrame;
class CRVDataViewDoc;
class WxUserInterface;
class wxFileHistory;

// The application: start-up (locale, profile, the one document with its frame and view, the command
// line), the about box and shutdown.
class CRVDataViewApp : public wxApp {
public:
    static constexpr int kRecentFileCount = 4;
    static constexpr char kRegistryKey[] = "Local AppWizard-Generated Applications";

    CRVDataViewApp();
    ~CRVDataViewApp() override;

    bool OnInit() override;
    int OnExit() override;

    void OnAppAbout();

    CMainFrame* mainFrame() const { return frame_; }
    CRVDataViewDoc* document() const { return document_.get(); }
    wxFileHistory& recentFiles() const { return *recentFiles_; }

protected:
    // Opens the file named on the command line, if any; false ends start-up.
    virtual bool processShellCommand();

private:
    void OnFrameClose(wxCloseEvent& event);
    void OnAbout(wxCommandEvent& event);
    void setLocale();
    void loadProfile();
    void createDocument();
    std::filesystem::path helpFilePath() const;

    std::unique_ptr<WxUserInterface> ui_;
    std::unique_ptr<CRVDataViewDoc> document_;
    std::unique_ptr<wxFileHistory> recentFiles_;
    CMainFrame* frame_ = nullptr;
};

