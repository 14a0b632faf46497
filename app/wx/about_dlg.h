#pragma once

#include <string>

#include <wx/dialog.h>

class wxStaticBitmap;
class wxStaticText;

// "Version a.b (Build c)" of the program version a.b.c.d; d is never shown.
std::string versionLine(int major, int minor, int build);

// The about box: the program's title, its version and a line on what it does.
class CAboutDlg : public wxDialog {
public:
    explicit CAboutDlg(wxWindow* parent);

    wxString versionText() const;
    const wxStaticBitmap* icon() const { return icon_; }

private:
    wxStaticText* version_ = nullptr;
    wxStaticBitmap* icon_ = nullptr;
};
