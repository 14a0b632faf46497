#include "app/edit_property_dbl.h"

#include "app/c_locale_text.h"
#include "app/edit_dialog_run.h"

bool CEditPropertyDbl::editValues(const std::string& title, std::initializer_list<DoubleField> fields) {
    return runEditDialog(
        ui_, model_, title, fields,
        [](const DoubleField& field) { return cFormat("%.*lf", field.decimals, *field.value); },
        [](const std::string& text) { return cParseDouble(text); });
}
