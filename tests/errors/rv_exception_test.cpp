/*
 * Checks the what() text that each exception class builds, one level at a time from the root down,
 * against a table of expected chains. throwers maps each class name to a lambda that throws it.
 * The map is built from ZELM_EXCEPTION_TABLE plus ERVException itself, and the size check ties it
 * to the table. expand turns a short chain such as "ERVException EScanException+D" into the exact
 * text. whatOf throws and captures what(). Further tests pin worked examples in full, a copy taken
 * through a base, and catching through each base.
 */
#include "errors/rv_exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

using namespace ZELM;

namespace {

// Every class, thrown with a description, as the chain of levels it must show: "+D" marks a level
// that shows the thrown description, "+N" one that shows NO_WHAT.
struct ExpectedText {
    // Key looked up in the thrower map, and the name traced on failure.
    const char* name;
    // Space-separated levels from the root to the class itself. A bare name shows only its class
    // line, and a +D or +N suffix adds one more line after it.
    const char* levels;
};

// One entry per class. Its count must equal the thrower map's size and each name must be a key
// there, so a class present in only one of the two lists fails the first test. The rows show which
// levels take a description: EScanSurfaceComplete repeats it at two levels, while the ETrans* and
// EMathException levels show none.
const ExpectedText kExpected[] = {
    {"ERVException", "ERVException"},
    {"EMathException", "ERVException EMathException"},
    {"EMathZeroVector", "ERVException EMathException EMathZeroVector+D"},
    {"EMathDivisionByZero", "ERVException EMathException EMathDivisionByZero+D"},
    {"EMathSingularMatrix", "ERVException EMathException EMathSingularMatrix+D"},
    {"EMathInvalidRow", "ERVException EMathException EMathInvalidRow+D"},
    {"EMathInvalidColumn", "ERVException EMathException EMathInvalidColumn+D"},
    {"EMathNonPositiveSampleSize", "ERVException EMathException EMathNonPositiveSampleSize+D"},
    {"EMathNegativeAverageError", "ERVException EMathException EMathNegativeAverageError+D"},
    {"EMathNegativeOneSigmaError", "ERVException EMathException EMathNegativeOneSigmaError+D"},
    {"EMathNegativeMaxError", "ERVException EMathException EMathNegativeMaxError+D"},
    {"EGeoException", "ERVException EGeoException"},
    {"EGeoInvalidParameter", "ERVException EGeoException EGeoInvalidParameter"},
    {"EGeoAxisIndexOutOfRange", "ERVException EGeoException EGeoInvalidParameter EGeoAxisIndexOutOfRange+D"},
    {"EGeoDegenerateVector", "ERVException EGeoException EGeoInvalidParameter EGeoDegenerateVector+D"},
    {"EGeoDegenerateXZPlaneVector", "ERVException EGeoException EGeoInvalidParameter EGeoDegenerateXZPlaneVector+D"},
    {"EGeoDegenerateZAxisVector", "ERVException EGeoException EGeoInvalidParameter EGeoDegenerateZAxisVector+D"},
    {"EGeoNegativeRadius", "ERVException EGeoException EGeoInvalidParameter EGeoNegativeRadius+D"},
    {"EGeoNegativeBandSize", "ERVException EGeoException EGeoInvalidParameter EGeoNegativeBandSize+D"},
    {"EGeoSingularityException", "ERVException EGeoException EGeoSingularityException"},
    {"EGeoLinesParallel", "ERVException EGeoException EGeoSingularityException EGeoLinesParallel+D"},
    {"EGeoLineParallelToPlane", "ERVException EGeoException EGeoSingularityException EGeoLineParallelToPlane+D"},
    {"EGeoPlanesParallel", "ERVException EGeoException EGeoSingularityException EGeoPlanesParallel+D"},
    {"EGeoTransformNotSolved", "ERVException EGeoException EGeoTransformNotSolved+D"},
    {"EScanException", "ERVException EScanException+D"},
    {"EScanFrameDataException", "ERVException EScanException+N EScanFrameDataException"},
    {"EScanFrameNoScanLine", "ERVException EScanException+N EScanFrameDataException EScanFrameNoScanLine+D"},
    {"EScanSurfaceComplete", "ERVException EScanException+D EScanSurfaceComplete+D"},
    {"EScanSurfaceRangeException", "ERVException EScanException+D EScanSurfaceRangeException+D"},
    {"ERVIOException", "ERVException ERVIOException+D"},
    {"ERVIOBadHeader", "ERVException ERVIOException+N ERVIOBadHeader+D"},
    {"ERVIOBadFooter", "ERVException ERVIOException+N ERVIOBadFooter+D"},
    {"ERVIOAttributeNotRead", "ERVException ERVIOException+N ERVIOAttributeNotRead+D"},
    {"EScanIOException", "ERVException ERVIOException+N EScanIOException"},
    {"EScanContainerBadRead", "ERVException ERVIOException+N EScanIOException EScanContainerBadRead+D"},
    {"EScanSetBadRead", "ERVException ERVIOException+N EScanIOException EScanSetBadRead+D"},
    {"EScanSurfaceBadRead", "ERVException ERVIOException+N EScanIOException EScanSurfaceBadRead+D"},
    {"EScanFrameBadRead", "ERVException ERVIOException+N EScanIOException EScanFrameBadRead+D"},
    {"EScanLineBadRead", "ERVException ERVIOException+N EScanIOException EScanLineBadRead+D"},
    {"EScanPointBadRead", "ERVException ERVIOException+N EScanIOException EScanPointBadRead+D"},
    {"EGeoIOException", "ERVException ERVIOException+N EGeoIOException"},
    {"EGeoIOBadHeader", "ERVException ERVIOException+N EGeoIOException EGeoIOBadHeader+D"},
    {"EGeoIOBadFooter", "ERVException ERVIOException+N EGeoIOException EGeoIOBadFooter+D"},
    {"EGeoIOBadBody", "ERVException ERVIOException+N EGeoIOException EGeoIOBadBody"},
    {"EGeoIOLineNotRead", "ERVException ERVIOException+N EGeoIOException EGeoIOBadBody EGeoIOLineNotRead+D"},
    {"EFeatIOException", "ERVException EFeatIOException"},
    {"EFeatIOBadHeader", "ERVException EFeatIOException EFeatIOBadHeader+D"},
    {"EFeatIOBadFooter", "ERVException EFeatIOException EFeatIOBadFooter+D"},
    {"EFeatIOLocationNotRead", "ERVException EFeatIOException EFeatIOLocationNotRead+D"},
    {"EFeatIOVectorNotRead", "ERVException EFeatIOException EFeatIOVectorNotRead+D"},
    {"EFeatIOSearchRadiusNotRead", "ERVException EFeatIOException EFeatIOSearchRadiusNotRead+D"},
    {"EFeatIORefSurfDevLimitNotRead", "ERVException EFeatIOException EFeatIORefSurfDevLimitNotRead+D"},
    {"EFeatIOHoleNotRead", "ERVException EFeatIOException EFeatIOHoleNotRead+D"},
    {"EFeatIOCircleFitOptionNotRead", "ERVException EFeatIOException EFeatIOCircleFitOptionNotRead+D"},
    {"EFeatIOSlotNotRead", "ERVException EFeatIOException EFeatIOSlotNotRead+D"},
    {"EFeatIORoundSlotNotRead", "ERVException EFeatIOException EFeatIORoundSlotNotRead+D"},
    {"EFeatIORoundSlotFitOptionNotRead", "ERVException EFeatIOException EFeatIORoundSlotFitOptionNotRead+D"},
    {"EFeatIOSquareSlotNotRead", "ERVException EFeatIOException EFeatIOSquareSlotNotRead+D"},
    {"EFeatIOCylinderNotRead", "ERVException EFeatIOException EFeatIOCylinderNotRead+D"},
    {"EFeatIOSphereNotRead", "ERVException EFeatIOException EFeatIOSphereNotRead+D"},
    {"EFeatIOPatchNotRead", "ERVException EFeatIOException EFeatIOPatchNotRead+D"},
    {"EFeatIOCornerNotRead", "ERVException EFeatIOException EFeatIOCornerNotRead+D"},
    {"EFeatIOSTypeCornerNotRead", "ERVException EFeatIOException EFeatIOSTypeCornerNotRead+D"},
    {"EFeatIOEdgeNotRead", "ERVException EFeatIOException EFeatIOEdgeNotRead+D"},
    {"EFeatIOFixtureEdgeNotRead", "ERVException EFeatIOException EFeatIOFixtureEdgeNotRead+D"},
    {"EFeatIOGapFlushNotRead", "ERVException EFeatIOException EFeatIOGapFlushNotRead+D"},
    {"EFeatException", "ERVException EFeatException"},
    {"EFeatAxisStatisticsNotFound", "ERVException EFeatException EFeatAxisStatisticsNotFound"},
    {"EFeatFeatureNotFound", "ERVException EFeatException EFeatFeatureNotFound+D"},
    {"EFeatInsufficientData", "ERVException EFeatException EFeatInsufficientData+D"},
    {"EFeatSlotEdgeLineNotFound", "ERVException EFeatException EFeatSlotEdgeLineNotFound+D"},
    {"EFeatInvalidCircleFitOption", "ERVException EFeatException EFeatInvalidCircleFitOption+D"},
    {"EFeatInvalidRoundSlotFitOption", "ERVException EFeatException EFeatInvalidRoundSlotFitOption+D"},
    {"EFeatExceededFitThreshold", "ERVException EFeatException EFeatExceededFitThreshold+D"},
    {"EFeatPlaneFitInsufficientData", "ERVException EFeatException EFeatPlaneFitInsufficientData+D"},
    {"EFeatLineFitInsufficientData", "ERVException EFeatException EFeatLineFitInsufficientData+D"},
    {"EFeatLineFitFailed", "ERVException EFeatException EFeatLineFitFailed+D"},
    {"EFeatCircleFitInsufficientData", "ERVException EFeatException EFeatCircleFitInsufficientData+D"},
    {"EFeatCircleFitSingularData", "ERVException EFeatException EFeatCircleFitSingularData+D"},
    {"EFeatIntersectionPointNotFound", "ERVException EFeatException EFeatIntersectionPointNotFound+D"},
    {"EFeatPlaneVectorNoSolution", "ERVException EFeatException EFeatPlaneVectorNoSolution+D"},
    {"EFeatInvalidParameter", "ERVException EFeatException EFeatInvalidParameter"},
    {"EFeatNegativeRadius", "ERVException EFeatException EFeatInvalidParameter EFeatNegativeRadius+D"},
    {"EFeatNegativeExtrusion", "ERVException EFeatException EFeatInvalidParameter EFeatNegativeExtrusion+D"},
    {"EFeatNegativeWidth", "ERVException EFeatException EFeatInvalidParameter EFeatNegativeWidth+D"},
    {"EFeatNegativeLength", "ERVException EFeatException EFeatInvalidParameter EFeatNegativeLength+D"},
    {"EFeatNegativeGap", "ERVException EFeatException EFeatInvalidParameter EFeatNegativeGap+D"},
    {"EFeatNegativeSearchRadius", "ERVException EFeatException EFeatInvalidParameter EFeatNegativeSearchRadius+D"},
    {"EFeatNegativeRefSurfaceDeviationLimit", "ERVException EFeatException EFeatInvalidParameter EFeatNegativeRefSurfaceDeviationLimit+D"},
    {"EFeatDegenerateOrientationVector", "ERVException EFeatException EFeatInvalidParameter EFeatDegenerateOrientationVector+D"},
    {"EFeatDegenerateDirectionVector", "ERVException EFeatException EFeatInvalidParameter EFeatDegenerateDirectionVector+D"},
    {"EFeatReferenceSurfaceNotFound", "ERVException EFeatException EFeatInvalidParameter EFeatReferenceSurfaceNotFound+D"},
    {"EFeatNonPositiveThreshold", "ERVException EFeatException EFeatInvalidParameter EFeatNonPositiveThreshold+D"},
    {"EFeatNonPositiveIterations", "ERVException EFeatException EFeatInvalidParameter EFeatNonPositiveIterations+D"},
    {"EFeatNonPositiveConvergeTol", "ERVException EFeatException EFeatInvalidParameter EFeatNonPositiveConvergeTol+D"},
    {"EFeatNonPositiveRefPatchRadius", "ERVException EFeatException EFeatInvalidParameter EFeatNonPositiveRefPatchRadius+D"},
    {"EFeatNonPositiveRefPatchBackupDistance", "ERVException EFeatException EFeatInvalidParameter EFeatNonPositiveRefPatchBackupDistance+D"},
    {"EFeatMinVertexAngleOutOfRange", "ERVException EFeatException EFeatInvalidParameter EFeatMinVertexAngleOutOfRange+D"},
    {"EFeatInvalidRingBandInnerRadiusRatio", "ERVException EFeatException EFeatInvalidParameter EFeatInvalidRingBandInnerRadiusRatio+D"},
    {"EFeatNonPositiveBandSize", "ERVException EFeatException EFeatInvalidParameter EFeatNonPositiveBandSize+D"},
    {"ETransException", "ERVException ETransException"},
    {"ETransFileOpenFailed", "ERVException ETransException ETransFileOpenFailed"},
    {"ETransReadHeaderFailed", "ERVException ETransException ETransReadHeaderFailed"},
    {"ETransReadScanSectionFailed", "ERVException ETransException ETransReadScanSectionFailed"},};

using Thrower = std::function<void(const char*)>;

// Each ZELM_EXCEPTION_TABLE row adds one entry. ERVException is added by hand. A duplicate name
// would overwrite its entry rather than add one, which the size check would reveal.
std::map<std::string, Thrower> throwers() {
    std::map<std::string, Thrower> m;
    m["ERVException"] = [](const char* d) { throw ERVException(d); };
// Each row gives Name, Base, takes and passes, and only Name is used. It is stringized for the key
// and called as a constructor taking one const char*.
#define ZELM_THROWER(Name, Base, takes, passes) m[#Name] = [](const char* d) { throw Name(d); };
    ZELM_EXCEPTION_TABLE(ZELM_THROWER)
#undef ZELM_THROWER
    return m;
}

// Builds the exact what() text a chain must give. Each word adds "class ZELM::<name>\n\t", then a
// +D word adds the description and a +N word adds NO_WHAT, each followed by "\n\t". E.g. levels
// "ERVException EMathException EMathZeroVector+D" with "x" give "class ZELM::ERVException\n\tclass
// ZELM::EMathException\n\tclass ZELM::EMathZeroVector\n\tx\n\t".
std::string expand(const std::string& levels, const std::string& description) {
    std::istringstream in(levels);
    std::string word, text;
    while (in >> word) {
        std::string shown;
        // A suffix is recognized only on a word longer than two characters, so the marker is never
        // the whole word. Any letter after + other than D means NO_WHAT.
        if (word.size() > 2 && word[word.size() - 2] == '+') {
            shown = word.back() == 'D' ? description : std::string(NO_WHAT);
            word.resize(word.size() - 2);
        }
        text += "class ZELM::" + word + "\n\t";
        // An empty shown text adds no line. This is how an empty or null description disappears at
        // a +D level.
        if (!shown.empty())
            text += shown + "\n\t";
    }
    return text;
}

// An exception not derived from std::exception propagates out of the test. A thrower that returns
// gives a sentinel that no expanded chain can equal, since every chain starts with "class ZELM::".
std::string whatOf(const Thrower& t, const char* description) {
    try {
        t(description);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<nothing thrown>";
}

} // namespace

// Each class is checked with a real description, a null pointer and an empty string, and the last
// two must match the same expansion.
TEST(RVException, EveryClassBuildsItsWhatTextLevelByLevel) {
    auto all = throwers();
    // ASSERT stops the test at once on a count mismatch, before any lookup.
    ASSERT_EQ(all.size(), std::size(kExpected));
    for (const auto& e : kExpected) {
        // Adds the class name to every failure reported in this iteration.
        SCOPED_TRACE(e.name);
        // Guards the lookups below. operator[] on a missing name would insert an empty
        // std::function, and calling that would throw std::bad_function_call.
        ASSERT_TRUE(all.count(e.name));
        EXPECT_EQ(whatOf(all[e.name], "Some detail"), expand(e.levels, "Some detail"));
        // A null or empty description adds nothing at a level that takes one.
        EXPECT_EQ(whatOf(all[e.name], nullptr), expand(e.levels, ""));
        EXPECT_EQ(whatOf(all[e.name], ""), expand(e.levels, ""));
    }
}

// Spells out a few texts in full, so the format does not rest on expand alone. Default
// construction differs from an empty description: EMathZeroVector() shows NO_WHAT at its own
// level, where the table with "" shows nothing there.
TEST(RVException, WorkedExamples) {
    const std::string N = NO_WHAT;
    EXPECT_EQ(std::string(EMathZeroVector().what()),
              "class ZELM::ERVException\n\tclass ZELM::EMathException\n\tclass ZELM::EMathZeroVector\n\t" + N +
                  "\n\t");
    // The description is repeated at each level that takes one, here both EScanException and the
    // leaf.
    EXPECT_EQ(std::string(EScanSurfaceRangeException("Index out of range.").what()),
              "class ZELM::ERVException\n\tclass ZELM::EScanException\n\tIndex out of range.\n\t"
              "class ZELM::EScanSurfaceRangeException\n\tIndex out of range.\n\t");
    // Default construction puts NO_WHAT at both the +N base and the +D leaf.
    EXPECT_EQ(std::string(EScanFrameNoScanLine().what()),
              "class ZELM::ERVException\n\tclass ZELM::EScanException\n\t" + N +
                  "\n\tclass ZELM::EScanFrameDataException\n\tclass ZELM::EScanFrameNoScanLine\n\t" + N + "\n\t");
    // EGeoIOException and EGeoIOBadBody add only their class lines, and the description appears
    // only at the leaf.
    EXPECT_EQ(std::string(EGeoIOLineNotRead("D").what()),
              "class ZELM::ERVException\n\tclass ZELM::ERVIOException\n\t" + N +
                  "\n\tclass ZELM::EGeoIOException\n\tclass ZELM::EGeoIOBadBody\n\tclass "
                  "ZELM::EGeoIOLineNotRead\n\tD\n\t");
    // These levels drop the given description entirely.
    EXPECT_EQ(std::string(ETransFileOpenFailed("ignored").what()),
              "class ZELM::ERVException\n\tclass ZELM::ETransException\n\tclass ZELM::ETransFileOpenFailed\n\t");
    EXPECT_EQ(std::string(EMathException("ignored").what()),
              "class ZELM::ERVException\n\tclass ZELM::EMathException\n\t");
}

// A copy made through a base reference keeps the full text of the thrown object, even though the
// copy's dynamic type is the base.
TEST(RVException, CopyTakenAsBaseKeepsTheThrownText) {
    // Taken from a separate object, so the expected text does not depend on the copy under test.
    const std::string thrownText = EFeatIOBadHeader("Cannot read").what();
    try {
        try {
            throw EFeatIOBadHeader("Cannot read");
        } catch (const EFeatIOException& e) {
            throw EFeatIOException(e); // a copy of the base, as a re-throw by value makes
        }
    } catch (const ERVException& e) {
        EXPECT_EQ(std::string(e.what()), thrownText);
        // The copy is a plain EFeatIOException, so the text checked above travelled with the copy
        // rather than coming from the leaf's own what().
        EXPECT_EQ(dynamic_cast<const EFeatIOBadHeader*>(&e), nullptr);
    }
}

// Each throw must be catchable by an intermediate base and a higher one. The last line shows the
// hierarchy reaches std::exception.
TEST(RVException, CaughtByEveryBase) {
    EXPECT_THROW(throw EGeoLinesParallel(), EGeoSingularityException);
    EXPECT_THROW(throw EGeoLinesParallel(), EGeoException);
    EXPECT_THROW(throw EScanSurfaceBadRead(), ERVIOException);
    EXPECT_THROW(throw EFeatNonPositiveThreshold(), EFeatInvalidParameter);
    EXPECT_THROW(throw EFeatNonPositiveThreshold(), EFeatException);
    EXPECT_THROW(throw ETransReadHeaderFailed(), std::exception);
}
