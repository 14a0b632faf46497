#pragma once

#include <vector>

#include "app/loader_host.h"
#include "tests/app/scripted_ui.h"

// Stands in for the document: questions and messages go to a scripted interface, progress positions
// and point tags are recorded.
class RecordingLoaderHost : public LoaderHost {
public:
    UserInterface& userInterface() override { return ui; }
    void setProgress(int position) override { progress.push_back(position); }
    void addPointTag(const MeasuredPoint& tag) override { tags.push_back(tag); }

    ScriptedUI ui;
    std::vector<int> progress;
    std::vector<MeasuredPoint> tags;
};
