/*
 * Scripts the dialogs that single-feature commands open on a fresh document, each answered with
 * the values it already shows, and gives a fixture that restores the shared algorithm parameters
 * after each test. Each helper queues expectations on a ScriptedUI: the dialog title, the
 * label/value pairs it must show, and what is typed back. Helpers with a typed argument let a
 * caller enter other values instead of the defaults.
 */
#pragma once

#include <string>
#include <vector>

#include "errors/rv_exception.h"
#include "fit/feat_algorithm_parameters.h"
#include "tests/app/document_fixture.h"
#include "tests/app/scripted_ui.h"

// Prompts of the single-feature commands as a fresh document shows them, each confirmed unchanged.
namespace single_feature_script {

// Location, orientation, then direction only for kinds that have one, and data selection last,
// each confirmed with its shown value.
inline void nominals(ScriptedUI& ui, bool direction) {
    ui.expectEdit("Feature Location", {"X", "0.000", "Y", "0.000", "Z", "0.000"},
                  std::vector<std::string>{"0", "0", "0"})
        .expectEdit("Feature Orientation", {"I", "0.000000", "J", "0.000000", "K", "1.000000"},
                    std::vector<std::string>{"0", "0", "1"});
    if (direction) {
        ui.expectEdit("Feature Direction", {"Dx", "1.000000", "Dy", "0.000000", "Dz", "0.000000"},
                      std::vector<std::string>{"1", "0", "0"});
    }
    ui.expectEdit("Data Selection", {"SearchRadius", "0.000", "RefSurfaceDevLimit", "0.000"},
                  std::vector<std::string>{"0", "0"});
}

// A one-field prompt under the given label, shown as 0.000 and answered 0.
inline void userInput(ScriptedUI& ui, const std::string& label) {
    ui.expectEdit("User Input", {label, "0.000"}, std::vector<std::string>{"0"});
}

inline void projection(ScriptedUI& ui) {
    ui.expectChecks("Edge projection property", {true}, std::vector<bool>{true});
}

// Labels and shown values alternate; the edge, edge-ref-pair and fixture-edge dialogs share these
// six entries.
inline const std::vector<std::string> kEdgeFields{"Extrusion", "0.000",       "Patch radius",
                                                  "5.000",     "Backup dist", "5.000"};

// Works on a copy so the shared list stays six entries long; adding one pair gives eight.
inline std::vector<std::string> edgeFieldsAnd(const std::string& label, const std::string& value) {
    std::vector<std::string> shown = kEdgeFields;
    shown.push_back(label);
    shown.push_back(value);
    return shown;
}

// The default typed values equal the shown ones; other values change the shared hole parameters,
// which SingleFeatureTest puts back.
inline void holeSettings(ScriptedUI& ui, std::vector<std::string> typed = {"0", "1.2", "5", "0"}) {
    ui.expectEdit("Hole Algorithm Settings",
                  {"Extrusion", "0.000", "RingBand R-Ratio", "1.2", "RingBand Size", "5.000",
                   "CircleFit (LIC/MSC/LSE)", "0"},
                  typed);
}
inline void roundSlotSettings(ScriptedUI& ui) {
    ui.expectEdit("RoundSlot Algorithm Settings", {"Extrusion", "0.000", "SlotFit (ParEdges/AllEdges)", "0"},
                  std::vector<std::string>{"0", "0"});
}
inline void edgeSettings(ScriptedUI& ui, std::vector<std::string> typed = {"0", "5", "5"}) {
    ui.expectEdit("Edge Algorithm Settings", kEdgeFields, typed);
}
// No default here, so every caller states what is typed; the optional goes to expectEdit
// unchanged.
inline void gapFlushSettings(ScriptedUI& ui, std::optional<std::vector<std::string>> typed) {
    ui.expectEdit(
        "Gap&Flush Algorithm Settings",
        {"Extrusion", "0.000", "Patch radius", "3.500", "Backup dist", "5.000", "MinVertexAngle", "60.0"},
        typed);
}
inline void edgeRefPairSettings(ScriptedUI& ui, std::vector<std::string> typed = {"0", "5", "5", "0"}) {
    ui.expectEdit("EdgeRefPair Algorithm Settings", edgeFieldsAnd("SearchDir (0=head/1=tail)", "0"), typed);
}
inline void fixtureEdgeSettings(ScriptedUI& ui,
                                std::optional<std::vector<std::string>> typed = std::vector<std::string>{
                                    "0", "5", "5", "0"}) {
    ui.expectEdit("Edge Algorithm Settings", edgeFieldsAnd("0 = \"L-to-R\" / 1 = \"R-to-L\"", "0"), typed);
}
inline void fixtureQuestion(ScriptedUI& ui, MessageAnswer answer) {
    ui.expectMessage("Use FixtureEdge algorithm?", "Orbisk", MessageButtons::YesNo, answer);
}

// The box and log text of an error that ends a command.
template <class Error> std::string algorithmError(const Error& error) {
    // The same text serves both the error box and the log line, hence the trailing CRLF.
    return "Algorithm Error: " + std::string(error.what()) + "\r\n";
}

} // namespace single_feature_script

// A document with the settable algorithm parameters put back after each test.
class SingleFeatureTest : public DocumentTest {
protected:
    // The parameters live in one process-wide instance, so values typed into a dialog would carry
    // into later tests; the seven settable ones are restored before the base teardown runs.
    void TearDown() override {
        auto& p = *ZELM::FeatAlgorithmParameters::instance();
        p.setEdgeRefPatchRadius(saved_.getEdgeRefPatchRadius());
        p.setEdgeRefPatchBackupDistance(saved_.getEdgeRefPatchBackupDistance());
        p.setGapFlushRefPatchRadius(saved_.getGapFlushRefPatchRadius());
        p.setGapFlushRefPatchBackupDistance(saved_.getGapFlushRefPatchBackupDistance());
        p.setGapFlushMinVertexAngle(saved_.getGapFlushMinVertexAngle());
        p.setHoleRingBandInnerRadiusRatio(saved_.getHoleRingBandInnerRadiusRatio());
        p.setHoleRingBandSize(saved_.getHoleRingBandSize());
        DocumentTest::TearDown();
    }

    // Copied when gtest constructs the fixture for a test, before its body can change anything.
    const ZELM::FeatAlgorithmParameters saved_ = *ZELM::FeatAlgorithmParameters::instance();
};
