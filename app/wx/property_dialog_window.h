#pragma once

#include <array>

#include <wx/dialog.h>

#include "app/property_dialog_model.h"

class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

// The window of the three generic property dialogs ("Change Property Value" for numbers, "Boolean
// Property Values" for check boxes) over the toolkit-free model: rows 2 to 4 show only with a label.
class CPropertyDialogWindow : public wxDialog {
public:
    CPropertyDialogWindow(wxWindow* parent, const PropertyDialogModel& model);

    // After OK: the texts and check states as the user left them.
    void storeInto(PropertyDialogModel& model) const;

    // For the tests' dialog hook: fill a shown row as a user would.
    wxTextCtrl* valueField(int row) const { return values_[row]; }
    wxCheckBox* checkBox(int row) const { return checks_[row]; }

    // The field that has the keyboard focus when the dialog opens: the first value field.
    wxTextCtrl* firstValueField() const { return values_[0]; }

private:
    void focusFirstValue();
    int fieldWidthFor(const wxString& text) const;
    void buildEditRows(const PropertyDialogModel& model);
    void buildCheckRows(const PropertyDialogModel& model);

    std::array<wxTextCtrl*, PropertyDialogModel::kRows> values_{};
    std::array<wxCheckBox*, PropertyDialogModel::kRows> checks_{};
};
