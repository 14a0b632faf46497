/*
 * Each dialog's doModal hands the dialog itself to the user interface to edit.
 */
#include "app/color_scheme_dlg.h"
#include "app/ui_options_dlg.h"
#include "app/user_interface.h"

bool CColorSchemeDlg::doModal() {
    return ui_.editColorScheme(*this);
}

bool CUIOptionsDlg::doModal() {
    return ui_.editUnitOptions(*this);
}
