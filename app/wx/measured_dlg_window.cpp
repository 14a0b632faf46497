#include "app/wx/measured_dlg_window.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/display.h>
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
    field_ = new wxTextCtrl(this, 1001, shownText(text), wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL | wxVSCROLL);
    field_->SetFont(font.IsOk() ? font : wxFont(wxFontInfo(8).Family(wxFONTFAMILY_TELETYPE)));
    // The cursor at the start: every later scroll to it, a window manager's resize included, shows the top.
    field_->SetInsertionPoint(0);
    auto* dismiss = new wxButton(this, wxID_OK, "Dismiss");
    dismiss->SetDefault();

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(field_, 1, wxEXPAND | wxALL, 1);
    column->Add(dismiss, 0, wxALIGN_CENTER | wxALL, 4);
    SetSizer(column);
    SetFont(font);
    SetSize(ConvertDialogToPixels(wxSize(130, 134)));
    madeSize_ = GetSize();
    placeAtMainWindow();
    Bind(wxEVT_SHOW, &CMeasuredDlgWindow::OnShow, this);
}

// Window managers may place a new window themselves when it is mapped, and filling the field leaves it
// scrolled to the end: once shown, the box moves to its corner again and the report shows from its top.
void CMeasuredDlgWindow::OnShow(wxShowEvent& event) {
    event.Skip();
    if (!event.IsShown()) {
        return;
    }
    CallAfter([this] {
        placeAtMainWindow();
        field_->SetInsertionPoint(0);
        field_->ShowPosition(0);
    });
}

void CMeasuredDlgWindow::placeAtMainWindow() {
    wxWindow* parent = GetParent();
    if (parent == nullptr) {
        return;
    }
    const int display = wxDisplay::GetFromWindow(parent);
    const wxRect area =
        wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    const int clientTop = parent->ClientToScreen(wxPoint(0, 0)).y;
    // Right after the box is mapped, GTK may still report a placeholder of a few pixels as its size (seen
    // on a loaded machine): the box is never taken as smaller than it was made.
    const wxSize box(std::max(GetSize().x, madeSize_.x), std::max(GetSize().y, madeSize_.y));
    Move(keptInside(placement(parent->GetScreenRect(), clientTop, box), box, area));
}

wxPoint CMeasuredDlgWindow::keptInside(const wxPoint& wanted, const wxSize& box, const wxRect& screenArea) {
    const int x =
        std::max(screenArea.GetLeft(), std::min(wanted.x, screenArea.GetRight() + 1 - box.GetWidth()));
    const int y =
        std::max(screenArea.GetTop(), std::min(wanted.y, screenArea.GetBottom() + 1 - box.GetHeight()));
    return wxPoint(x, y);
}

wxPoint CMeasuredDlgWindow::placement(const wxRect& mainWindow, int clientTop, const wxSize& box) {
    const int right = mainWindow.GetRight() + 1 - metric(wxSYS_FRAMESIZE_X) - 2;
    const int top = mainWindow.GetTop() + metric(wxSYS_FRAMESIZE_Y) + metric(wxSYS_MENU_Y) +
                    2 * metric(wxSYS_CAPTION_Y) + 6;
    return wxPoint(right - box.GetWidth(), std::max(top, clientTop + 6));
}
