/*
 * Drives the document's feature commands through a scripted UI: extractFeature consumes one queued
 * ScriptedFeature outcome per call, askFeatureNominals walks its nominal dialogs, and askValue
 * reads one number. Each dialog or message is queued on ui_ in the order the command must ask for
 * it, so the tests also pin the order of the prompts. Lengths typed in millimetres come back in
 * micrometres.
 */
#include <sstream>

#include <gtest/gtest.h>

#include "app/render/gl_data_container.h"
#include "errors/rv_exception.h"
#include "core/scan_set.h"
#include "core/tagged_text.h"
#include "tests/app/document_fixture.h"
#include "tests/app/scripted_feature.h"

namespace {

using FeatureCommandsTest = DocumentTest;

// A successful extraction returns the very object the renderer now shows, and the view is
// refreshed at least once.
TEST_F(FeatureCommandsTest, ExtractFeatureDisplaysTheResult) {
    ScriptedFeature record;
    record.outcomes.push_back(resultAt(1.0, 2.0, 3.0));
    const ZELM::_ScanSet<double> set;
    const auto* result = doc_->extractFeature(record, set);
    const auto& shown = doc_->renderer().getFeatures();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(result, shown.front().get());
    EXPECT_EQ(result->getLocation(), ZELM::_GeoPoint<double>(1.0, 2.0, 3.0));
    EXPECT_GE(ui_.viewUpdates(), 1);
}

// Every error of the tree is reported the same way and ends only the extraction, not the command.
struct ErrorCase {
    const char* name;
    ScriptedFeature::Outcome outcome;
    std::string what;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class ExtractFeatureErrors : public DocumentTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ExtractFeatureErrors, AreReportedInABoxAndInTheLog) {
    const ErrorCase& c = GetParam();
    // The box and the log carry the same text: the fixed prefix, the exception's what() and a
    // CRLF.
    const std::string text = "Algorithm Error: " + c.what + "\r\n";
    ui_.expectMessage(text, "Extracting Feature", MessageButtons::Ok, MessageAnswer::Ok);
    ScriptedFeature record;
    record.outcomes.push_back(c.outcome);
    // A successful outcome is queued behind the failing one for the follow-up call at the end.
    record.outcomes.push_back(resultAt(1.0, 2.0, 3.0));
    const ZELM::_ScanSet<double> set;
    EXPECT_EQ(doc_->extractFeature(record, set), nullptr);
    EXPECT_TRUE(doc_->renderer().getFeatures().empty());
    EXPECT_EQ(lastLogEntry(), asLogged(text));
    EXPECT_NE(doc_->extractFeature(record, set), nullptr); // the next set still gets its extraction
}

// One case per error family: feature, math and scan. Each expected text comes from the same
// exception's what(), so the test does not depend on the wording.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractFeatureErrors,
    ::testing::Values(
        ErrorCase{"FeatureError", raising(ZELM::EFeatException(ZELM::EFeatFeatureNotFound("No sphere"))),
                  ZELM::EFeatException(ZELM::EFeatFeatureNotFound("No sphere")).what()},
        ErrorCase{"MathError", raising(ZELM::EMathDivisionByZero()), ZELM::EMathDivisionByZero().what()},
        ErrorCase{"ScanError", raising(ZELM::EScanSurfaceRangeException("frame 3")),
                  ZELM::EScanSurfaceRangeException("frame 3").what()}),
    [](const auto& info) { return std::string(info.param.name); });

// With registerFeatureForTesting set, each extraction asks for a list file, then for scan data
// files, and appends an entry to the list.
TEST_F(FeatureCommandsTest, RegisteredTestIsAppendedToTheChosenList) {
    const auto list = folder_ / "tests.tst";
    const std::filesystem::path scanFile = "/data/first.bin";
    doc_->registerFeatureForTesting = true;
    // Each of the two extractions asks the same two dialogs, so the pair is scripted once per run,
    // both times naming the same list file.
    for (int run = 0; run < 2; ++run) {
        ui_.expectSaveFile("Select the list file for registering feature test entry", list)
            .expectOpenFiles("Select Scan Data File(s)...", {scanFile, "/data/second.bin"});
    }
    ScriptedFeature record;
    record.outcomes.push_back(resultAt(1.0, 2.0, 3.0));
    record.outcomes.push_back(resultAt(4.0, 5.0, 6.0));
    const ZELM::_ScanSet<double> set;
    const auto* first = doc_->extractFeature(record, set);
    const auto* second = doc_->extractFeature(record, set);

    std::ostringstream expected;
    // Each entry is the first chosen scan file as a ScanDataFile element, then the record, then
    // the result. The second chosen file never appears, and both entries end up in one file.
    for (const auto* result : {first, second}) {
        ZELM::writeElement(expected, "ScanDataFile", "value", scanFile.string());
        record.write(expected);
        result->write(expected);
    }
    EXPECT_EQ(readBytes(list), expected.str());
    EXPECT_EQ(logEntries().size(), 1u); // the log is not the list
}

// An empty scan file selection means the list file is never created, yet the extraction still
// returns its result.
TEST_F(FeatureCommandsTest, RegisteringCancelledWritesNothing) {
    doc_->registerFeatureForTesting = true;
    ui_.expectSaveFile("Select the list file for registering feature test entry", folder_ / "tests.tst")
        .expectOpenFiles("Select Scan Data File(s)...", {});
    ScriptedFeature record;
    record.outcomes.push_back(resultAt(1.0, 2.0, 3.0));
    EXPECT_NE(doc_->extractFeature(record, ZELM::_ScanSet<double>()), nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "tests.tst"));
}

