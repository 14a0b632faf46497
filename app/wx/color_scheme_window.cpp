/*
 * Shows the colour-scheme settings of a CColorSchemeDlg in a dialog, and storeInto writes them
 * back after OK. The two colours are copied into members, and each swatch paints straight from one
 * of them, so a colour pick only has to change the member and repaint. The constructor lays the
 * controls out, loads the check box and radios from the state, applies the enabling rules and only
 * then binds the handlers.
 */
#include "app/wx/color_scheme_window.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/colordlg.h>
#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "app/color_scheme_dlg.h"
#include "app/wx/title_width.h"

namespace {

wxColour toWx(COLORREF c) {
    return wxColour(redOf(c), greenOf(c), blueOf(c));
}

} // namespace

CColorSchemeWindow::CColorSchemeWindow(wxWindow* parent, const CColorSchemeDlg& state)
    : wxDialog(parent, wxID_ANY, "Color Scheme"), background_(state.m_backgroundColor),
      points_(state.m_pointColor) {
    auto* points = new wxStaticBoxSizer(wxVERTICAL, this, "Scan Points");
    wxWindow* pointsBox = points->GetStaticBox();
    // The controls are children of the static box, and their ids are the ones the Bind calls below
    // listen for.
    autoSelect_ = new wxCheckBox(pointsBox, 1021, "Auto select");
    // wxRB_GROUP starts the group, so the two radios exclude each other.
    byScanSet_ = new wxRadioButton(pointsBox, 1022, "by ScanSet", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    byZValue_ = new wxRadioButton(pointsBox, 1023, "by Z-value");
    userDefine_ = new wxButton(pointsBox, 1003, "User define");
    auto* pointRow = new wxBoxSizer(wxHORIZONTAL);
    pointRow->Add(makeSwatch(pointsBox, points_), 0, wxRIGHT, 8);
    pointRow->Add(userDefine_);
    points->Add(autoSelect_, 0, wxALL, 4);
    points->Add(byScanSet_, 0, wxLEFT | wxBOTTOM, 12);
    points->Add(byZValue_, 0, wxLEFT | wxBOTTOM, 12);
    points->Add(pointRow, 0, wxALL, 4);

    auto* background = new wxStaticBoxSizer(wxHORIZONTAL, this, "Background");
    wxWindow* backgroundBox = background->GetStaticBox();
    background->Add(makeSwatch(backgroundBox, background_), 0, wxALL, 4);
    background->Add(new wxButton(backgroundBox, 1004, "Change"), 0, wxALL, 4);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(points, 0, wxEXPAND | wxALL, 8);
    top->Add(background, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    // Runs after the fit, so it starts from the fitted size.
    widenToShowTitle(*this);

    // m_autoSelect is stored as an int, and only 1 checks the box.
    autoSelect_->SetValue(state.m_autoSelect == 1);
    byScanSet_->SetValue(state.m_colorMode == CColorSchemeDlg::kByScanSet);
    byZValue_->SetValue(state.m_colorMode == CColorSchemeDlg::kByZValue);
    // Called directly once, so the enabled states match the loaded check box before the user
    // touches it.
    OnAutoSelect();

    Bind(wxEVT_CHECKBOX, &CColorSchemeWindow::OnAutoSelectClicked, this, 1021);
    Bind(wxEVT_BUTTON, &CColorSchemeWindow::OnUserDefineClicked, this, 1003);
    Bind(wxEVT_BUTTON, &CColorSchemeWindow::OnChangeBackgroundClicked, this, 1004);
}

// The paint handler captures colour by reference and reads it at each paint, so colour must live
// as long as the swatch; both callers pass a member of this window.
wxPanel* CColorSchemeWindow::makeSwatch(wxWindow* parent, const COLORREF& colour) {
    auto* swatch = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(48, 24), wxBORDER_SIMPLE);
    swatch->Bind(wxEVT_PAINT, [swatch, &colour](wxPaintEvent&) {
        wxPaintDC dc(swatch);
        dc.SetBrush(wxBrush(toWx(colour)));
        dc.SetPen(wxPen(toWx(colour), 1));
        dc.DrawRectangle(swatch->GetClientRect());
    });
    return swatch;
}

void CColorSchemeWindow::OnAutoSelectClicked(wxCommandEvent&) {
    OnAutoSelect();
}

void CColorSchemeWindow::OnUserDefineClicked(wxCommandEvent&) {
    OnUserDefine();
}

void CColorSchemeWindow::OnChangeBackgroundClicked(wxCommandEvent&) {
    OnChangeBackground();
}

void CColorSchemeWindow::OnAutoSelect() {
    // The check box becomes the 0/1 flag that CColorSchemeDlg's enabling rules take.
    const int checked = autoSelect_->GetValue() ? 1 : 0;
    byScanSet_->Enable(CColorSchemeDlg::modeRadiosEnabled(checked));
    byZValue_->Enable(CColorSchemeDlg::modeRadiosEnabled(checked));
    userDefine_->Enable(CColorSchemeDlg::userDefineEnabled(checked));
}

void CColorSchemeWindow::OnUserDefine() {
    // Refresh runs whether or not a colour was picked; a cancelled pick leaves points_ unchanged.
    chooseColour(points_);
    Refresh();
}

void CColorSchemeWindow::OnChangeBackground() {
    chooseColour(background_);
    Refresh();
}

// Returns false on cancel and leaves colour as it was; otherwise colour gets the chosen red, green
// and blue.
bool CColorSchemeWindow::chooseColour(COLORREF& colour) {
    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(toWx(colour));
    wxColourDialog dialog(this, &data);
    if (dialog.ShowModal() != wxID_OK) {
        return false;
    }
    const wxColour chosen = dialog.GetColourData().GetColour();
    colour = rgbColor(chosen.Red(), chosen.Green(), chosen.Blue());
    return true;
}

void CColorSchemeWindow::storeInto(CColorSchemeDlg& state) const {
    state.m_backgroundColor = background_;
    state.m_pointColor = points_;
    state.m_autoSelect = autoSelect_->GetValue() ? 1 : 0;
    // -1 when neither radio is set.
    state.m_colorMode = byScanSet_->GetValue() ? CColorSchemeDlg::kByScanSet
                        : byZValue_->GetValue() ? CColorSchemeDlg::kByZValue
                                                : -1;
}
