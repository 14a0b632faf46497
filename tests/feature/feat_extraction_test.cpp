/*
 * Tests _runExtraction, which takes a scratch object and runs a body with it wrapped in
 * FeatScratch. A feature-family error must come out as plain EFeatException with the original
 * what-text, and an error of another ERVException family must pass through unchanged. The scratch
 * must be deleted exactly once, whether the body returns, throws, or releases it first.
 * CountedScratch adds each destruction to the fixture's counter, so each test checks that count
 * after the call.
 */
#include "feature/feat_extraction.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

namespace ZELM {
namespace {

// Adds one to the referenced counter when destroyed. The counter is the fixture's member, so it
// outlives every scratch made in a test.
struct CountedScratch {
    explicit CountedScratch(int& deletions) : deletions(deletions) {}
    ~CountedScratch() { ++deletions; }
    int& deletions;
};

class ExtractionFrame : public ::testing::Test {
protected:
    std::unique_ptr<CountedScratch> scratch() { return std::make_unique<CountedScratch>(deletions); }
    int deletions = 0;
};

TEST_F(ExtractionFrame, AFeatureErrorArrivesAsExactlyEFeatExceptionWithItsText) {
    // The expected text comes from a freshly built error of the same kind, so the check does not
    // depend on how the message is laid out.
    const std::string original = EFeatCircleFitInsufficientData("Too few points").what();
    try {
        _runExtraction(scratch(), [](FeatScratch<CountedScratch>&) -> int {
            throw EFeatCircleFitInsufficientData("Too few points");
        });
        FAIL() << "no error raised";
    } catch (const EFeatException& e) {
        EXPECT_EQ(typeid(e), typeid(EFeatException));
        EXPECT_EQ(std::string(e.what()), original);
    }
    // One deletion, even though the body threw.
    EXPECT_EQ(deletions, 1);
}

TEST_F(ExtractionFrame, AnErrorOfAnotherFamilyPassesUnchanged) {
    try {
        _runExtraction(scratch(), [](FeatScratch<CountedScratch>&) -> int { throw EMathZeroVector(); });
        FAIL() << "no error raised";
    } catch (const ERVException& e) {
        EXPECT_EQ(typeid(e), typeid(EMathZeroVector));
        EXPECT_EQ(std::string(e.what()), EMathZeroVector().what());
    }
    EXPECT_EQ(deletions, 1);
}

TEST_F(ExtractionFrame, ScratchReleasedBeforeAFailingResultIsFreedOnce) {
    EXPECT_THROW(_runExtraction(scratch(),
                                [](FeatScratch<CountedScratch>& s) -> int {
                                    // The wrapper gives up the scratch before the throw, and the
                                    // count below still expects exactly one deletion: no leak and
                                    // no double free.
                                    s.release();
                                    // the result record's constructor fails after the release
                                    throw EFeatNegativeRadius(
                                        "Hole radius value must be greater or equal to zero");
                                }),
                 EFeatException);
    EXPECT_EQ(deletions, 1);
}

TEST_F(ExtractionFrame, ASuccessfulBodyReturnsItsResultAndFreesTheScratch) {
    const int result = _runExtraction(scratch(), [this](FeatScratch<CountedScratch>& s) {
        // Inside the body the scratch is still held and not yet deleted; the deletion happens only
        // after the body returns.
        EXPECT_TRUE(s.held());
        EXPECT_EQ(deletions, 0);
        return 42;
    });
    EXPECT_EQ(result, 42);
    EXPECT_EQ(deletions, 1);
}

} // namespace
} // namespace ZELM
