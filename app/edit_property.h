#pragma once

#include <initializer_list>
#include <string>

#include "app/property_dialog_model.h"
#include "app/property_fields.h"

class UserInterface;

// The generic dialog for up to four whole numbers with units and inclusive limits.
class CEditProperty {
public:
    explicit CEditProperty(UserInterface& ui) : ui_(ui) {}

    // As CEditPropertyDbl::editValues, for whole numbers.
    bool editValues(const std::string& title, std::initializer_list<IntegerField> fields);

    const PropertyDialogModel& model() const { return model_; }

private:
    UserInterface& ui_;
    PropertyDialogModel model_{PropertyDialogModel::Kind::Integer, {}, {}};
};
