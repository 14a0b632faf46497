#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "app/feature_report.h"
#include "app/rv_data_view_doc.h"

// One row of the single-feature commands: how a command sets up its record, what it asks, what it
// extracts from and what it shows. Lengths are micrometres; the prompts convert.
struct SingleFeatureCommand {
    using Feature = CRVDataViewDoc::Feature;

    // A "User Input" prompt for one length of the record.
    struct ValuePrompt {
        const char* label;
        double (*get)(const Feature&);
        void (*set)(Feature&, double);
    };
    // An axis statistics entry of the result shown after the report.
    struct StatisticsEntry {
        int key;
        const char* title;
        const char* label;
        bool withMean;
    };

    // The fresh record; null ends the command (a question before it was cancelled).
    std::unique_ptr<Feature> (*makeRecord)(CRVDataViewDoc&);
    // Whether the nominal dialogs ask for a direction, and how it reaches the record (null: the
    // record's setDirection).
    bool direction = false;
    void (*setDirection)(Feature&, const ZELM::MathVector&) = nullptr;
    std::vector<ValuePrompt> nominalPrompts{};
    bool edgeProjectionBox = false; // with the nominal prompts
    std::vector<ValuePrompt> alwaysPrompts{};
    // The settings dialog; false when cancelled. Null: none.
    bool (*settings)(CRVDataViewDoc&, Feature&) = nullptr;
    // The set to extract from when not the first scan set (null: the first one).
    std::unique_ptr<CRVDataViewDoc::ScanSet> (*ownTarget)(CRVDataViewDoc&) = nullptr;
    ReportFormat format = ReportFormat::F1;
    std::vector<StatisticsEntry> statistics{};
    // After the statistics boxes; `merged` tells whether the result came from the merged set.
    void (*afterStatistics)(CRVDataViewDoc&, const Feature& result, bool merged) = nullptr;
    bool intermediateResultsAgain = false;
};

// The rows, in the order of the commands' numbers as the program has always listed them.
enum class SingleFeature {
    Patch,
    Hole,
    HexHole,
    RoundSlot,
    SquareSlot,
    Sphere,
    Cylinder,
    Edge,
    EdgeRefPair,
    Corner,
    GapAndFlush,
    STypeCorner,
    MinRange,
    LineRange,
    FixtureEdge,
};
inline constexpr std::size_t kSingleFeatureCount = 15;

const SingleFeatureCommand& singleFeatureCommand(SingleFeature command);