TEST_F(FeatureCommandsTest, NominalsStartFromTheValuesEnteredLast) {
    // Each dialog opens with the current nominal: location in millimetres to three decimals,
    // vectors to six. The fifth, cancelled prompt belongs to the second call and shows the
    // location just entered, converted back to millimetres.
    ui_.expectEdit("Feature Location", {"X", "0.000", "Y", "0.000", "Z", "0.000"},
                   std::vector<std::string>{"1.5", "-2", "1000"})
        .expectEdit("Feature Orientation", {"I", "0.000000", "J", "0.000000", "K", "1.000000"},
                    std::vector<std::string>{"0", "1", "1"})
        .expectEdit("Feature Direction", {"Dx", "1.000000", "Dy", "0.000000", "Dz", "0.000000"},
                    std::vector<std::string>{"0", "1", "0"})
        .expectEdit("Data Selection", {"SearchRadius", "0.000", "RefSurfaceDevLimit", "0.000"},
                    std::vector<std::string>{"25", "0.5"})
        .expectEdit("Feature Location", {"X", "1.500", "Y", "-2.000", "Z", "1000.000"}, std::nullopt);
    ZELM::_FeatSphere<double> record;
    ZELM::MathVector direction(0.0, 0.0, 0.0);
    // Typed values are scaled to micrometres (1.5 gives 1500.0, 1000 gives 1000000.0). The
    // orientation (0, 1, 1) is normalised, so y is 1/√2, and the direction is kept as typed.
    ASSERT_TRUE(doc_->askFeatureNominals(record, &direction));
    EXPECT_EQ(record.getLocation(), ZELM::_GeoPoint<double>(1500.0, -2000.0, 1000000.0));
    EXPECT_NEAR(record.getOrientation().y, 0.7071067811865476, 1e-15);
    EXPECT_EQ(direction, ZELM::MathVector(0.0, 1.0, 0.0));
    EXPECT_EQ(record.getSearchRadius(), 25000.0);
    EXPECT_EQ(record.getRefSurfaceDeviationLimit(), 500.0);
    // The document keeps the entered values as its nominal feature, which seeds the dialogs of the
    // next call.
    EXPECT_EQ(doc_->nominalFeature().getSearchRadius(), 25000.0);
    EXPECT_EQ(doc_->nominalFeature().getDirection(), ZELM::MathVector(0.0, 1.0, 0.0));

    ZELM::_FeatSphere<double> next;
    EXPECT_FALSE(doc_->askFeatureNominals(next, nullptr));
}

// The location is committed as soon as its dialog is accepted. Cancelling a later prompt does not
// undo it, in the record or in the document's nominal.
TEST_F(FeatureCommandsTest, CancelledOrientationKeepsTheEnteredLocation) {
    ui_.expectEdit("Feature Location", {"X", "0.000", "Y", "0.000", "Z", "0.000"},
                   std::vector<std::string>{"1", "2", "3"})
        .expectEdit("Feature Orientation", {"I", "0.000000", "J", "0.000000", "K", "1.000000"}, std::nullopt);
    ZELM::_FeatSphere<double> record;
    EXPECT_FALSE(doc_->askFeatureNominals(record, nullptr));
    EXPECT_EQ(record.getLocation(), ZELM::_GeoPoint<double>(1000.0, 2000.0, 3000.0));
    EXPECT_EQ(doc_->nominalFeature().getLocation(), ZELM::_GeoPoint<double>(1000.0, 2000.0, 3000.0));
}

// A zero orientation makes EFeatDegenerateOrientationVector reach the caller, and the document's
// nominal orientation stays at its (0, 0, 1) start.
TEST_F(FeatureCommandsTest, DegenerateOrientationReachesTheCaller) {
    ui_.expectEdit("Feature Location", {"X", "0.000", "Y", "0.000", "Z", "0.000"},
                   std::vector<std::string>{"0", "0", "0"})
        .expectEdit("Feature Orientation", {"I", "0.000000", "J", "0.000000", "K", "1.000000"},
                    std::vector<std::string>{"0", "0", "0"});
    ZELM::_FeatSphere<double> record;
    EXPECT_THROW(doc_->askFeatureNominals(record, nullptr), ZELM::EFeatDegenerateOrientationVector);
    EXPECT_EQ(doc_->nominalFeature().getOrientation(), ZELM::MathVector(0.0, 0.0, 1.0));
}

// An accepted 2.5 returns 2500.0. Cancel returns the initial 0.0, and so does a negative entry,
// after a limits message.
TEST_F(FeatureCommandsTest, AskValueReturnsMicrometresOrTheInitialValue) {
    ui_.expectEdit("User Input", {"Radius", "0.000"}, std::vector<std::string>{"2.5"})
        .expectEdit("User Input", {"Radius", "0.000"}, std::nullopt)
        .expectEdit("User Input", {"Radius", "0.000"}, std::vector<std::string>{"-1"})
        .expectMessage("\"Radius\" exceeds limits!", "Orbisk", MessageButtons::Ok, MessageAnswer::Ok);
    EXPECT_EQ(doc_->askValue("Radius", 0.0), 2500.0);
    EXPECT_EQ(doc_->askValue("Radius", 0.0), 0.0);
    EXPECT_EQ(doc_->askValue("Radius", 0.0), 0.0);
}

} // namespace
