#pragma once

#include <wx/dialog.h>

class CUIOptionsDlg;
class wxRadioButton;

// The "User Interface Options" window: the display unit as "Metric" or "English".
class CUIOptionsWindow : public wxDialog {
public:
    CUIOptionsWindow(wxWindow* parent, const CUIOptionsDlg& state);

    // After OK: the chosen radio index (-1 when none is chosen).
    void storeInto(CUIOptionsDlg& state) const;

private:
    wxRadioButton* metric_ = nullptr;
    wxRadioButton* english_ = nullptr;
};
