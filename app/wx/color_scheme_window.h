#pragma once

#include <wx/dialog.h>

#include "app/color_ref.h"

class CColorSchemeDlg;
class wxButton;
class wxCheckBox;
class wxPanel;
class wxRadioButton;

// The "Color Scheme" dialog window: "Auto select" with the two colour modes, the scan-point colour
// ("User define") and the background colour ("Change"), each with its swatch.
class CColorSchemeWindow : public wxDialog {
public:
    CColorSchemeWindow(wxWindow* parent, const CColorSchemeDlg& state);

    // After OK: the dialog's members as the user left them.
    void storeInto(CColorSchemeDlg& state) const;

    wxCheckBox* autoSelect() const { return autoSelect_; }

private:
    void OnAutoSelectClicked(wxCommandEvent& event);
    void OnUserDefineClicked(wxCommandEvent& event);
    void OnChangeBackgroundClicked(wxCommandEvent& event);
    void OnAutoSelect();
    void OnUserDefine();
    void OnChangeBackground();
    // The standard colour dialog, fully open; false when cancelled.
    bool chooseColour(COLORREF& colour);
    wxPanel* makeSwatch(wxWindow* parent, const COLORREF& colour);

    COLORREF background_;
    COLORREF points_;
    wxCheckBox* autoSelect_ = nullptr;
    wxRadioButton* byScanSet_ = nullptr;
    wxRadioButton* byZValue_ = nullptr;
    wxButton* userDefine_ = nullptr;
};
