/*
 * Builds a dialog from a PropertyDialogModel and writes the user's edits back into it. The model's
 * kind picks one of two layouts: a check box per row for Boolean models, otherwise a grid of
 * label, text field and unit. Every row is built in the chosen layout, then hidden unless the
 * model shows it, so one array is filled for all rows and the other stays null. storeInto copies
 * back only shown rows, through whichever array is filled.
 */
#include "app/wx/property_dialog_window.h"

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/wx/title_width.h"

CPropertyDialogWindow::CPropertyDialogWindow(wxWindow* parent, const PropertyDialogModel& model)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(model.title)) {
    if (model.kind == PropertyDialogModel::Kind::Boolean) {
        buildCheckRows(model);
    } else {
        buildEditRows(model);
        // A typed value replaces the shown one, as in any dialog that asks for a number.
        Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
            event.Skip();
            focusFirstValue();
        });
        // Focus and selection are set again once the window is shown, deferred by CallAfter until
        // the show has been handled, on top of the init-dialog call.
        Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
            event.Skip();
            if (event.IsShown()) {
                CallAfter([this] { focusFirstValue(); });
            }
        });
    }
}

void CPropertyDialogWindow::focusFirstValue() {
    // values_[0] is null when the check-box layout was built; the guard makes the call do nothing
    // there.
    if (values_[0] != nullptr) {
        values_[0]->SetFocus();
        values_[0]->SelectAll();
    }
}

// Wide enough to show a value in full: lengths in inches take many decimals to read back exactly.
int CPropertyDialogWindow::fieldWidthFor(const wxString& text) const {
    constexpr int kNarrowest = 140;
    constexpr int kWidest = 480;
    constexpr int kMargins = 24;
    // The text's pixel width plus 24 margins, held between 140 and 480: an extent of 60 gives 84,
    // raised to 140; an extent of 500 gives 524, cut to 480.
    return std::clamp(GetTextExtent(text).GetWidth() + kMargins, kNarrowest, kWidest);
}

void CPropertyDialogWindow::buildEditRows(const PropertyDialogModel& model) {
    // Three columns per row (label, value, unit) with 8 pixels between columns and 6 between rows;
    // only the value column grows.
    auto* grid = new wxFlexGridSizer(3, wxSize(8, 6));
    grid->AddGrowableCol(1);
    for (int row = 0; row < PropertyDialogModel::kRows; ++row) {
        const PropertyRow& field = model.rows[row];
        auto* label = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(field.label), wxDefaultPosition,
                                       wxDefaultSize, wxALIGN_RIGHT);
        const wxString text = wxString::FromUTF8(field.text);
        values_[row] =
            new wxTextCtrl(this, wxID_ANY, text, wxDefaultPosition, wxSize(fieldWidthFor(text), -1));
        auto* unit = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(field.unit));
        grid->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
        grid->Add(values_[row], 1, wxEXPAND);
        grid->Add(unit, 0, wxALIGN_CENTER_VERTICAL);
        // Hidden rows keep their grid cells, so the row index still matches the model's; they are
        // hidden before the fit below.
        const bool shown = model.rowShown(row);
        label->Show(shown);
        values_[row]->Show(shown);
        unit->Show(shown);
    }
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    // The widening must come after the fit, since it compares the title's width with the fitted
    // size.
    SetSizerAndFit(top);
    widenToShowTitle(*this);
}

void CPropertyDialogWindow::buildCheckRows(const PropertyDialogModel& model) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    for (int row = 0; row < PropertyDialogModel::kRows; ++row) {
        const PropertyRow& field = model.rows[row];
        checks_[row] = new wxCheckBox(this, wxID_ANY, wxString::FromUTF8(field.label));
        checks_[row]->SetValue(field.checked);
        checks_[row]->Show(model.rowShown(row));
        column->Add(checks_[row], 0, wxBOTTOM, 6);
    }
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(column, 1, wxEXPAND | wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    widenToShowTitle(*this);
}

void CPropertyDialogWindow::storeInto(PropertyDialogModel& model) const {
    for (int row = 0; row < PropertyDialogModel::kRows; ++row) {
        // A hidden row keeps the model's value as it was.
        if (!model.rowShown(row)) {
            continue;
        }
        if (values_[row] != nullptr) {
            model.rows[row].text = values_[row]->GetValue().utf8_string();
        }
        if (checks_[row] != nullptr) {
            model.rows[row].checked = checks_[row]->GetValue();
        }
    }
}
