/*
 * Runs the document's Verify commands with too little data to find anything. Without scan sets
 * most commands return quietly. The ball bar command instead asks for data, rejects a cancelled or
 * out-of-range nominal, and accepts exactly 100000, reporting the nominal alone. A failing merged
 * fit reports one algorithm error and leaves its fit threshold as it was. Merging takes one copied
 * surface per set and skips sets that have none. The fixture's log already holds one entry before
 * a command runs.
 */
#include <gtest/gtest.h>

#include "app/render/gl_data_container.h"
#include "core/scan_set.h"
#include "fit/feat_threshold.h"
#include "tests/app/document_fixture.h"
#include "tests/app/scripted_feature.h"

namespace {

using VerificationCommandsTest = DocumentTest;
using Command = void (CRVDataViewDoc::*)();

// A scan set that no extractor finds anything in: one complete surface without frames.
ZELM::_ScanSet<double>* emptyScanSet() {
    auto* set = new ZELM::_ScanSet<double>();
    auto* surface = new ZELM::_ScanSurface<double>();
    // The complete flag marks the surface as finished, but with no frames no extractor finds
    // anything in it.
    surface->complete = 1;
    set->surfaces.push_back(surface);
    return set;
}

struct CommandCase {
    const char* name;
    Command command;
};

// Each of these commands is expected to do nothing when the document holds no scan sets.
const CommandCase kSilentWithoutData[] = {
    {"SingleSphereTarget", &CRVDataViewDoc::OnSingleSphereTarget},
    {"SphereDistance", &CRVDataViewDoc::OnSphereDistance},
    {"SingleHoleTarget", &CRVDataViewDoc::OnSingleHoleTarget},
    {"HoleDistance", &CRVDataViewDoc::OnHoleDistance},
    {"SingleVertexCornerTarget", &CRVDataViewDoc::OnSingleVertexCornerTarget},
    {"VertexCornerDistance", &CRVDataViewDoc::OnVertexCornerDistance},
};

void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class WithoutScanData : public DocumentTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(WithoutScanData, DoesNothingAndLeavesTheDisplay) {
    // A feature already on display shows whether the command clears or adds features.
    doc_->renderer().addFeature(sphereAt(1.0, 2.0, 3.0));
    (doc_.get()->*GetParam().command)();
    EXPECT_EQ(doc_->renderer().getFeatures().size(), 1u);
    // That single entry is the fixture's own, so the command logged nothing.
    EXPECT_EQ(logEntries().size(), 1u);
    EXPECT_TRUE(ui_.transcript().empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, WithoutScanData, ::testing::ValuesIn(kSilentWithoutData),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VerificationCommandsTest, BallBarWithoutScanDataAsksForData) {
    ui_.expectMessage("Please open scandata file(s) first!", "Orbisk", MessageButtons::Ok, MessageAnswer::Ok);
    // Unlike the other commands, the ball bar asks the user to open data first; it still logs
    // nothing of its own.
    doc_->OnBallBarLength();
    EXPECT_EQ(logEntries().size(), 1u);
}

TEST_F(VerificationCommandsTest, BallBarCancelledOrOutOfLimitsChangesNothing) {
    doc_->scanSets().push_back(emptyScanSet());
    doc_->renderer().addFeature(sphereAt(1.0, 2.0, 3.0));
    // The first dialog is cancelled (nullopt answer). The second returns 100000.001, just above
    // the limit, which brings up the exceeds-limits message. Neither run may touch the displayed
    // sphere.
    ui_.expectEdit("Ball Bar Properties", {"Nominal Bar Length", "0.000"}, std::nullopt)
        .expectEdit("Ball Bar Properties", {"Nominal Bar Length", "0.000"},
                    std::vector<std::string>{"100000.001"})
        .expectMessage("\"Nominal Bar Length\" exceeds limits!", "Orbisk", MessageButtons::Ok,
                       MessageAnswer::Ok);
    doc_->OnBallBarLength();
    doc_->OnBallBarLength();
    EXPECT_EQ(doc_->renderer().getFeatures().size(), 1u);
    EXPECT_EQ(doc_->renderer().getFeatures().front()->getLocation(), ZELM::_GeoPoint<double>(1.0, 2.0, 3.0));
}

// A nominal of exactly 100000 is accepted; with no result the report holds the nominal alone.
TEST_F(VerificationCommandsTest, BallBarAtTheUpperLimitWithoutResults) {
    doc_->scanSets().push_back(emptyScanSet());
    // The report uses CRLF line ends and prints the nominal with three decimals in millimetres.
    const std::string report = "Bar Length:\r\n   Nominal   = 100000.000 mm\r\n\r\n";
    ui_.expectEdit("Ball Bar Properties", {"Nominal Bar Length", "0.000"}, std::vector<std::string>{"100000"})
        .expectAnyMessage("Extracting Feature", MessageButtons::Ok, MessageAnswer::Ok)
        .expectResult(report);
    doc_->OnBallBarLength();
    EXPECT_EQ(lastLogEntry(), report);
}

// The merged fit fails: its error is reported once, the threshold is back at the value it had, and
// nothing else is shown.
struct SingleTargetCase {
    const char* name;
    Command command;
    // A function that returns the threshold singleton, so each instance is looked up only when its
    // test runs.
    ZELM::FeatThresholdInterface& (*threshold)();
};

void PrintTo(const SingleTargetCase& c, std::ostream* os) {
    *os << c.name;
}

class FailedMergedFit : public DocumentTest, public ::testing::WithParamInterface<SingleTargetCase> {};

TEST_P(FailedMergedFit, ReportsTheErrorAndRestoresTheThreshold) {
    ZELM::FeatThresholdInterface& threshold = GetParam().threshold();
    const double before = threshold.getValue();
    // An unusual value set beforehand shows that the command restores exactly what it found, not a
    // default.
    threshold.setValue(123.25);
    doc_->scanSets().push_back(emptyScanSet());
    // Two empty sets give the command something to merge but no points to fit.
    doc_->scanSets().push_back(emptyScanSet());
    ui_.expectAnyMessage("Extracting Feature", MessageButtons::Ok, MessageAnswer::Ok);
    (doc_.get()->*GetParam().command)();
    EXPECT_EQ(threshold.getValue(), 123.25);
    ASSERT_EQ(ui_.messages().size(), 1u);
    EXPECT_EQ(ui_.messages()[0].rfind("Algorithm Error: ", 0), 0u) << ui_.messages()[0];
    // The shown message and the last log entry carry the same text, the latter in its asLogged
    // form.
    EXPECT_EQ(lastLogEntry(), asLogged(ui_.messages()[0]));
    EXPECT_TRUE(doc_->renderer().getFeatures().empty());
    // The singleton outlives the test, so the value found at the start is put back by hand.
    threshold.setValue(before);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, FailedMergedFit,
    ::testing::Values(SingleTargetCase{"Sphere", &CRVDataViewDoc::OnSingleSphereTarget,
                                       []() -> ZELM::FeatThresholdInterface& {
                                           return *ZELM::FeatSystemSphereFitThreshold::instance();
                                       }},
                      SingleTargetCase{"Hole", &CRVDataViewDoc::OnSingleHoleTarget,
                                       []() -> ZELM::FeatThresholdInterface& {
                                           return *ZELM::FeatSystemHoleFitThreshold::instance();
                                       }},
                      SingleTargetCase{"VertexCorner", &CRVDataViewDoc::OnSingleVertexCornerTarget,
                                       []() -> ZELM::FeatThresholdInterface& {
                                           // The vertex corner command is paired with the plane
                                           // fit threshold.
                                           return *ZELM::FeatSystemPlaneFitThreshold::instance();
                                       }}),
    [](const auto& info) { return std::string(info.param.name); });

// Every per-set extraction fails: one error per set, then a centre list and distance statistics that
// count nothing.
TEST_F(VerificationCommandsTest, DistancesWithoutAnyResult) {
    doc_->scanSets().push_back(emptyScanSet());
    doc_->scanSets().push_back(emptyScanSet());
    // One error per set comes first. With no centres the list is only its header, and every
    // distance figure prints as 0.000.
    ui_.expectAnyMessage("Extracting Feature", MessageButtons::Ok, MessageAnswer::Ok)
        .expectAnyMessage("Extracting Feature", MessageButtons::Ok, MessageAnswer::Ok)
        .expectResult("Feature Center Positions (mm):\r\n\r\n        X        Y        Z\r\n")
        .expectResult(
            "\r\nDistance statistics:\r\n\r\n  No. of distances = 0\r\n\r\n  Average =  0.000 mm\r\n"
            "  1-sigma =  0.000 mm\r\n  3-sigma =  0.000 mm\r\n  Maximum =  0.000 mm\r\n");
    doc_->OnHoleDistance();
    // Five entries: the fixture's start entry, the two errors and the two results.
    EXPECT_EQ(logEntries().size(), 5u);
}

TEST_F(VerificationCommandsTest, MergeTakesTheFirstSurfaceOfEverySet) {
    auto* twoSurfaces = emptyScanSet();
    auto* second = new ZELM::_ScanSurface<double>();
    second->complete = 1;
    twoSurfaces->surfaces.push_back(second);
    doc_->scanSets().push_back(twoSurfaces);
    // A set without surfaces is skipped, so these three sets merge into two surfaces.
    doc_->scanSets().push_back(new ZELM::_ScanSet<double>()); // no surface: contributes nothing
    doc_->scanSets().push_back(emptyScanSet());
    const auto merged = doc_->mergeScanSets();
    ASSERT_EQ(merged->surfaces.size(), 2u);
    // A different pointer shows that the merged surface is a copy, not the first set's own
    // surface.
    EXPECT_NE(merged->surfaces[0], twoSurfaces->surfaces[0]);
    EXPECT_EQ(merged->surfaces[0]->complete, 1);
}

} // namespace
