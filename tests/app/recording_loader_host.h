#pragma once

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/loader_host.h"

// A LoaderHost that records what the loaders report and answers property questions from a script:
// each answer is either the values entered (OK) or nothing (Cancel, the fields stay as they were).
class RecordingLoaderHost : public LoaderHost {
public:
    using Answer = std::optional<std::array<int, 4>>;

    void setProgress(int position) override { progress.push_back(position); }
    void addPointTag(const MeasuredPoint& tag) override { tags.push_back(tag); }
    void editValues(const std::string& title, std::array<PropertyIntField, 4>& fields) override {
        titles.push_back(title);
        asked.push_back(fields);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question " << title;
            return;
        }
        const Answer answer = answers.front();
        answers.pop_front();
        if (answer)
            for (int i = 0; i < 4; ++i)
                fields[i].value = (*answer)[i];
    }
    void showMessage(const std::string& text) override { messages.push_back(text); }

    std::vector<int> progress;
    std::vector<MeasuredPoint> tags;
    std::vector<std::string> titles;
    std::vector<std::array<PropertyIntField, 4>> asked;
    std::vector<std::string> messages;
    std::deque<Answer> answers;
};
