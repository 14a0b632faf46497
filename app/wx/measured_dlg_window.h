#pragma once

#include <string>

#include <wx/dialog.h>

// The result box: the report in a read-only, fixed-width text that scrolls both ways and never wraps,
// "Dismiss" below, placed at the main window's top-right corner.
class CMeasuredDlgWindow : public wxDialog {
public:
    CMeasuredDlgWindow(wxWindow* parent, const std::string& text);

    const std::string& text() const { return text_; }

    // Where the box goes for a main window with the given screen rectangle and a box of the given size:
    // right edge at the window's right edge less the frame width and 2 pixels; top below the frame,
    // the menu, twice the caption height and 6 pixels.
    static wxPoint placement(const wxRect& mainWindow, const wxSize& box);

private:
    std::string text_;
};
