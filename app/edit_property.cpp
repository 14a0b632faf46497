/*
 * Runs the shared edit dialog for whole-number fields: each value is shown with %d and read back
 * with cParseInt.
 */
#include "app/edit_property.h"

#include <utility>

#include "app/c_locale_text.h"
#include "app/edit_dialog_run.h"

bool CEditProperty::editValues(const std::string& title, std::initializer_list<IntegerField> fields) {
    return runEditDialog(
        ui_, model_, title, fields, [](const IntegerField& field) { return cFormat("%d", *field.value); },
        [](const IntegerField&, const std::string& text, bool) {
            // The unchanged flag is ignored; the parsed int is both checked against the limits and
            // stored.
            const int value = cParseInt(text);
            return std::pair{value, value};
        });
}
