#pragma once

#include "app/measured_point.h"

class UserInterface;

// What the file loaders need from the document that runs them: its user interface for questions and
// messages, its progress bar and its point tags. Tests stand in for the document.
class LoaderHost {
public:
    virtual ~LoaderHost() = default;

    virtual UserInterface& userInterface() = 0;
    virtual void setProgress(int position) = 0;
    virtual void addPointTag(const MeasuredPoint& tag) = 0;
};
