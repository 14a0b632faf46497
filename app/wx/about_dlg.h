#pragma once

#include <string>

#include <wx/dialog.h>

class wxStaticText;

// "Version a.b (Build c)" of the program version a.b and build number c.
std::string versionLine(int major, int minor, int build);

// The about box: the program's title, its version and a line on what it does.
class CAboutDlg : public wxDialog {
public:
    explicit CAboutDlg(wxWindow* parent);

    wxString versionText() const;

private:
    wxStaticText* version_ = nullptr;
};
