/*
 * Builds the About box: the version line from the build's version numbers and a one-line
 * description, with the 48-pixel application icon beside them and an OK button below. The dialog
 * is sized to fit its contents, and versionText reads the version line back from its control.
 */
#include "app/wx/about_dlg.h"

#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "app/c_locale_text.h"
#include "app/user_interface.h"
#include "app/wx/app_icon.h"
#include "orbisk_version.h"

// The constructor passes the patch number into the Build field.
std::string versionLine(int major, int minor, int build) {
    return cFormat("Version %d.%d (Build %d)", major, minor, build);
}

CAboutDlg::CAboutDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, kApplicationTitle) {
    version_ = new wxStaticText(this, 1013,
                                versionLine(kOrbiskVersionMajor, kOrbiskVersionMinor, kOrbiskVersionPatch));
    auto* lines = new wxBoxSizer(wxVERTICAL);
    lines->Add(version_, 0, wxBOTTOM, 6);
    lines->Add(new wxStaticText(this, wxID_ANY, "Verifies 3-D line scanners against reference targets."));

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    icon_ = new wxStaticBitmap(this, wxID_ANY, appIconBitmap(48));
    row->Add(icon_, 0, wxRIGHT, 12);
    row->Add(lines, 1);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, 1, wxEXPAND | wxALL, 12);
    top->Add(CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
}

wxString CAboutDlg::versionText() const {
    return version_->GetLabel();
}
