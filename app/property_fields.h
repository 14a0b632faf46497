#pragma once

#include <optional>
#include <string>

// One row of a property dialog as a caller hands it over. A row without a label takes no part.
struct DoubleField {
    std::optional<std::string> label;
    std::string unit;
    double* value = nullptr; // read for the initial text, written when accepted
    int decimals = 3;
    double lower = 0.0;
    double upper = 0.0;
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
