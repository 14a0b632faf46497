#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>

#include "app/property_dialog_model.h"
#include "app/property_fields.h"
#include "app/user_interface.h"

// The run shared by the two edit dialogs: fill the rows, show the dialog, then read and check the
// shown fields in order. Field is DoubleField or IntegerField; show gives a field's text, and
// read (field, text, unchanged) the value the limits apply to and the value to store.
template <class Field, class Show, class Read>
bool runEditDialog(UserInterface& ui, PropertyDialogModel& model, const std::string& title,
                   std::initializer_list<Field> fields, Show show, Read read) {
    if (fields.size() > PropertyDialogModel::kRows) {
        throw std::invalid_argument("a property dialog has at most four fields");
    }
    model.title = title;
    model.rows = {};
    int row = 0;
    for (const Field& field : fields) {
        if (field.label) {
            model.rows[row] = {formatWithoutArguments(*field.label), show(field), field.unit, false};
        }
        ++row;
    }
    const PropertyDialogModel shown = model;
    if (!ui.editValues(model)) {
        return false;
    }
    row = 0;
    for (const Field& field : fields) {
        if (field.label) {
            const std::string& text = model.rows[row].text;
            const auto [value, stored] = read(field, text, text == shown.rows[row].text);
            // Written as a pair of tests so that NaN fails both.
            if (!(value >= field.lower && value <= field.upper)) {
                ui.messageBox(exceedsLimitsText(model.rows[row].label), kApplicationTitle,
                              MessageButtons::Ok);
                return false;
            }
            *field.value = stored;
        }
        ++row;
    }
    return true;
}
