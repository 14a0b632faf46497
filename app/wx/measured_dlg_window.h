#pragma once

#include <string>

#include <wx/dialog.h>

class wxTextCtrl;

// The result box: the report in a read-only, fixed-width text that scrolls both ways and never wraps,
// "Dismiss" below, placed at the main window's top-right corner.
class CMeasuredDlgWindow : public wxDialog {
public:
    CMeasuredDlgWindow(wxWindow* parent, const std::string& text);

    const std::string& text() const { return text_; }

    // Where the box goes for a main window with the given screen rectangle and a box of the given size:
    // right edge at the window's right edge less the frame width and 2 pixels; top below the frame,
    // the menu, twice the caption height and 6 pixels. Where the desktop does not tell those heights,
    // the top is at least 6 pixels below the window's client area (clientTop, screen coordinates).
    static wxPoint placement(const wxRect& mainWindow, int clientTop, const wxSize& box);

    // The placement moved, if need be, so that the whole box lies inside the screen area.
    static wxPoint keptInside(const wxPoint& wanted, const wxSize& box, const wxRect& screenArea);

    wxTextCtrl* field() const { return field_; }

private:
    void OnShow(wxShowEvent& event);
    void placeAtMainWindow();

    std::string text_;
    wxTextCtrl* field_ = nullptr;
    wxSize madeSize_;
};
