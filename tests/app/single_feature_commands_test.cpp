/*
 * Tests each single-feature command against a document whose only scan set has one frame with an
 * empty scan line. Parameter tables pair each command with a function that scripts, in order, the
 * nominal, user-input and settings dialogs it shows. The command must then end either with an
 * algorithm error in a box that also reaches the log, or with a setter's error text when a typed
 * value is rejected. Further tests call setUpRecord directly to trace typed values into the
 * feature record and the shared algorithm parameters, and cover cancel paths, the scan-set count
 * checks and how an edge reference pair is presented.
 */
#include <cmath>
#include <numbers>
#include <sstream>

#include <gtest/gtest.h>

#include "app/feature_report.h"
#include "app/render/gl_data_container.h"
#include "app/single_feature_command.h"
#include "core/scan_set.h"
#include "core/tagged_text.h"
#include "feature/feat_edge_ref_pair.h"
#include "feature/feat_hole.h"
#include "feature/feat_line_range.h"
#include "feature/feat_round_slot.h"
#include "tests/app/single_feature_test_support.h"
#include "tests/support/synthetic_scan.h"

// Prompts, dialogs and the error path of every single-feature command: the scan set holds no point, so
// every command ends in its kind's extraction error; what it asked before that is the test.
namespace {

namespace ts = ZELM::testing_support;
namespace script = single_feature_script;
using ZELM::MathVector;
using Command = void (CRVDataViewDoc::*)();

class SingleFeatureCommandsTest : public SingleFeatureTest {
protected:
    void SetUp() override {
        SingleFeatureTest::SetUp();
        // Every test starts with the one empty set; tests that need none or two delete or add sets
        // themselves.
        addScanSet();
    }
    // A set no extraction can succeed on: one frame whose scan line holds no point.
    void addScanSet() {
        // Only the set is held by unique_ptr. Surface, frame and line are created with new and
        // linked by raw pointers, and release hands the whole set to the document.
        auto set = std::make_unique<ZELM::_ScanSet<double>>();
        auto* surface = new ZELM::_ScanSurface<double>();
        set->surfaces.push_back(surface);
        auto* frame = new ZELM::_ScanFrame<double>();
        frame->setScanLine(new ZELM::_ScanLine<double>(0));
        surface->frames.push_back(frame);
        surface->complete = 1;
        doc_->scanSets().push_back(set.release());
    }
    // The algorithm error that ended the command: shown in its box and logged alike.
    void expectAlgorithmError() {
        // The message text is not known in advance, so only the title and the Ok answer are
        // scripted; checkAlgorithmError reads the text afterwards.
        ui_.expectAnyMessage("Extracting Feature", MessageButtons::Ok, MessageAnswer::Ok);
    }
    void checkAlgorithmError() {
        ASSERT_FALSE(ui_.messages().empty());
        const std::string& text = ui_.messages().back();
        // rfind starting at 0 checks only the prefix: it returns 0 exactly when the text begins
        // with "Algorithm Error: ".
        EXPECT_EQ(text.rfind("Algorithm Error: ", 0), 0u) << text;
        // The same text must be the last log entry, in the log's own form.
        EXPECT_EQ(lastLogEntry(), asLogged(text));
    }
    void run(Command command) { (doc_.get()->*command)(); }
};

struct ErrorPathCase {
    const char* name;
    Command command;
    bool nominal;
    // Scripts the prompts the command shows before extracting; nominal decides whether the nominal
    // dialogs are among them.
    void (*prompts)(ScriptedUI&);
};

// Lets GoogleTest print a case by its name instead of its raw bytes in failure messages.
void PrintTo(const ErrorPathCase& c, std::ostream* os) {
    *os << c.name;
}

class SingleFeatureErrorPath : public SingleFeatureCommandsTest,
                               public ::testing::WithParamInterface<ErrorPathCase> {};

// Every prompt in order, then the kind's error in a box and in the log; nothing is displayed.
TEST_P(SingleFeatureErrorPath, AsksItsPromptsThenReportsTheError) {
    const ErrorPathCase& c = GetParam();
    doc_->useFeatNominal = c.nominal;
    // The command's prompts are queued before the error box because the script is consumed
    // strictly in order.
    c.prompts(ui_);
    expectAlgorithmError();
    run(c.command);
    checkAlgorithmError();
    // No feature reaches the renderer when extraction fails.
    EXPECT_TRUE(doc_->renderer().getFeatures().empty());
}

using namespace script;
// Each Bare case runs with useFeatNominal false and so scripts no nominal dialogs; PatchBare and
// LineRangeBare show nothing before the error. RoundSlotBare passes roundSlotSettings itself as
// the prompt function.
const ErrorPathCase kErrorPaths[] = {
    {"Patch", &CRVDataViewDoc::OnPatch, true, [](ScriptedUI& ui) { nominals(ui, false); }},
    {"PatchBare", &CRVDataViewDoc::OnPatch, false, [](ScriptedUI&) {}},
    {"HexHole", &CRVDataViewDoc::OnHexHole, true,
     [](ScriptedUI& ui) {
         nominals(ui, false);
         userInput(ui, "Extrusion");
     }},
    {"HexHoleBare", &CRVDataViewDoc::OnHexHole, false, [](ScriptedUI& ui) { userInput(ui, "Extrusion"); }},
    {"RoundSlot", &CRVDataViewDoc::OnRoundSlot, true,
     [](ScriptedUI& ui) {
         nominals(ui, true);
         userInput(ui, "Length");
         userInput(ui, "Width");
         roundSlotSettings(ui);
     }},
    {"RoundSlotBare", &CRVDataViewDoc::OnRoundSlot, false, roundSlotSettings},
    {"SquareSlot", &CRVDataViewDoc::OnSquareSlot, true,
     [](ScriptedUI& ui) {
         nominals(ui, true);
         userInput(ui, "Length");
         userInput(ui, "Width");
         userInput(ui, "Extrusion");
     }},
    {"SquareSlotBare", &CRVDataViewDoc::OnSquareSlot, false,
     [](ScriptedUI& ui) { userInput(ui, "Extrusion"); }},
    {"Cylinder", &CRVDataViewDoc::OnCylinder, true,
     [](ScriptedUI& ui) {
         nominals(ui, false);
         userInput(ui, "Radius");
         userInput(ui, "Length");
     }},
    {"Edge", &CRVDataViewDoc::OnEdge, true,
     [](ScriptedUI& ui) {
         // On Edge the fixture question comes first, before the nominals, whether or not nominals
         // are in use.
         fixtureQuestion(ui, MessageAnswer::No);
         nominals(ui, true);
         projection(ui);
         edgeSettings(ui);
     }},
    {"EdgeBare", &CRVDataViewDoc::OnEdge, false,
     [](ScriptedUI& ui) {
         fixtureQuestion(ui, MessageAnswer::No);
         edgeSettings(ui);
     }},
    {"EdgeFixture", &CRVDataViewDoc::OnEdge, true,
     [](ScriptedUI& ui) {
         fixtureQuestion(ui, MessageAnswer::Yes);
         // Answering Yes adds this search-direction dialog between the question and the nominals.
         ui.expectEdit("FixtureEdge Search Direction", {"0 = L-to-R / 1 = R-to-L", "0"},
                       std::vector<std::string>{"1"});
         nominals(ui, true);
         projection(ui);
         edgeSettings(ui);
     }},
    {"Corner", &CRVDataViewDoc::OnCorner, true, [](ScriptedUI& ui) { nominals(ui, true); }},
    {"GapFlush", &CRVDataViewDoc::OnGapAndFlush, true,
     [](ScriptedUI& ui) {
         nominals(ui, true);
         // The same settings GapFlushBackup types, except that the third value is 5 here and 0
         // there.
         gapFlushSettings(ui, std::vector<std::string>{"0", "3.5", "5", "60"});
     }},
    {"STypeCorner", &CRVDataViewDoc::OnSTypeCorner, true, [](ScriptedUI& ui) { nominals(ui, true); }},
    {"MinRange", &CRVDataViewDoc::OnMinRange, true, [](ScriptedUI& ui) { nominals(ui, false); }},
    {"LineRange", &CRVDataViewDoc::OnLineRange, true, [](ScriptedUI& ui) { nominals(ui, true); }},
    {"LineRangeBare", &CRVDataViewDoc::OnLineRange, false, [](ScriptedUI&) {}},
    {"FixtureEdge", &CRVDataViewDoc::OnFixtureEdge, true,
     [](ScriptedUI& ui) {
         nominals(ui, true);
         projection(ui);
         fixtureEdgeSettings(ui);
     }},
};

INSTANTIATE_TEST_SUITE_P(Commands, SingleFeatureErrorPath, ::testing::ValuesIn(kErrorPaths),
                         [](const auto& info) { return std::string(info.param.name); });

// Errors of the setters after the dialogs end the command before it extracts.
struct SetterErrorCase {
    const char* name;
    Command command;
    void (*prompts)(ScriptedUI&);
    // The exact text the command must show and log.
    std::string text;
};

void PrintTo(const SetterErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class SingleFeatureSetterErrors : public SingleFeatureCommandsTest,
                                  public ::testing::WithParamInterface<SetterErrorCase> {};

TEST_P(SingleFeatureSetterErrors, EndTheCommandWithTheSettersText) {
    const SetterErrorCase& c = GetParam();
    doc_->useFeatNominal = true;
    c.prompts(ui_);
    // Unlike the error-path cases, the text is known exactly, so a plain expectMessage checks it.
    ui_.expectMessage(c.text, "Extracting Feature", MessageButtons::Ok, MessageAnswer::Ok);
    run(c.command);
    EXPECT_EQ(lastLogEntry(), asLogged(c.text));
}

const SetterErrorCase kSetterErrors[] = {
    {"ZeroDirection", &CRVDataViewDoc::OnCorner,
     [](ScriptedUI& ui) {
         // Location and orientation are ordinary values; the direction (0, 0, 0) typed last is
         // what gets rejected.
         ui.expectEdit("Feature Location", {"X", "0.000", "Y", "0.000", "Z", "0.000"},
                       std::vector<std::string>{"0", "0", "0"})
             .expectEdit("Feature Orientation", {"I", "0.000000", "J", "0.000000", "K", "1.000000"},
                         std::vector<std::string>{"0", "0", "1"})
             .expectEdit("Feature Direction", {"Dx", "1.000000", "Dy", "0.000000", "Dz", "0.000000"},
                         std::vector<std::string>{"0", "0", "0"});
     },
     // The nominal feature takes the direction first and rejects it.
     algorithmError(
         ZELM::EFeatDegenerateDirectionVector("Cannot accept degenerate vector as slot direction"))},
    {"EdgePatchRadius", &CRVDataViewDoc::OnEdge,
     [](ScriptedUI& ui) {
         fixtureQuestion(ui, MessageAnswer::No);
         nominals(ui, true);
         projection(ui);
         // A zero among the edge settings is what the patch-radius setter rejects.
         edgeSettings(ui, {"0", "0", "5"});
     },
     algorithmError(
         ZELM::EFeatNonPositiveRefPatchRadius("Edge-fit reference patch radius value must be greater "
                                              "than zero"))},
    {"HoleBandSize", &CRVDataViewDoc::OnHole,
     [](ScriptedUI& ui) {
         nominals(ui, false);
         userInput(ui, "Radius");
         // The third hole setting is the ring-band size, as HoleSettingsReachRecordAndParameters
         // shows with 4 becoming 4000.0; 0 here is rejected.
         holeSettings(ui, {"0", "1.2", "0", "0"});
     },
     algorithmError(
         ZELM::EFeatNonPositiveBandSize("Hole-fit ring-band size value must be greater than zero"))},
    {"GapFlushBackup", &CRVDataViewDoc::OnGapAndFlush,
     [](ScriptedUI& ui) {
         nominals(ui, true);
         // The third value is 0 where the error path types 5: the backup distance.
         gapFlushSettings(ui, std::vector<std::string>{"0", "3.5", "0", "60"});
     },
     algorithmError(
         ZELM::EFeatNonPositiveRefPatchBackupDistance("GapFlush-fit reference patch backup distance "
                                                      "value must be greater than zero"))},
    {"FixtureEdgeBackup", &CRVDataViewDoc::OnFixtureEdge,
     [](ScriptedUI& ui) {
         nominals(ui, true);
         projection(ui);
         // The third value is 0 where FixtureEdgeSettingsTurnTheSearchOnlyOneWay types 5.
         fixtureEdgeSettings(ui, std::vector<std::string>{"0", "5", "0", "0"});
     },
     algorithmError(
         ZELM::EFeatNonPositiveRefPatchBackupDistance("Edge-fit reference patch backup distance value "
                                                      "must be greater than zero"))},
};

INSTANTIATE_TEST_SUITE_P(Commands, SingleFeatureSetterErrors, ::testing::ValuesIn(kSetterErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SingleFeatureCommandsTest, RoundSlotRadiusIsHalfTheWidth) {
    doc_->useFeatNominal = true;
    script::nominals(ui_, true);
    // Typed values are stored multiplied by 1000: 30 becomes 30000.0 and 12.5 becomes 12500.0, and
    // the radius is half the width, 6250.0.
    ui_.expectEdit("User Input", {"Length", "0.000"}, std::vector<std::string>{"30"})
        .expectEdit("User Input", {"Width", "0.000"}, std::vector<std::string>{"12.5"})
        .expectEdit("RoundSlot Algorithm Settings",
                    {"Extrusion", "0.000", "SlotFit (ParEdges/AllEdges)", "0"},
                    std::vector<std::string>{"2.5", "1"});
    ZELM::_FeatRoundSlot<double> slot;
    // No error box is scripted, so setUpRecord must return after the dialogs without showing one.
    ASSERT_TRUE(doc_->setUpRecord(singleFeatureCommand(SingleFeature::RoundSlot), slot));
    EXPECT_EQ(slot.getLength(), 30000.0);
    EXPECT_EQ(slot.getWidth(), 12500.0);
    EXPECT_EQ(slot.getRadius(), 6250.0);
    EXPECT_EQ(slot.getExtrusion(), 2500.0);
    EXPECT_EQ(slot.getFitOption(), 1);
}

TEST_F(SingleFeatureCommandsTest, HoleSettingsReachRecordAndParameters) {
    // Values in order: extrusion 1.5, inner radius ratio 2, band size 4, and fit option 1.9, which
    // ends as 1.
    script::holeSettings(ui_, {"1.5", "2", "4", "1.9"});
    ZELM::_FeatHole<double> hole;
    ASSERT_TRUE(doc_->setUpRecord(singleFeatureCommand(SingleFeature::Hole), hole));
    EXPECT_EQ(hole.getExtrusion(), 1500.0);
    EXPECT_EQ(hole.getFitOption(), 1);
    // No nominal dialogs are scripted, so the radius stays 0.
    EXPECT_EQ(hole.getRadius(), 0.0);
    const auto& parameters = *ZELM::FeatAlgorithmParameters::instance();
    EXPECT_EQ(parameters.getHoleRingBandInnerRadiusRatio(), 2.0);
    EXPECT_EQ(parameters.getHoleRingBandSize(), 4000.0);
}

TEST_F(SingleFeatureCommandsTest, LineRangeLineRunsThroughTheLocation) {
    doc_->useFeatNominal = true;
    ui_.expectEdit("Feature Location", {"X", "0.000", "Y", "0.000", "Z", "0.000"},
                   std::vector<std::string>{"1", "2", "3"})
        .expectEdit("Feature Orientation", {"I", "0.000000", "J", "0.000000", "K", "1.000000"},
                    std::vector<std::string>{"0", "0", "1"})
        .expectEdit("Feature Direction", {"Dx", "1.000000", "Dy", "0.000000", "Dz", "0.000000"},
                    std::vector<std::string>{"0", "0.5", "0"})
        .expectEdit("Data Selection", {"SearchRadius", "0.000", "RefSurfaceDevLimit", "0.000"},
                    std::vector<std::string>{"0", "0"});
    ZELM::_FeatLineRange<double> range;
    ASSERT_TRUE(doc_->setUpRecord(singleFeatureCommand(SingleFeature::LineRange), range));
    // The location typed as 1, 2, 3 is stored as 1000, 2000, 3000, and the direction (0, 0.5, 0)
    // comes out as the unit vector (0, 1, 0).
    EXPECT_EQ(range.getLine().getPoint(), ZELM::_GeoPoint<double>(1000.0, 2000.0, 3000.0));
    EXPECT_EQ(range.getLine().getDirection(), MathVector(0.0, 1.0, 0.0));
}

// Ticked means projected (0), cleared 1; Cancel keeps the state the box was shown with.
struct ProjectionCase {
    const char* name;
    // The projection set on the record before the command; the box is shown ticked when it is 0.
    unsigned before;
    std::optional<std::vector<bool>> answer;
    // The projection the record must hold afterwards.
    unsigned after;
};

class EdgeProjectionBox : public SingleFeatureCommandsTest,
                          public ::testing::WithParamInterface<ProjectionCase> {};

TEST_P(EdgeProjectionBox, SetsTheProjection) {
    const ProjectionCase& c = GetParam();
    doc_->useFeatNominal = true;
    script::nominals(ui_, true);
    ui_.expectChecks("Edge projection property", {c.before == 0}, c.answer);
    // Cancelling the settings after the box makes setUpRecord return false, yet the projection
    // chosen in the box is already on the record.
    script::fixtureEdgeSettings(ui_, std::nullopt);
    ZELM::_FeatFixtureEdge<double> edge;
    edge.setEdgeProjection(c.before);
    EXPECT_FALSE(doc_->setUpRecord(singleFeatureCommand(SingleFeature::FixtureEdge), edge));
    EXPECT_EQ(edge.getEdgeProjection(), c.after);
}

// Ticking from 1 gives 0, clearing from 0 gives 1, and Cancel keeps 1.
INSTANTIATE_TEST_SUITE_P(States, EdgeProjectionBox,
                         ::testing::Values(ProjectionCase{"Ticked", 1, std::vector<bool>{true}, 0},
                                           ProjectionCase{"Cleared", 0, std::vector<bool>{false}, 1},
                                           ProjectionCase{"Cancel", 1, std::nullopt, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SingleFeatureCommandsTest, EdgeRefPairSettingsSetSearchDirectionAndEdgeLocation) {
    // Values in order: extrusion 2, patch radius 4, backup distance 6, search direction 1; all but
    // the direction are stored multiplied by 1000.
    script::edgeRefPairSettings(ui_, {"2", "4", "6", "1"});
    ZELM::_FeatEdgeRefPair<double> pair;
    ASSERT_TRUE(doc_->setUpRecord(singleFeatureCommand(SingleFeature::EdgeRefPair), pair));
    EXPECT_EQ(pair.getSearchDirection(), 1u);
    EXPECT_EQ(pair.getExtrusion(), 2000.0);
    EXPECT_EQ(pair.getEdgeLocation(), 0u);
    const auto& parameters = *ZELM::FeatAlgorithmParameters::instance();
    EXPECT_EQ(parameters.getEdgeRefPatchRadius(), 4000.0);
    EXPECT_EQ(parameters.getEdgeRefPatchBackupDistance(), 6000.0);
}

TEST_F(SingleFeatureCommandsTest, FixtureEdgeSettingsTurnTheSearchOnlyOneWay) {
    // A fourth value of 2 still sets search direction 1, and a later 0 does not turn it back, as
    // the second setUpRecord shows.
    script::fixtureEdgeSettings(ui_, std::vector<std::string>{"0", "5", "5", "2"});
    script::fixtureEdgeSettings(ui_, std::vector<std::string>{"0", "5", "5", "0"});
    ZELM::_FeatFixtureEdge<double> edge;
    // Preset to 0 so the change to 1 is visible.
    edge.setEdgeLocation(0);
    ASSERT_TRUE(doc_->setUpRecord(singleFeatureCommand(SingleFeature::FixtureEdge), edge));
    EXPECT_EQ(edge.getSearchDirection(), 1u);
    EXPECT_EQ(edge.getEdgeLocation(), 1u); // no extrusion: the edge is not on an extruded side
    ASSERT_TRUE(doc_->setUpRecord(singleFeatureCommand(SingleFeature::FixtureEdge), edge));
    EXPECT_EQ(edge.getSearchDirection(), 1u);
}

TEST_F(SingleFeatureCommandsTest, GapAndFlushCancelledAtItsSettingsLeavesNinetyDegrees) {
    auto& parameters = *ZELM::FeatAlgorithmParameters::instance();
    // Cancelled settings end the command before extraction, so no error box is scripted.
    script::gapFlushSettings(ui_, std::nullopt);
    run(&CRVDataViewDoc::OnGapAndFlush);
    EXPECT_EQ(parameters.getGapFlushMinVertexAngle(), std::numbers::pi / 2.0);

    // Preset to pi/3 so the 45 typed next is seen to replace it: 45 degrees becomes pi/4 radians.
    parameters.setGapFlushMinVertexAngle(std::numbers::pi / 3.0);
    script::gapFlushSettings(ui_, std::vector<std::string>{"0", "3.5", "5", "45"});
    expectAlgorithmError();
    run(&CRVDataViewDoc::OnGapAndFlush);
    EXPECT_DOUBLE_EQ(parameters.getGapFlushMinVertexAngle(), std::numbers::pi / 4.0);
}

TEST_F(SingleFeatureCommandsTest, CancelledFixtureSearchDirectionEndsEdge) {
    script::fixtureQuestion(ui_, MessageAnswer::Yes);
    // Cancel here ends the command: no nominals follow, no error box is shown, and the log holds
    // one entry.
    ui_.expectEdit("FixtureEdge Search Direction", {"0 = L-to-R / 1 = R-to-L", "0"}, std::nullopt);
    run(&CRVDataViewDoc::OnEdge);
    EXPECT_EQ(logEntries().size(), 1u);
}

TEST_F(SingleFeatureCommandsTest, NoScanSetNoQuestion) {
    // Nothing is scripted, so any prompt from these commands would fail as unexpected.
    doc_->deleteAllScanSets();
    for (Command command : {&CRVDataViewDoc::OnEdge, &CRVDataViewDoc::OnHole, &CRVDataViewDoc::OnEdgeRefPair,
                            &CRVDataViewDoc::OnLineQuality, &CRVDataViewDoc::OnSphere}) {
        run(command);
    }
}

TEST_F(SingleFeatureCommandsTest, EdgeRefPairWithOneSetOnlyAsksForTwo) {
    // With one set, only the request for two sets is shown.
    ui_.expectMessage("Please load two scan sets (CAD reference set and part surface scan set).", "Orbisk",
                      MessageButtons::Ok, MessageAnswer::Ok);
    run(&CRVDataViewDoc::OnEdgeRefPair);
    EXPECT_EQ(logEntries().size(), 1u);
}

TEST_F(SingleFeatureCommandsTest, EdgeRefPairWithTwoSetsExtractsThePair) {
    // A second empty set lets the command go through its dialogs to extraction.
    addScanSet();
    doc_->useFeatNominal = true;
    script::nominals(ui_, true);
    script::projection(ui_);
    script::edgeRefPairSettings(ui_);
    expectAlgorithmError();
    run(&CRVDataViewDoc::OnEdgeRefPair);
    checkAlgorithmError();
}

// The pair's result and its two edges are displayed; the report measures B from A.
TEST_F(SingleFeatureCommandsTest, EdgeRefPairResultShowsThreeRecordsAndItsTestEntry) {
    auto result = std::make_unique<ZELM::_FeatEdgeRefPair<double>>();
    result->setLocation(ZELM::_GeoPoint<double>(1100.0, 2500.0, 3020.0));
    ZELM::EdgePair<double> pair;
    pair.reference.setLocation(ZELM::_GeoPoint<double>(1000.0, 2000.0, 3000.0));
    pair.reference.setDirection(MathVector(0.0, 1.0, 0.0));
    pair.reference.setExtrusion(300.0);
    pair.part.setLocation(ZELM::_GeoPoint<double>(1100.0, 2500.0, 3020.0));
    result->setEdgePair(pair);
    // The part sits 500 further in y and 20 further in z than the reference, and the report shows
    // 0.500 mm and 0.020 mm with CRLF line ends.
    const std::string expectedReport = featureReport(ReportFormat::F10, *result);
    EXPECT_NE(expectedReport.find("PTM =        0.500 mm\r\nNtm =        0.020 mm\r\n"), std::string::npos);

    const auto list = folder_ / "pairs.tst";
    doc_->registerFeatureForTesting = true;
    // With registering on, the command asks for the list file first, then for the scan data files,
    // and then shows the report.
    ui_.expectSaveFile("Select the list file for registering feature test entry", list)
        .expectOpenFiles("Select Scan Data File(s)...", {"/data/part.bin"})
        .expectResult(expectedReport);
    // The expected entry: the scan data file element, then the record as set up, then the result,
    // written in that order.
    ZELM::_FeatEdgeRefPair<double> record;
    std::ostringstream entry;
    ZELM::writeElement(entry, "ScanDataFile", "value", "/data/part.bin");
    record.write(entry);
    result->write(entry);
    doc_->presentEdgeRefPair(record, std::move(result));

    const auto& shown = doc_->renderer().getFeatures();
    // The result comes first, then the reference edge, then the part edge.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1]->getLocation(), pair.reference.getLocation());
    EXPECT_EQ(dynamic_cast<const ZELM::_FeatEdge<double>&>(*shown[1]).getExtrusion(), 300.0);
    EXPECT_EQ(shown[1]->getDirection(), MathVector(0.0, 1.0, 0.0));
    EXPECT_EQ(shown[2]->getLocation(), pair.part.getLocation());
    // The list file must hold exactly the entry built above.
    EXPECT_EQ(readBytes(list), entry.str());
    EXPECT_EQ(logEntries().size(), 1u); // the report is not logged
}

} // namespace
