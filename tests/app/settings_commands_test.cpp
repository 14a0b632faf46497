/*
 * Tests the document's display and settings commands against a ScriptedUI: renderer toggles, point
 * size, colour scheme, unit system, hole-fit and system-wide threshold dialogs, and the algorithm
 * option flags. Each test scripts the dialogs the command must show and their answers, runs the
 * command, then reads the renderer, the process-wide parameter singletons and the count of view
 * updates. The fixture saves the hole iteration and tolerance settings and the four fit thresholds
 * in SetUp and writes them back in TearDown, so values a test enters do not reach the next test.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/command_ui.h"
#include "app/render/gl_data_container.h"
#include "errors/rv_exception.h"
#include "feature/feat_sphere.h"
#include "fit/feat_algorithm_parameters.h"
#include "fit/feat_threshold.h"
#include "tests/app/document_fixture.h"
#include "tests/support/synthetic_scan.h"

using namespace ZELM;

namespace {

using ColorScheme = ScriptedUI::ColorScheme;

// The settings are process-wide; every test leaves them as it found them.
class SettingsCommandsTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // Read before any test body can change them; TearDown writes back exactly these values.
        iterations_ = FeatAlgorithmParameters::instance()->getMaxHoleFitIterations();
        tolerance_ = FeatAlgorithmParameters::instance()->getHoleCenterConvergeTol();
        for (int i = 0; i < 4; ++i) {
            thresholds_[i] = threshold(i).getValue();
        }
    }
    void TearDown() override {
        // The parameters are restored before DocumentTest::TearDown runs, mirroring SetUp, which
        // saves them after the base setup.
        FeatAlgorithmParameters::instance()->setMaxHoleFitIterations(iterations_);
        FeatAlgorithmParameters::instance()->setHoleCenterConvergeTol(tolerance_);
        for (int i = 0; i < 4; ++i) {
            threshold(i).setValue(thresholds_[i]);
        }
        DocumentTest::TearDown();
    }

    // Plane, line, hole, sphere: the order of the "System" dialog.
    static FeatThresholdInterface& threshold(int i) {
        // The index follows the row order of the System dialog and of thresholds_; i must be 0 to
        // 3.
        FeatThresholdInterface* const all[] = {
            FeatSystemPlaneFitThreshold::instance(), FeatSystemLineFitThreshold::instance(),
            FeatSystemHoleFitThreshold::instance(), FeatSystemSphereFitThreshold::instance()};
        return *all[i];
    }

    // Two small scan sets, shown by the renderer.
    void loadTwoSets() {
        // Seeds 1 and 2 give two different sets, and the 2000.0 line and point spacing keeps them
        // small. Each unique_ptr releases its set into the document's list, which takes a raw
        // pointer.
        for (std::uint64_t seed : {1u, 2u}) {
            testing_support::ScanOptions options;
            options.seed = seed;
            options.lineSpacing = 2000.0;
            options.pointSpacing = 2000.0;
            doc_->scanSets().push_back(testing_support::scanSphereCap({}, options).release());
        }
        // After this the renderer holds the sets' points, so the colour tests have a colour buffer
        // to compare.
        doc_->showScanSets();
    }

    GLDataContainer& renderer() { return doc_->renderer(); }

    int iterations_ = 0;
    double tolerance_ = 0.0;
    double thresholds_[4] = {};
};

// The three display switches: each toggles its flag and its check mark follows the flag.
struct Toggle {
    const char* name;
    // command runs the switch, and update fills a CCmdUI whose checked member is the menu's check
    // mark.
    void (CRVDataViewDoc::*command)();
    void (CRVDataViewDoc::*update)(CCmdUI&) const;
    // The renderer member the switch flips, read through this pointer to member.
    bool GLDataContainer::*flag;
    // Whether each run of the command updates all views.
    bool redraws;
};

// FastRendering is the switch that does not redraw.
const Toggle kToggles[] = {
    {"Perspective", &CRVDataViewDoc::OnUsePerspectiveProjection,
     &CRVDataViewDoc::OnUpdateUsePerspectiveProjection, &GLDataContainer::perspective, true},
    {"FastRendering", &CRVDataViewDoc::OnFastRendering, &CRVDataViewDoc::OnUpdateFastRendering,
     &GLDataContainer::fastRendering, false},
    {"Shading", &CRVDataViewDoc::OnShading, &CRVDataViewDoc::OnUpdateShading, &GLDataContainer::shading, true},
};

class ToggleTest : public SettingsCommandsTest, public ::testing::WithParamInterface<Toggle> {};

TEST_P(ToggleTest, TogglesTheFlagAndTheCheckMarkFollows) {
    const Toggle& toggle = GetParam();
    // The starting value is whatever the renderer begins with, so the test holds for either
    // default.
    const bool initial = renderer().*toggle.flag;
    for (int round = 1; round <= 2; ++round) {
        (doc_.get()->*toggle.command)();
        // Round 1 must flip the flag and round 2 flip it back, e.g. false, true, false.
        const bool expected = round == 1 ? !initial : initial;
        EXPECT_EQ(renderer().*toggle.flag, expected);
        CCmdUI state;
        (doc_.get()->*toggle.update)(state);
        EXPECT_EQ(state.checked, expected);
    }
    // One redraw per run for switches that redraw, so two runs give 2.
    EXPECT_EQ(ui_.viewUpdates(), toggle.redraws ? 2 : 0);
}

// Test names come from Toggle::name, e.g.
// Display/ToggleTest.TogglesTheFlagAndTheCheckMarkFollows/Shading.
INSTANTIATE_TEST_SUITE_P(Display, ToggleTest, ::testing::ValuesIn(kToggles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsCommandsTest, ClearMeasuredPointsEmptiesTheDisplayedFeaturesAndRedraws) {
    // One displayed feature is enough to see the list emptied.
    renderer().addFeature(std::make_unique<_FeatSphere<double>>());
    doc_->OnClearMeasuredPoints();
    EXPECT_TRUE(renderer().getFeatures().empty());
    EXPECT_EQ(ui_.viewUpdates(), 1);
}

TEST_F(SettingsCommandsTest, PointSizeOutsideItsLimitsIsRefusedAndTheOldSizeRedrawn) {
    // 11 is refused with the limits message, and the next showing still reads 2, so nothing was
    // stored. 10 is accepted, and the third showing reads 10 and is cancelled.
    ui_.expectEdit("Point Size Setting", {"Point Size", "2"}, std::vector<std::string>{"11"})
        .expectMessage("\"Point Size\" exceeds limits!", "Orbisk", MessageButtons::Ok, MessageAnswer::Ok)
        .expectEdit("Point Size Setting", {"Point Size", "2"}, std::vector<std::string>{"10"})
        .expectEdit("Point Size Setting", {"Point Size", "10"}, std::nullopt);
    doc_->OnChangePointSize();
    EXPECT_EQ(renderer().pointSize, 2);
    doc_->OnChangePointSize();
    EXPECT_EQ(renderer().pointSize, 10);
    doc_->OnChangePointSize();
    EXPECT_EQ(renderer().pointSize, 10);
    // Three calls, three redraws: the refused and the cancelled runs redraw as well.
    EXPECT_EQ(ui_.viewUpdates(), 3);
}

TEST_F(SettingsCommandsTest, ColorSchemeShowsTheRenderersColoursAndCancelChangesNothing) {
    // The renderer's colours and flags as the fixture starts; the scripted step fails if the
    // dialog shows anything else.
    const ColorScheme shown{rgbColor(0, 0, 100), rgbColor(120, 120, 110), 1, 0};
    ui_.expectColorScheme(shown, std::nullopt);
    doc_->OnColorScheme();
    EXPECT_EQ(renderer().backgroundColor, shown.background);
    // autoSelect was shown as 1, so after Cancel automatic colouring is still on.
    EXPECT_TRUE(renderer().automaticColoring);
    EXPECT_EQ(ui_.viewUpdates(), 0);
}

TEST_F(SettingsCommandsTest, ClearingAutoSelectPaintsEveryPointAndTickingItAgainRecolours) {
    loadTwoSets();
    const std::vector<unsigned char> bySet = renderer().getColours();
    const COLORREF red = rgbColor(200, 10, 20);
    // The first answer clears autoSelect and sets red points. The second showing must reflect that
    // state, and its answer ticks autoSelect again.
    ui_.expectColorScheme({rgbColor(0, 0, 100), rgbColor(120, 120, 110), 1, 0},
                          ColorScheme{rgbColor(1, 2, 3), red, 0, 0})
        .expectColorScheme({rgbColor(1, 2, 3), red, 0, 0}, ColorScheme{rgbColor(1, 2, 3), red, 1, 0});

    doc_->OnColorScheme();
    EXPECT_EQ(renderer().backgroundColor, rgbColor(1, 2, 3));
    EXPECT_FALSE(renderer().automaticColoring);
    const std::vector<unsigned char>& uniform = renderer().getColours();
    ASSERT_EQ(uniform.size(), bySet.size());
    // Colours are stored three bytes per point, red, green, blue, so every triple must be 200, 10,
    // 20.
    for (std::size_t i = 0; i + 2 < uniform.size(); i += 3) {
        ASSERT_EQ(uniform[i], 200);
        ASSERT_EQ(uniform[i + 1], 10);
        ASSERT_EQ(uniform[i + 2], 20);
    }

    doc_->OnColorScheme();
    // Ticking autoSelect again restores, byte for byte, the colouring by set captured before.
    EXPECT_EQ(renderer().getColours(), bySet);
    EXPECT_EQ(ui_.viewUpdates(), 2);
}

TEST_F(SettingsCommandsTest, ChangingTheModeRecoloursByZ) {
    loadTwoSets();
    const std::vector<unsigned char> bySet = renderer().getColours();
    // Only colorMode changes, from 0 to 1.
    ui_.expectColorScheme({rgbColor(0, 0, 100), rgbColor(120, 120, 110), 1, 0},
                          ColorScheme{rgbColor(0, 0, 100), rgbColor(120, 120, 110), 1, 1});
    doc_->OnColorScheme();
    EXPECT_EQ(renderer().colorMode, 1);
    EXPECT_NE(renderer().getColours(), bySet);
}

TEST_F(SettingsCommandsTest, EnglishUnitsChangeTheLabelOfLaterDialogs) {
    // The first showing is cancelled; the second chooses radio index 1, which the test expects to
    // mean inches.
    ui_.expectUnitOptions(0, std::nullopt).expectUnitOptions(0, 1);
    doc_->OnUserInterface();
    EXPECT_EQ(UnitSystem::instance().getUnit(), UnitSystem::Millimetre);
    EXPECT_EQ(ui_.viewUpdates(), 0);
    doc_->OnUserInterface();
    EXPECT_EQ(UnitSystem::instance().getUnit(), UnitSystem::Inch);
    // Once inches are chosen, unitName is the inch mark.
    EXPECT_EQ(doc_->unitName(), "\"");
    EXPECT_EQ(ui_.viewUpdates(), 1);
}

TEST_F(SettingsCommandsTest, HoleSettingsShowIterationsAndToleranceInTheDisplayUnit) {
    // Stored values are shown divided by 1000: the stored tolerance 5.0 appears as 0.005. Typed
    // values are multiplied back, so "0.02" becomes 20.0, and "25.9" ends as 25 iterations.
    ui_.expectEdit("Hole Algorithm Settings", {"Max. Iteration", "10", "Converge Tol.", "0.005"},
                   std::vector<std::string>{"25.9", "0.02"});
    doc_->OnHoleSettings();
    EXPECT_EQ(FeatAlgorithmParameters::instance()->getMaxHoleFitIterations(), 25);
    EXPECT_DOUBLE_EQ(FeatAlgorithmParameters::instance()->getHoleCenterConvergeTol(), 20.0);
}

TEST_F(SettingsCommandsTest, HoleSettingsOfZeroLeaveWithTheSettersErrorAndKeepTheOldValue) {
    ui_.expectEdit("Hole Algorithm Settings", {"Max. Iteration", "10", "Converge Tol.", "0.005"},
                   std::vector<std::string>{"12", "0"});
    // The iteration count is stored before the tolerance setter throws, so 12 sticks while the
    // tolerance keeps its 5.0.
    EXPECT_THROW(doc_->OnHoleSettings(), EFeatNonPositiveConvergeTol);
    EXPECT_EQ(FeatAlgorithmParameters::instance()->getMaxHoleFitIterations(), 12);
    EXPECT_DOUBLE_EQ(FeatAlgorithmParameters::instance()->getHoleCenterConvergeTol(), 5.0);
}

TEST_F(SettingsCommandsTest, SystemSetsTheFourThresholdsInMicrometres) {
    // Thresholds are shown divided by 1000 and typed ones multiplied: 3.5 becomes 3500.0 and 0.25
    // becomes 250.0.
    ui_.expectEdit("System-wide algorithm Parameters",
                   {"Plane_fit Threshold", "0.500", "Line_fit Threshold", "0.100", "Hole_fit Threshold", "0.500",
                    "Sphere_fit Threshold", "0.500"},
                   std::vector<std::string>{"1", "2", "3.5", "0.25"});
    doc_->OnSystem();
    const double expected[] = {1000.0, 2000.0, 3500.0, 250.0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(threshold(i).getValue(), expected[i]) << i;
    }
}

TEST_F(SettingsCommandsTest, SystemValueBeyondItsLimitSetsNothing) {
    // 120001 exceeds the hole threshold's limit. The whole dialog is refused with that row's label
    // in the message, and even the plane and line values typed before it are not stored.
    ui_.expectEdit("System-wide algorithm Parameters",
                   {"Plane_fit Threshold", "0.500", "Line_fit Threshold", "0.100", "Hole_fit Threshold", "0.500",
                    "Sphere_fit Threshold", "0.500"},
                   std::vector<std::string>{"1", "2", "120001", "0.25"})
        .expectMessage("\"Hole_fit Threshold\" exceeds limits!", "Orbisk", MessageButtons::Ok, MessageAnswer::Ok);
    doc_->OnSystem();
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(threshold(i).getValue(), thresholds_[i]) << i;
    }
}

TEST_F(SettingsCommandsTest, AlgorithmsCommonStoresBothOptionFlags) {
    // The two check boxes map to useFeatNominal and registerFeatureForTesting. The second showing
    // reflects the first answer and is cancelled, which keeps it.
    ui_.expectChecks("Algorithm Options", {false, false}, std::vector<bool>{true, false})
        .expectChecks("Algorithm Options", {true, false}, std::nullopt);
    doc_->OnAlgorithmsCommon();
    EXPECT_TRUE(doc_->useFeatNominal);
    EXPECT_FALSE(doc_->registerFeatureForTesting);
    doc_->OnAlgorithmsCommon();
    EXPECT_TRUE(doc_->useFeatNominal);
}

} // namespace
