#pragma once

#include <string>

#include "app/measured_point.h"

class UserInterface;

// What the file loaders need from the document that runs them: its user interface for questions and
// messages, its progress bar and its point tags, and an ear for where reading stopped. Tests stand in for
// the document.
class LoaderHost {
public:
    virtual ~LoaderHost() = default;

    virtual UserInterface& userInterface() = 0;
    virtual void setProgress(int position) = 0;
    virtual void addPointTag(const MeasuredPoint& tag) = 0;
    // Why and where the file stopped being read, in one plain sentence. A loader that then raises its
    // error tells it just before; one that keeps what it read before tells it when it has finished.
    virtual void tellStop(const std::string& sentence) = 0;
};
