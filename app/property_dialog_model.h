#pragma once

#include <array>
#include <string>

// What a property dialog shows: up to four rows of label, value text and unit (the edit dialogs) or
// label and check state (the boolean dialog). A row with an empty label is hidden, except the first
// row, which always shows.
struct PropertyRow {
    std::string label;
    std::string text; // edit dialogs: the value as the user sees and types it
    std::string unit;
    bool checked = false; // boolean dialog
};

struct PropertyDialogModel {
    enum class Kind { Integer, Double, Boolean };
    static constexpr int kRows = 4;

    Kind kind = Kind::Double;
    std::string title;
    std::array<PropertyRow, kRows> rows;

    bool rowShown(int row) const { return row == 0 || !rows[row].label.empty(); }
};
