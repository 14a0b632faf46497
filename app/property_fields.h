#pragma once

#include <optional>
#include <string>

// What the caller's variable of a double row holds; the row shows it converted and converts what is
// typed back. Limits always apply to the value as shown.
enum class Stored {
    AsShown,
    Micrometres, // shown in the display unit
    Radians,     // shown in degrees
};

// One row of a property dialog as a caller hands it over. A row without a label takes no part.
struct DoubleField {
    std::optional<std::string> label;
    std::string unit;
    double* value = nullptr; // read for the initial text, written when accepted
    int decimals = 3;
    double lower = 0.0;
    double upper = 0.0;
    Stored stored = Stored::AsShown;
};

struct IntegerField {
    std::optional<std::string> label;
    std::string unit;
    int* value = nullptr;
    int lower = 0;
    int upper = 0;
};

struct BooleanField {
    std::optional<std::string> label;
    bool* value = nullptr;
};

// A label is used as a format without arguments: "%%" shows as one '%'.
std::string formatWithoutArguments(const std::string& label);

// The rejection text of a value outside its field's limits.
std::string exceedsLimitsText(const std::string& label);

// The row's stored value as shown: with the field's decimals when they read back as the stored value,
// else with the fewest more that do, so that confirming the text unchanged stores what was there.
std::string shownText(const DoubleField& field);

// A confirmed row: the value the limits apply to and the value to store. An unchanged text stores the
// field's value exactly, whatever conversions showing it took.
struct ConfirmedValue {
    double shown;
    double stored;
};
ConfirmedValue confirmedValue(const DoubleField& field, const std::string& text, bool unchanged);
