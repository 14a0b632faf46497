#pragma once

#include <array>
#include <string>

#include "app/measured_point.h"

// A whole-number field of a property question: the value is read and written, the limits are inclusive.
struct PropertyIntField {
    std::string label;
    std::string unit;
    int value = 0;
    int lower = 0;
    int upper = 0;
};

// What the file loaders need from the document that runs them: its progress bar, its point tags and
// its questions and messages. The document forwards these to its own operations and its user interface,
// so the loaders stay free of both and tests can answer for them.
class LoaderHost {
public:
    virtual ~LoaderHost() = default;

    virtual void setProgress(int position) = 0;
    virtual void addPointTag(const MeasuredPoint& tag) = 0;

    // Asks for up to four whole numbers under the title. The fields keep what the dialog leaves in them
    // however it ends (their initial values after Cancel); the answer is not reported because the
    // loaders use the values either way.
    virtual void editValues(const std::string& title, std::array<PropertyIntField, 4>& fields) = 0;

    // A message with an OK button under the application's title.
    virtual void showMessage(const std::string& text) = 0;
};
