#pragma once

#include <string>
#include <vector>

#include "app/loader_host.h"
#include "tests/app/scripted_ui.h"

// Stands in for the document: questions and messages go to a scripted interface, progress positions,
// point tags and what the loader told of where reading stopped are recorded.
class RecordingLoaderHost : public LoaderHost {
public:
    UserInterface& userInterface() override { return ui; }
    void setProgress(int position) override { progress.push_back(position); }
    void addPointTag(const MeasuredPoint& tag) override { tags.push_back(tag); }
    void tellStop(const std::string& sentence) override { stops.push_back(sentence); }

    ScriptedUI ui;
    std::vector<int> progress;
    std::vector<MeasuredPoint> tags;
    std::vector<std::string> stops;
};
