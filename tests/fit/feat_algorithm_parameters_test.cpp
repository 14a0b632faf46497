/*
 * Tests the process-wide algorithm-parameter record. First, a freshly obtained instance must hold
 * the listed defaults, and instance() must return the same object each time. Then a table of
 * setter cases runs as a parameterised suite. Each case pairs a setter with its getter through the
 * CASE macro and either expects the value to be stored, or expects an exact exception class and
 * text with the old value still in place. Every case works on the one shared instance, so accepted
 * values stay for later tests. The defaults check holds only if it runs before any accepted case.
 */
#include "fit/feat_algorithm_parameters.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "tests/fit/expect_throw.h"

using namespace ZELM;
using ZELM::testing::expectThrowsExactly;

namespace {

// NaN compares false with everything, so the NaN cases check that each setter's test rejects it
// rather than letting it slip past a comparison.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// The largest angle the setter accepts; AngleAboveHalfPi uses the next representable double above
// it, so the upper bound is checked to the last bit.
const double kHalfPi = 1.5707963267948966;

TEST(FeatAlgorithmParameters, FreshRecordHoldsTheDefaults) {
    const FeatAlgorithmParameters& p = *FeatAlgorithmParameters::instance();
    EXPECT_EQ(p.getMaxCornerFitIterations(), 10);
    EXPECT_EQ(p.getCornerCenterConvergeTol(), 150.0);
    EXPECT_EQ(p.getCornerRefPatchRadius(), 5000.0);
    EXPECT_EQ(p.getCornerRefPatchBackupDistance(), 5000.0);
    EXPECT_EQ(p.getMaxCylinderFitIterations(), 10);
    EXPECT_EQ(p.getCylinderCenterConvergeTol(), 150.0);
    EXPECT_EQ(p.getMaxEdgeFitIterations(), 10);
    EXPECT_EQ(p.getEdgeCenterConvergeTol(), 150.0);
    EXPECT_EQ(p.getEdgeRefPatchRadius(), 5000.0);
    EXPECT_EQ(p.getEdgeRefPatchBackupDistance(), 5000.0);
    EXPECT_EQ(p.getMaxGapFlushFitIterations(), 10);
    EXPECT_EQ(p.getGapFlushCenterConvergeTol(), 150.0);
    EXPECT_EQ(p.getGapFlushRefPatchRadius(), 3500.0);
    EXPECT_EQ(p.getGapFlushRefPatchBackupDistance(), 5000.0);
    EXPECT_EQ(p.getGapFlushMinVertexAngle(), 1.0471975511965976);
    EXPECT_EQ(p.getGapFlushMaxVertexProbingDistance(), 2000.0);
    EXPECT_EQ(p.getMaxHoleFitIterations(), 10);
    EXPECT_EQ(p.getHoleCenterConvergeTol(), 5.0);
    EXPECT_EQ(p.getHoleRingBandInnerRadiusRatio(), 1.2);
    EXPECT_EQ(p.getHoleRingBandSize(), 5000.0);
    EXPECT_EQ(p.getMaxRoundSlotFitIterations(), 10);
    EXPECT_EQ(p.getRoundSlotCenterConvergeTol(), 10.0);
    EXPECT_EQ(p.getMaxSquareSlotFitIterations(), 10);
    EXPECT_EQ(p.getSquareSlotCenterConvergeTol(), 10.0);
    EXPECT_EQ(p.getMaxSphereFitIterations(), 10);
    EXPECT_EQ(p.getSphereCenterConvergeTol(), 5.0);
    // Same pointer on a second call: there is one record per process, which is why the setter
    // suite's changes persist.
    EXPECT_EQ(&p, FeatAlgorithmParameters::instance());
    EXPECT_STREQ(kFeatAlgorithmParametersName, "FeatAlgorithmParameters");
    EXPECT_STREQ(kSphereCenterConvergeTolName, "SphereCenterConvergeTol");
}

// One setter, one value, and whether it must be accepted; a rejected value must leave the old one.
struct SetterCase {
    const char* name;
    // Applies the case's value through the setter named in the CASE macro.
    std::function<void(FeatAlgorithmParameters&)> set;
    // Widens the getter's result to double, so the integer iteration setters share one table with
    // the floating-point ones.
    std::function<double(const FeatAlgorithmParameters&)> get;
    // Compared for exact equality with what the getter returns after an accepted set.
    double value;
    std::function<void(const std::function<void()>&)> expectRejected; // empty: accepted
};

// Lets gtest print a failing parameter by its name; the struct's std::function members cannot be
// printed otherwise.
void PrintTo(const SetterCase& c, std::ostream* os) {
    *os << c.name;
}

// Captures only the text pointer; the message arrays below have static storage, so the pointer is
// still valid when the test runs later.
template <class E> std::function<void(const std::function<void()>&)> rejects(const char* text) {
    return [text](const std::function<void()>& action) { expectThrowsExactly<E>(action, text); };
}

// Each text must match the thrown error's description exactly, because expectThrowsExactly
// compares the full what-text with one built from this string.
const char kEdgeRadius[] = "Edge-fit reference patch radius value must be greater than zero";
const char kEdgeBackup[] = "Edge-fit reference patch backup distance value must be greater than zero";
const char kGapRadius[] = "GapFlush-fit reference patch radius value must be greater than zero";
const char kGapBackup[] = "GapFlush-fit reference patch backup distance value must be greater than zero";
const char kAngle[] = "GapFlush min vertex angle must be between 0 and PI/2";
const char kIterations[] = "Hole-fit iteration value must be greater than zero";
const char kTolerance[] = "Hole-fit convergence tolerance value must be greater than zero";
const char kRatio[] = "Hole-fit ring-band inner radius ratio value must be >= 1.0";
const char kBand[] = "Hole-fit ring-band size value must be greater than zero";

// Token-pastes the parameter name into both set##name and get##name, and uses value twice: inside
// the setter lambda and as the expected stored value. Integer cases such as -3 are widened when
// stored in the double field.
#define CASE(label, name, value, rejection)                                                                  \
    SetterCase {                                                                                             \
        label, [](FeatAlgorithmParameters& p) { p.set##name(value); },                                       \
            [](const FeatAlgorithmParameters& p) { return static_cast<double>(p.get##name()); }, value,      \
            rejection                                                                                        \
    }

// Each case's label becomes its test name at 358, so labels must be unique and made only of
// letters, digits and underscores.
std::vector<SetterCase> setterCases() {
    return {
        CASE("EdgeRadiusZero", EdgeRefPatchRadius, 0.0, rejects<EFeatNonPositiveRefPatchRadius>(kEdgeRadius)),
        CASE("EdgeRadiusNaN", EdgeRefPatchRadius, kNaN, rejects<EFeatNonPositiveRefPatchRadius>(kEdgeRadius)),
        CASE("EdgeRadiusSet", EdgeRefPatchRadius, 1.0, nullptr),
        CASE("EdgeBackupNegative", EdgeRefPatchBackupDistance, -5.0,
             rejects<EFeatNonPositiveRefPatchBackupDistance>(kEdgeBackup)),
        CASE("EdgeBackupSet", EdgeRefPatchBackupDistance, 7.0, nullptr),
        CASE("GapRadiusZero", GapFlushRefPatchRadius, 0.0,
             rejects<EFeatNonPositiveRefPatchRadius>(kGapRadius)),
        CASE("GapRadiusSet", GapFlushRefPatchRadius, 2.5, nullptr),
        CASE("GapBackupNaN", GapFlushRefPatchBackupDistance, kNaN,
             rejects<EFeatNonPositiveRefPatchBackupDistance>(kGapBackup)),
        CASE("GapBackupSet", GapFlushRefPatchBackupDistance, 9.0, nullptr),
        CASE("AngleZero", GapFlushMinVertexAngle, 0.0, nullptr),
        CASE("AngleHalfPi", GapFlushMinVertexAngle, kHalfPi, nullptr),
        CASE("AngleAboveHalfPi", GapFlushMinVertexAngle, 1.5707963267948968,
             rejects<EFeatMinVertexAngleOutOfRange>(kAngle)),
        CASE("AngleNegative", GapFlushMinVertexAngle, -1e-300,
             rejects<EFeatMinVertexAngleOutOfRange>(kAngle)),
        CASE("AngleNaN", GapFlushMinVertexAngle, kNaN, rejects<EFeatMinVertexAngleOutOfRange>(kAngle)),
        CASE("IterationsZero", MaxHoleFitIterations, 0, rejects<EFeatNonPositiveIterations>(kIterations)),
        CASE("IterationsNegative", MaxHoleFitIterations, -3,
             rejects<EFeatNonPositiveIterations>(kIterations)),
        CASE("IterationsSet", MaxHoleFitIterations, 1, nullptr),
        CASE("ToleranceZero", HoleCenterConvergeTol, 0.0, rejects<EFeatNonPositiveConvergeTol>(kTolerance)),
        CASE("ToleranceNaN", HoleCenterConvergeTol, kNaN, rejects<EFeatNonPositiveConvergeTol>(kTolerance)),
        CASE("ToleranceSet", HoleCenterConvergeTol, 0.5, nullptr),
        CASE("RatioOne", HoleRingBandInnerRadiusRatio, 1.0, nullptr),
        CASE("RatioBelowOne", HoleRingBandInnerRadiusRatio, 0.999,
             rejects<EFeatInvalidRingBandInnerRadiusRatio>(kRatio)),
        CASE("RatioNaN", HoleRingBandInnerRadiusRatio, kNaN,
             rejects<EFeatInvalidRingBandInnerRadiusRatio>(kRatio)),
        CASE("BandZero", HoleRingBandSize, 0.0, rejects<EFeatNonPositiveBandSize>(kBand)),
        CASE("BandNaN", HoleRingBandSize, kNaN, rejects<EFeatNonPositiveBandSize>(kBand)),
        CASE("BandSet", HoleRingBandSize, 100.0, nullptr),
    };
}
#undef CASE

class AlgorithmParameterSetter : public ::testing::TestWithParam<SetterCase> {};

TEST_P(AlgorithmParameterSetter, StoresOnlyWhatPassesItsCheck) {
    FeatAlgorithmParameters& p = *FeatAlgorithmParameters::instance();
    const SetterCase& c = GetParam();
    // Read before the set, so that a rejected call can be shown to leave the stored value
    // unchanged.
    const double old = c.get(p);
    if (c.expectRejected) {
        // The action is wrapped so the rejection helper can run it inside its own try block.
        c.expectRejected([&] { c.set(p); });
        EXPECT_EQ(c.get(p), old);
    } else {
        c.set(p);
        // For an accepted value, the getter must return exactly the value passed in.
        EXPECT_EQ(c.get(p), c.value);
    }
}

// The name generator turns each case's label into its test name, e.g.
// AlgorithmParameterSetter/Table.AngleNaN.
INSTANTIATE_TEST_SUITE_P(Table, AlgorithmParameterSetter, ::testing::ValuesIn(setterCases()),
                         [](const ::testing::TestParamInfo<SetterCase>& info) { return info.param.name; });

} // namespace
