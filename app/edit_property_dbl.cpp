/*
 * Runs the shared edit dialog for double fields, with shownText and confirmedValue as show and
 * read.
 */
#include "app/edit_property_dbl.h"

#include "app/edit_dialog_run.h"

bool CEditPropertyDbl::editValues(const std::string& title, std::initializer_list<DoubleField> fields) {
    return runEditDialog(ui_, model_, title, fields, shownText, confirmedValue);
}
