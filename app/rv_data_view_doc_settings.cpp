// The settings commands of the "View" and "Options" menus (and the two whose menu items are gone):
// display settings of the renderer, the display unit, fit thresholds and parameters, option flags.
#include "app/boolean_property.h"
#include "app/color_scheme_dlg.h"
#include "app/command_ui.h"
#include "app/edit_property.h"
#include "app/edit_property_dbl.h"
#include "app/render/gl_data_container.h"
#include "app/rv_data_view_doc.h"
#include "app/ui_options_dlg.h"
#include "app/unit_system.h"
#include "fit/feat_algorithm_parameters.h"
#include "fit/feat_threshold.h"

using ZELM::FeatAlgorithmParameters;

// Each of these toggles flips the renderer's flag and redraws every view; the matching OnUpdate
// handler shows the flag as a check mark.
void CRVDataViewDoc::OnUsePerspectiveProjection() {
    renderer_->perspective = !renderer_->perspective;
    ui_.updateAllViews();
}

void CRVDataViewDoc::OnUpdateUsePerspectiveProjection(CCmdUI& cmdUI) const {
    cmdUI.SetCheck(renderer_->perspective);
}

// Takes effect with the next drag; nothing to redraw now.
void CRVDataViewDoc::OnFastRendering() {
    renderer_->fastRendering = !renderer_->fastRendering;
}

void CRVDataViewDoc::OnUpdateFastRendering(CCmdUI& cmdUI) const {
    cmdUI.SetCheck(renderer_->fastRendering);
}

void CRVDataViewDoc::OnShading() {
    renderer_->shading = !renderer_->shading;
    ui_.updateAllViews();
}

void CRVDataViewDoc::OnUpdateShading(CCmdUI& cmdUI) const {
    cmdUI.SetCheck(renderer_->shading);
}

// Removes the drawn features only; the scan points themselves are kept.
void CRVDataViewDoc::OnClearMeasuredPoints() {
    renderer_->clearFeatures();
    ui_.updateAllViews();
}

void CRVDataViewDoc::OnColorScheme() {
    GLDataContainer& renderer = *renderer_;
    CColorSchemeDlg dialog(ui_);
    dialog.m_backgroundColor = renderer.backgroundColor;
    dialog.m_pointColor = renderer.pointColor;
    dialog.m_autoSelect = renderer.automaticColoring ? 1 : 0;
    dialog.m_colorMode = renderer.colorMode;
    // The old automatic flag and mode are saved before the dialog so that recolourPoints can
    // compare them with the new ones.
    const bool wasAutomatic = renderer.automaticColoring;
    const int oldMode = renderer.colorMode;
    // A cancelled dialog leaves every colour setting as it was.
    if (!dialog.doModal()) {
        return;
    }
    renderer.backgroundColor = dialog.m_backgroundColor;
    renderer.pointColor = dialog.m_pointColor;
    renderer.automaticColoring = dialog.m_autoSelect > 0;
    renderer.colorMode = dialog.m_colorMode;
    // Must come after the assignments, because recolourPoints reads the new values from the
    // renderer.
    recolourPoints(wasAutomatic, oldMode);
    ui_.updateAllViews();
}

// Colours follow the scheme again when automatic colouring was just switched on or the mode changed;
// without automatic colouring every point takes the scan-point colour.
void CRVDataViewDoc::recolourPoints(bool wasAutomatic, int oldMode) {
    GLDataContainer& renderer = *renderer_;
    // Example: automatic colouring stays on and the mode stays the same, so nothing is rebuilt and
    // only the redraw shows a new background. Switching automatic colouring off with an unchanged
    // mode gives every point one uniform colour.
    if ((renderer.automaticColoring && !wasAutomatic) || renderer.colorMode != oldMode) {
        renderer.buildVertexArrays(scanSets_, false, true);
    } else if (!renderer.automaticColoring) {
        renderer.setUniformColor(renderer.pointColor);
    }
}

void CRVDataViewDoc::OnChangePointSize() {
    int size = renderer_->pointSize;
    // The dialog works on a copy limited to 1 to 10 pixels, so a cancel leaves the renderer's size
    // untouched; the views are redrawn either way.
    if (CEditProperty(ui_).editValues("Point Size Setting", {{"Point Size", "pixels", &size, 1, 10}})) {
        renderer_->pointSize = size;
    }
    ui_.updateAllViews();
}

void CRVDataViewDoc::OnUserInterface() {
    UnitSystem& units = UnitSystem::instance();
    CUIOptionsDlg dialog(ui_);
    dialog.m_unit = units.getUnit();
    if (!dialog.doModal()) {
        return;
    }
    units.setUnit(dialog.m_unit);
    // The label is refreshed after setUnit so that it names the unit just chosen.
    units.updateLabel();
    ui_.updateAllViews();
}

// A value the parameter setters reject (0 passes the dialog's limits) leaves with their error; the
// values set before it stay set.
void CRVDataViewDoc::OnHoleSettings() {
    FeatAlgorithmParameters& parameters = *FeatAlgorithmParameters::instance();
    double iterations = parameters.getMaxHoleFitIterations();
    double tolerance = parameters.getHoleCenterConvergeTol();
    // The dialog edits doubles only, so the iteration count passes through one and is shown with
    // no decimals. The tolerance is kept in micrometres but shown in the display unit.
    const bool accepted = CEditPropertyDbl(ui_).editValues(
        "Hole Algorithm Settings",
        {{"Max. Iteration", "iterations", &iterations, 0, 0.0, 100000.0},
         {"Converge Tol.", unitName(), &tolerance, 3, 0.0, 100000.0, Stored::Micrometres}});
    if (!accepted) {
        return;
    }
    // The cast truncates any fraction: 12.0 becomes 12.
    parameters.setMaxHoleFitIterations(static_cast<int>(iterations));
    parameters.setHoleCenterConvergeTol(tolerance);
}

void CRVDataViewDoc::OnSystem() {
    // The four values are read and written by index, in the same order as the dialog's rows.
    ZELM::FeatThresholdInterface* const thresholds[] = {
        ZELM::FeatSystemPlaneFitThreshold::instance(), ZELM::FeatSystemLineFitThreshold::instance(),
        ZELM::FeatSystemHoleFitThreshold::instance(), ZELM::FeatSystemSphereFitThreshold::instance()};
    double values[4];
    for (int i = 0; i < 4; ++i) {
        values[i] = thresholds[i]->getValue();
    }
    const std::string unit = unitName();
    constexpr Stored um = Stored::Micrometres;
    const bool accepted =
        CEditPropertyDbl(ui_).editValues("System-wide algorithm Parameters",
                                         {{"Plane_fit Threshold", unit, &values[0], 3, 0.0, 120000.0, um},
                                          {"Line_fit Threshold", unit, &values[1], 3, 0.0, 120000.0, um},
                                          {"Hole_fit Threshold", unit, &values[2], 3, 0.0, 120000.0, um},
                                          {"Sphere_fit Threshold", unit, &values[3], 3, 0.0, 120000.0, um}});
    if (!accepted) {
        return;
    }
    // The thresholds change only after confirmation, each in turn.
    for (int i = 0; i < 4; ++i) {
        thresholds[i]->setValue(values[i]);
    }
}

void CRVDataViewDoc::OnAlgorithmsCommon() {
    // The dialog is given the addresses of the two flags and writes them itself, so nothing here
    // uses its return value.
    CBooleanProperty(ui_).editValues("Algorithm Options", {{"Use Feat Nominal", &useFeatNominal},
                                                          {"Register Feature for Testing", &registerFeatureForTesting}});
}
