#include "app/wx/rv_data_view_app.h"

#include <clocale>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filehistory.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

#include "app/rv_data_view_doc.h"
#include "app/unit_system.h"
#include "app/wx/about_dlg.h"
#include "app/wx/command_ids.h"
#include "app/wx/main_frame.h"
#include "app/wx/wx_text.h"
#include "app/wx/wx_user_interface.h"

namespace {

constexpr char kRecentFileGroup[] = "/Recent File List";

} // namespace

// The display unit carries its label from the start. Without a session bus the toolkit's settings
// cannot be stored (the file dialogs warn about it at every change): they are kept in memory then.
CRVDataViewApp::CRVDataViewApp() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
        setenv("GSETTINGS_BACKEND", "memory", 0);
    }
    UnitSystem::instance();
    UnitSystem::instance().updateLabel();
}

CRVDataViewApp::~CRVDataViewApp() = default;

bool CRVDataViewApp::OnInit() {
    setLocale();
    loadProfile();
    createDocument();
    if (!processShellCommand()) {
        return false;
    }
    frame_->showInWorkArea();
    frame_->Update();
    setFrameTitle(frame_, "started");
    frame_->setHelpPath(helpFilePath());
    return true;
}

// The user's locale for everything but numbers: reports, the log, the dialogs and the text loaders
// all read and write "." decimals, whatever the desktop's language.
void CRVDataViewApp::setLocale() {
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
}

void CRVDataViewApp::loadProfile() {
    SetVendorName(kRegistryKey);
    SetAppName(kApplicationTitle);
    // The profile lives in the user's config folder, which may not exist yet.
    wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
    const wxFileName profile = wxFileConfig::GetLocalFile(GetAppName(), wxCONFIG_USE_LOCAL_FILE);
    wxFileName::Mkdir(profile.GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxConfigBase::Set(new wxFileConfig(GetAppName(), GetVendorName()));
    recentFiles_ = std::make_unique<wxFileHistory>(kRecentFileCount);
    wxConfigBase* config = wxConfigBase::Get();
    config->SetPath(kRecentFileGroup);
    recentFiles_->Load(*config);
    config->SetPath("/");
}

void CRVDataViewApp::createDocument() {
    ui_ = std::make_unique<WxUserInterface>();
    document_ = std::make_unique<CRVDataViewDoc>(*ui_);
    frame_ = new CMainFrame(*document_);
    ui_->attach(frame_);
    frame_->Bind(wxEVT_CLOSE_WINDOW, &CRVDataViewApp::OnFrameClose, this);
    frame_->Bind(wxEVT_MENU, &CRVDataViewApp::OnAbout, this, cmd::About);
    SetTopWindow(frame_);
}

// One file argument is opened through the document's open-document operation; no argument leaves
// the document empty. Further file arguments are not opened, and the user is told so.
bool CRVDataViewApp::processShellCommand() {
    std::vector<wxString> files;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i].empty() && argv[i][0] != '-') {
            files.push_back(argv[i]);
        }
    }
    if (files.empty()) {
        return true;
    }
    if (!document_->OnOpenDocument(fileNameBytes(files.front()))) {
        return false;
    }
    recentFiles_->AddFileToHistory(files.front());
    if (files.size() > 1) {
        std::string ignored;
        for (std::size_t i = 1; i < files.size(); ++i) {
            ignored += "\n" + fileNameBytes(files[i]);
        }
        ui_->messageBox("Orbisk opens one file from the command line, the first; these were not opened:" + ignored,
                        kApplicationTitle, MessageButtons::Ok);
    }
    return true;
}

// The program's own path with ".chm" added (a Linux program has no extension to replace).
std::filesystem::path CRVDataViewApp::helpFilePath() const {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        program = fileNameBytes(argv[0]);
    }
    program += ".chm";
    return program;
}

int CRVDataViewApp::OnExit() {
    if (recentFiles_ != nullptr) {
        wxConfigBase* config = wxConfigBase::Get();
        config->SetPath(kRecentFileGroup);
        recentFiles_->Save(*config);
        config->Flush();
    }
    document_.reset();
    delete wxConfigBase::Set(nullptr);
    return wxApp::OnExit();
}

// Once the frame goes, nothing may show a window in it. While the scan sets are being stitched the
// frame stays, since closing would free the surfaces under the tool; the document closes it when the
// command has ended.
void CRVDataViewApp::OnFrameClose(wxCloseEvent& event) {
    if (document_ && !document_->requestClose() && event.CanVeto()) {
        event.Veto();
        return;
    }
    event.Skip();
    ui_->attach(nullptr);
    frame_ = nullptr;
}

void CRVDataViewApp::OnAbout(wxCommandEvent&) {
    OnAppAbout();
}

void CRVDataViewApp::OnAppAbout() {
    CAboutDlg dialog(frame_);
    dialog.ShowModal();
}
