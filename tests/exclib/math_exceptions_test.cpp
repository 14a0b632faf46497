// A client of ZelmMath / ZelmMathU: constructs, throws and catches the library's classes through the
// shared library, and asks for its build number.
#include "exclib/math/math_dll_version.h"
#include "exclib/math/math_exceptions.h"
#include "platform/zelmutil2/rv_dll_wrong_version.h"
#include "tests/exclib/client_calls.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace ZELM;
using namespace client;

namespace {

// One class to check: how to throw it, a catch test for its own type, whether EMathIOException
// must also catch it, and the lines its root must record.
struct MathCase {
    const char* name;
    Raise raise;
    CatchCheck caughtAsItself;
    bool belowIOException;
    std::vector<std::string> calls; // recorded by the root, in order
};

// Lets gtest print a parameter by its class name instead of raw bytes.
void PrintTo(const MathCase& mathCase, std::ostream* out) {
    *out << mathCase.name;
}

// Default-constructs E, so the cases using it pass no detail.
template <class E> void raise() {
    throw E();
}

// A class directly under EMathException. Its root records that one base, then the name with its
// message code.
MathCase plain(const char* name, Raise raise, CatchCheck caughtAsItself, int code) {
    return {name, raise, caughtAsItself, false, {inserted("EMathException"), processed(name, code)}};
}

// A class under EMathIOException. Both bases are recorded in order, then the detail as the build's
// text type, then the code. An empty detail still records a detail line, as EMathIOBadFooter
// expects.
MathCase withDetail(const char* name, Raise raise, CatchCheck caughtAsItself, const char* detailUtf8,
                    int code) {
    return {name,
            raise,
            caughtAsItself,
            true,
            {inserted("EMathException"), inserted("EMathIOException"), textDetail(detailUtf8),
             processed(name, code)}};
}

// The EMathIOBadHeader detail is given once through ZELM_TEXT and once as UTF-8, and the record
// must hold the UTF-8 form in both builds.
const MathCase mathCases[] = {
    plain("EMathSingularMatrix", raise<EMathSingularMatrix>, caughtAs<EMathSingularMatrix>, 17450),
    plain("EMathDivisionByZero", raise<EMathDivisionByZero>, caughtAs<EMathDivisionByZero>, 17451),
    plain("EMathZeroVector", raise<EMathZeroVector>, caughtAs<EMathZeroVector>, 17452),
    plain("EMathNegativeTol", raise<EMathNegativeTol>, caughtAs<EMathNegativeTol>, 17453),
    plain("EMathInvalidRow", raise<EMathInvalidRow>, caughtAs<EMathInvalidRow>, 17454),
    plain("EMathInvalidColumn", raise<EMathInvalidColumn>, caughtAs<EMathInvalidColumn>, 17455),
    plain("EMathNonPositiveSampleSize", raise<EMathNonPositiveSampleSize>,
          caughtAs<EMathNonPositiveSampleSize>, 17456),
    plain("EMathNegativeAverageError", raise<EMathNegativeAverageError>, caughtAs<EMathNegativeAverageError>,
          17457),
    plain("EMathNegativeOneSigmaError", raise<EMathNegativeOneSigmaError>,
          caughtAs<EMathNegativeOneSigmaError>, 17458),
    plain("EMathNegativeMaxError", raise<EMathNegativeMaxError>, caughtAs<EMathNegativeMaxError>, 17459),
    withDetail(
        "EMathIOBadHeader", +[] { throw EMathIOBadHeader(ZELM_TEXT("Kopf \u00fc")); },
        caughtAs<EMathIOBadHeader>, "Kopf \xC3\xBC", 17201),
    withDetail(
        "EMathIOBadFooter", +[] { throw EMathIOBadFooter(ZELM_TEXT("")); }, caughtAs<EMathIOBadFooter>, "",
        17202),
};

class CLIENT_SUITE(MathExceptions) : public testing::TestWithParam<MathCase> {};

// FAIL catches a raise that returns without throwing. The record must match the case's calls
// exactly, in the same order.
TEST_P(CLIENT_SUITE(MathExceptions), ConstructorReportsLevelsDetailsThenCode) {
    try {
        GetParam().raise();
        FAIL() << "nothing thrown";
    } catch (const ERVException& error) {
        EXPECT_EQ(error.recordedCalls(), GetParam().calls);
    }
}

// belowIOException decides the EMathIOException result, and no math class may be caught as
// ERVDLLException.
TEST_P(CLIENT_SUITE(MathExceptions), IsCaughtByItselfAndEachBaseOnly) {
    const MathCase& c = GetParam();
    EXPECT_TRUE(c.caughtAsItself(c.raise));
    EXPECT_TRUE(caughtAs<ERVException>(c.raise));
    EXPECT_TRUE(caughtAs<EMathException>(c.raise));
    EXPECT_EQ(caughtAs<EMathIOException>(c.raise), c.belowIOException);
    EXPECT_FALSE(caughtAs<ERVDLLException>(c.raise));
}

// Test names come from the class names, which are unique within mathCases.
CLIENT_INSTANTIATE(Classes, CLIENT_SUITE(MathExceptions), testing::ValuesIn(mathCases),
                   [](const testing::TestParamInfo<MathCase>& info) { return std::string(info.param.name); });

// The library reports build 214 and accepts that number without throwing.
TEST(CLIENT_SUITE(MathDllVersion), AcceptsItsOwnBuildNumber) {
    EXPECT_EQ(getMathDllBuildNumber(), 214u);
    EXPECT_NO_THROW(checkMathDllVersion(214));
}

class CLIENT_SUITE(MathDllWrongVersion) : public testing::TestWithParam<unsigned> {};

// A wrong build throws ERVDLLWrongVersion. Its record holds the DLL's display name and build
// number, and its what() joins the levels with " > " before the code and details.
TEST_P(CLIENT_SUITE(MathDllWrongVersion), CarriesDisplayNameAndOwnBuildNumber) {
    try {
        checkMathDllVersion(GetParam());
        FAIL() << "no error for build " << GetParam();
    } catch (const ERVDLLWrongVersion& error) {
        // The library's own number, never the client's.
        const std::vector<std::string> expected = {inserted("ERVDLLException"), textDetail("ZELMMath.DLL"),
                                                   intDetail(214), processed("ERVDLLWrongVersion", 17001)};
        EXPECT_EQ(error.recordedCalls(), expected);
        EXPECT_STREQ(error.what(), "ERVException > ERVDLLException > ERVDLLWrongVersion: message 17001 "
                                   "(details: \"ZELMMath.DLL\", 214)");
    }
}

// The version error lies outside the math hierarchy.
TEST_P(CLIENT_SUITE(MathDllWrongVersion), IsCaughtAsEachBase) {
    const unsigned client = GetParam();
    const auto raise = [client] { checkMathDllVersion(client); };
    EXPECT_TRUE(caughtAs<ERVDLLException>(raise));
    EXPECT_TRUE(caughtAs<ERVException>(raise));
    EXPECT_FALSE(caughtAs<EMathException>(raise));
}

// One build below and one above the library's 214, so a mismatch in either direction must be
// rejected.
CLIENT_INSTANTIATE(ClientBuilds, CLIENT_SUITE(MathDllWrongVersion), testing::Values(213u, 215u));

} // namespace
