/*
 * Tests fit thresholds. There are four process-wide system objects with their defaults, and local
 * objects that copy the system value when built. setValue rejects anything not greater than zero,
 * and the *OrSystem helpers replace an unusable fit argument with the current system value. Tests
 * that change a system value hold a RestoreSystemValue, whose destructor writes the saved value
 * back on every exit, including after a failed assertion. The last test drives
 * _createProcessObject with a type whose first construction throws.
 */
#include "fit/feat_threshold.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/fit/expect_throw.h"

using namespace ZELM;
using ZELM::testing::expectThrowsExactly;

namespace {

const char kThresholdText[] = "Threshold value must be greater than zero";
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Puts the process-wide value back, so that tests run in one process do not see each other.
template <class System> class RestoreSystemValue {
public:
    RestoreSystemValue() : saved_(System::instance()->getValue()) {}
    // The saved value was already held by the system object, so writing it back passes setValue's
    // check.
    ~RestoreSystemValue() { System::instance()->setValue(saved_); }

private:
    double saved_;
};

// These defaults hold only while no other test leaves a system value changed, which the restore
// guard prevents.
TEST(FeatThreshold, SystemObjectsStartWithTheirDefaultsAndStayTheSame) {
    EXPECT_EQ(FeatSystemLineFitThreshold::instance()->getValue(), 100.0);
    EXPECT_EQ(FeatSystemPlaneFitThreshold::instance()->getValue(), 500.0);
    EXPECT_EQ(FeatSystemHoleFitThreshold::instance()->getValue(), 500.0);
    EXPECT_EQ(FeatSystemSphereFitThreshold::instance()->getValue(), 500.0);
    EXPECT_EQ(FeatSystemPlaneFitThreshold::instance(), FeatSystemPlaneFitThreshold::instance());
}

TEST(FeatThreshold, LocalCopyIsTakenWhenBuilt) {
    RestoreSystemValue<FeatSystemPlaneFitThreshold> restore;
    // Built while the system value is still 500, so it keeps 500 after the change below: locals
    // copy the value once, at construction.
    FeatLocalPlaneFitThreshold before;
    FeatSystemPlaneFitThreshold::instance()->setValue(250.0);
    FeatLocalPlaneFitThreshold after;
    EXPECT_EQ(after.getValue(), 250.0);
    EXPECT_EQ(before.getValue(), 500.0);
    EXPECT_EQ(FeatLocalLineFitThreshold().getValue(), FeatSystemLineFitThreshold::instance()->getValue());
    EXPECT_EQ(FeatLocalHoleFitThreshold().getValue(), FeatSystemHoleFitThreshold::instance()->getValue());
    EXPECT_EQ(FeatLocalSphereFitThreshold().getValue(), FeatSystemSphereFitThreshold::instance()->getValue());
}

class RejectedThreshold : public ::testing::TestWithParam<double> {};

TEST_P(RejectedThreshold, SetValueThrowsAndKeepsTheOldValue) {
    RestoreSystemValue<FeatSystemSphereFitThreshold> restore;
    FeatThresholdInterface* thresholds[] = {FeatSystemLineFitThreshold::instance(),
                                            FeatSystemSphereFitThreshold::instance()};
    // The same rejection must hold for two different kinds of system object.
    for (FeatThresholdInterface* threshold : thresholds) {
        const double old = threshold->getValue();
        expectThrowsExactly<EFeatNonPositiveThreshold>([&] { threshold->setValue(GetParam()); },
                                                       kThresholdText);
        EXPECT_EQ(threshold->getValue(), old);
    }
    // A bare threshold starts at 0.0 and keeps it after a rejected set.
    FeatPlaneFitThreshold plain;
    expectThrowsExactly<EFeatNonPositiveThreshold>([&] { plain.setValue(GetParam()); }, kThresholdText);
    EXPECT_EQ(plain.getValue(), 0.0);
}

// -0.0 compares equal to 0.0 and NaN is greater than nothing, so both must be rejected, as must
// the negatives.
INSTANTIATE_TEST_SUITE_P(NotGreaterThanZero, RejectedThreshold,
                         ::testing::Values(0.0, -0.0, -1.0, kNaN, -std::numeric_limits<double>::infinity()));

TEST(FeatThreshold, TinyPositiveValueIsAccepted) {
    FeatHoleFitThreshold threshold;
    // The smallest positive double is accepted: the check is only that the value is greater than
    // zero.
    threshold.setValue(std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(threshold.getValue(), std::numeric_limits<double>::denorm_min());
}

TEST(FeatThreshold, FitArgumentFallsBackToTheSystemValueOfItsKind) {
    RestoreSystemValue<FeatSystemHoleFitThreshold> restore;
    FeatSystemHoleFitThreshold::instance()->setValue(42.0);
    // Zero, NaN and negative arguments all fall back to the system value, 42 here; any positive
    // argument, even 1e100, is used as given.
    EXPECT_EQ(_holeFitThresholdOrSystem(0.0), 42.0);
    EXPECT_EQ(_holeFitThresholdOrSystem(kNaN), 42.0);
    EXPECT_EQ(_holeFitThresholdOrSystem(-3.0), 42.0);
    EXPECT_EQ(_holeFitThresholdOrSystem(1e100), 1e100);
    // Each helper reads the system object of its own kind, so these still return their defaults
    // while the hole value is 42.
    EXPECT_EQ(_lineFitThresholdOrSystem(0.0), 100.0);
    EXPECT_EQ(_planeFitThresholdOrSystem(-1.0), 500.0);
    EXPECT_EQ(_sphereFitThresholdOrSystem(kNaN), 500.0);
}

} // namespace

namespace {

// Fails its first construction for lack of memory, then succeeds.
struct FailsOnce {
    // Counts every construction attempt; only the first, when the count is 0, throws.
    static inline int attempts = 0;
    FailsOnce() {
        if (attempts++ == 0)
            throw std::bad_alloc();
    }
};

TEST(ProcessObject, AllocationFailureSaysBadAllocationAndTheNextCallTriesAgain) {
    FailsOnce* slot = nullptr;
    try {
        _createProcessObject(slot);
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::bad_alloc& error) {
        EXPECT_STREQ(error.what(), "bad allocation");
    }
    // After the failed construction the slot is still null, so the next call builds again rather
    // than returning a half-made object.
    EXPECT_EQ(slot, nullptr);
    FailsOnce* created = _createProcessObject(slot);
    EXPECT_NE(created, nullptr);
    // Once the slot is filled, a further call returns the stored object.
    EXPECT_EQ(_createProcessObject(slot), created);
    // The test deletes the object itself, since the slot is only a local pointer.
    delete created;
}

} // namespace
