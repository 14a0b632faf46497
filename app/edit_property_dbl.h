#pragma once

#include <initializer_list>
#include <string>

#include "app/property_dialog_model.h"
#include "app/property_fields.h"

class UserInterface;

// The generic dialog for up to four doubles, each with its unit, decimals and limits.
class CEditPropertyDbl {
public:
    explicit CEditPropertyDbl(UserInterface& ui) : ui_(ui) {}

    // True when the dialog was confirmed and every shown value lies within its limits. Values are
    // written back field by field; the first one outside its limits is reported and ends the check,
    // so the fields before it are written and the ones after it are not. A field whose text is
    // confirmed as shown keeps its value exactly.
    bool editValues(const std::string& title, std::initializer_list<DoubleField> fields);

    const PropertyDialogModel& model() const { return model_; }

private:
    UserInterface& ui_;
    PropertyDialogModel model_{PropertyDialogModel::Kind::Double, {}, {}};
};
