/*
 * Shows the display unit as two grouped radio buttons and writes the choice back into m_unit as an
 * index: 0 for Metric, 1 for English.
 */
#include "app/wx/ui_options_window.h"

#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "app/ui_options_dlg.h"
#include "app/wx/title_width.h"

CUIOptionsWindow::CUIOptionsWindow(wxWindow* parent, const CUIOptionsDlg& state)
    : wxDialog(parent, wxID_ANY, "User Interface Options") {
    auto* units = new wxStaticBoxSizer(wxVERTICAL, this, "System Units");
    metric_ = new wxRadioButton(units->GetStaticBox(), 1002, "Metric", wxDefaultPosition, wxDefaultSize,
                                wxRB_GROUP);
    english_ = new wxRadioButton(units->GetStaticBox(), 1003, "English");
    units->Add(metric_, 0, wxALL, 4);
    units->Add(english_, 0, wxALL, 4);
    // An m_unit other than 0 or 1 sets neither button here.
    metric_->SetValue(state.m_unit == 0);
    english_->SetValue(state.m_unit == 1);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(units, 0, wxEXPAND | wxALL, 8);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    widenToShowTitle(*this);
}

void CUIOptionsWindow::storeInto(CUIOptionsDlg& state) const {
    // -1 results only when neither button reads as set.
    state.m_unit = metric_->GetValue() ? 0 : english_->GetValue() ? 1 : -1;
}
