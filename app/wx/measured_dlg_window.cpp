#include "app/wx/measured_dlg_window.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "app/measured_dlg.h"

namespace {

// Some metrics are unknown (-1) on some desktops; they count as nothing there.
int metric(wxSystemMetric which) {
    return std::max(0, wxSystemSettings::GetMetric(which));
}

// The text field breaks lines at CR LF only.
wxString shownText(const std::string& text) {
    wxString shown;
    bool first = true;
    for (const std::string& line : CMeasuredDlg::displayLines(text)) {
        if (!first) {
            shown += '\n';
        }
        shown += wxString::FromUTF8(line);
        first = false;
    }
    return shown;
}

} // namespace

CMeasuredDlgWindow::CMeasuredDlgWindow(wxWindow* parent, const std::string& text)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxBORDER_RAISED),
      text_(text) {
    const wxFont font(wxFontInfo(8).Family(wxFONTFAMILY_TELETYPE).FaceName("Courier New"));
    auto* field = new wxTextCtrl(this, 1001, shownText(text), wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL | wxVSCROLL);
    field->SetFont(font.IsOk() ? font : wxFont(wxFontInfo(8).Family(wxFONTFAMILY_TELETYPE)));
    auto* dismiss = new wxButton(this, wxID_OK, "Dismiss");
    dismiss->SetDefault();

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(field, 1, wxEXPAND | wxALL, 1);
    column->Add(dismiss, 0, wxALIGN_CENTER | wxALL, 4);
    SetSizer(column);
    SetFont(font);
    SetSize(ConvertDialogToPixels(wxSize(130, 134)));
    if (parent != nullptr) {
        Move(placement(parent->GetScreenRect(), GetSize()));
    }
}

wxPoint CMeasuredDlgWindow::placement(const wxRect& mainWindow, const wxSize& box) {
    const int right = mainWindow.GetRight() + 1 - metric(wxSYS_FRAMESIZE_X) - 2;
    const int top = mainWindow.GetTop() + metric(wxSYS_FRAMESIZE_Y) + metric(wxSYS_MENU_Y) +
                    2 * metric(wxSYS_CAPTION_Y) + 6;
    return wxPoint(right - box.GetWidth(), top);
}
