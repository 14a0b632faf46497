#pragma once

#include <initializer_list>
#include <string>

#include "app/property_dialog_model.h"
#include "app/property_fields.h"

class UserInterface;

// The generic dialog for up to four check boxes.
class CBooleanProperty {
public:
    explicit CBooleanProperty(UserInterface& ui) : ui_(ui) {}

    // After OK every shown value becomes its box's state; Cancel changes nothing.
    bool editValues(const std::string& title, std::initializer_list<BooleanField> fields);

    const PropertyDialogModel& model() const { return model_; }

private:
    UserInterface& ui_;
    PropertyDialogModel model_{PropertyDialogModel::Kind::Boolean, {}, {}};
};
