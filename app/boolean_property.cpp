/*
 * Copies up to four labelled boolean fields into the dialog model, lets the user interface edit
 * it, and after OK writes each row's checked state back through its field's pointer. A field's
 * position in the list is its row in both passes, so the two loops must walk the fields in the
 * same order.
 */
#include "app/boolean_property.h"

#include <stdexcept>

#include "app/user_interface.h"

bool CBooleanProperty::editValues(const std::string& title, std::initializer_list<BooleanField> fields) {
    if (fields.size() > PropertyDialogModel::kRows) {
        throw std::invalid_argument("a property dialog has at most four fields");
    }
    model_.title = title;
    // Clears rows from an earlier call, so a row with no field shows blank.
    model_.rows = {};
    int row = 0;
    for (const BooleanField& field : fields) {
        // A field without a label still takes its row index, and it is skipped again when the
        // values are written back.
        if (field.label) {
            model_.rows[row].label = *field.label; // copied, not used as a format
            model_.rows[row].checked = *field.value;
        }
        ++row;
    }
    if (!ui_.editValues(model_)) {
        return false;
    }
    row = 0;
    for (const BooleanField& field : fields) {
        if (field.label) {
            *field.value = model_.rows[row].checked;
        }
        ++row;
    }
    return true;
}
