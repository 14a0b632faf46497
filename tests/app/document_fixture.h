#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/rv_data_view_doc.h"
#include "app/unit_system.h"
#include "tests/app/log_file_fixture.h"
#include "tests/app/scripted_ui.h"

// What the log holds for an entry's text: every line end as CR LF.
inline std::string asLogged(const std::string& text) {
    return ResultsLog::entryBytes(text).substr(kSeparatorLine.size());
}

// A document started in a fresh working directory, with millimetres as display unit and the script
// of its user interface. The start entry is already in the log.
class DocumentTest : public TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        setUnit(UnitSystem::Millimetre);
        doc_ = std::make_unique<CRVDataViewDoc>(ui_);
    }
    void TearDown() override {
        doc_.reset();
        ui_.verify();
        setUnit(UnitSystem::Millimetre);
        std::filesystem::current_path(previous_);
        TempFolder::TearDown();
    }

    static void setUnit(int unit) {
        UnitSystem::instance().setUnit(unit);
        UnitSystem::instance().updateLabel();
    }

    // The log's entries, each without its separator line.
    std::vector<std::string> logEntries() const {
        const std::string bytes = readBytes(folder_ / "Orbisk.log");
        std::vector<std::string> entries;
        std::string::size_type at = 0;
        while ((at = bytes.find(kSeparatorLine, at)) != std::string::npos) {
            at += kSeparatorLine.size();
            const auto next = bytes.find(kSeparatorLine, at);
            entries.push_back(bytes.substr(at, next == std::string::npos ? std::string::npos : next - at));
        }
        return entries;
    }
    std::string lastLogEntry() const {
        const auto entries = logEntries();
        return entries.empty() ? std::string() : entries.back();
    }

    ScriptedUI ui_;
    std::unique_ptr<CRVDataViewDoc> doc_;
    std::filesystem::path previous_;
};
