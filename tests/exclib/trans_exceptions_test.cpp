// A client of ZelmTrans / ZelmTransU: constructs, throws and catches the library's classes through the
// shared library.
#include "exclib/trans/trans_exceptions.h"
#include "tests/exclib/client_calls.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace ZELM;
using namespace client;

namespace {

struct TransCase {
    // One row of the parameter table: how to throw one class, how to check that it is caught as
    // that class, and the calls its constructor must record.
    const char* name;
    // Called with no arguments and expected to throw; if it returns, the first test fails with
    // "nothing thrown".
    Raise raise;
    // Takes the case's raise and reports whether the thrown object is caught as the case's own
    // class; the second test expects true.
    CatchCheck caughtAsItself;
    std::vector<std::string> calls; // recorded by the root, in order
};

// Lets gtest name a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const TransCase& transCase, std::ostream* out) {
    *out << transCase.name;
}

// Throws a default-constructed E, for the classes whose cases expect no details between the level
// and the code.
template <class E> void raise() {
    throw E();
}

// The calls of a constructor: the class level, the details in argument order, the code last.
std::vector<std::string> callsOf(const char* name, std::vector<std::string> details, int code) {
    // The level entry comes first and is ETransException for every row of the table.
    std::vector<std::string> calls = {inserted("ETransException")};
    // Details are appended in argument order: ETransBinType3ReaderException("a", "b", "c", -1)
    // gives the level, three text details, intDetail(-1), then the processed entry.
    calls.insert(calls.end(), details.begin(), details.end());
    calls.push_back(processed(name, code));
    return calls;
}

// Unary + turns each captureless lambda into a plain function pointer, the same kind of value as
// raise<E>. The non-ASCII path is given as ZELM_TEXT but expected as UTF-8 bytes. The empty name
// and the empty middle writer text must still record a detail.
const TransCase transCases[] = {
    {"ETransFileOpenFailed", +[] { throw ETransFileOpenFailed(ZELM_TEXT("/scans/m\u00fchle.bin")); },
     caughtAs<ETransFileOpenFailed>,
     callsOf("ETransFileOpenFailed", {textDetail("/scans/m\xC3\xBChle.bin")}, 17580)},
    {"ETransFileOpenFailedEmptyName", +[] { throw ETransFileOpenFailed(ZELM_TEXT("")); },
     caughtAs<ETransFileOpenFailed>, callsOf("ETransFileOpenFailed", {textDetail("")}, 17580)},
    {"ETransReadHeaderFailed", raise<ETransReadHeaderFailed>, caughtAs<ETransReadHeaderFailed>,
     callsOf("ETransReadHeaderFailed", {}, 17581)},
    {"ETransReadScanSectionFailed", raise<ETransReadScanSectionFailed>, caughtAs<ETransReadScanSectionFailed>,
     callsOf("ETransReadScanSectionFailed", {}, 17582)},
    {"ETransBinType3ReaderException",
     +[] { throw ETransBinType3ReaderException(ZELM_TEXT("a"), ZELM_TEXT("b"), ZELM_TEXT("c"), -1); },
     caughtAs<ETransBinType3ReaderException>,
     callsOf("ETransBinType3ReaderException",
             {textDetail("a"), textDetail("b"), textDetail("c"), intDetail(-1)}, 17583)},
    {"ETransBinType3WriterException",
     +[] { throw ETransBinType3WriterException(ZELM_TEXT("x"), ZELM_TEXT(""), ZELM_TEXT("z"), 7); },
     caughtAs<ETransBinType3WriterException>,
     callsOf("ETransBinType3WriterException",
             {textDetail("x"), textDetail(""), textDetail("z"), intDetail(7)}, 17584)},
    {"ETransInvalidSTLFormat", raise<ETransInvalidSTLFormat>, caughtAs<ETransInvalidSTLFormat>,
     callsOf("ETransInvalidSTLFormat", {}, 17585)},
    {"ETransInvalidSTLBinaryCount", raise<ETransInvalidSTLBinaryCount>, caughtAs<ETransInvalidSTLBinaryCount>,
     callsOf("ETransInvalidSTLBinaryCount", {}, 17586)},
    {"ETransSTLTooManyFacets", raise<ETransSTLTooManyFacets>, caughtAs<ETransSTLTooManyFacets>,
     callsOf("ETransSTLTooManyFacets", {}, 17587)},
};

class CLIENT_SUITE(TransExceptions) : public testing::TestWithParam<TransCase> {};

TEST_P(CLIENT_SUITE(TransExceptions), ConstructorReportsLevelDetailsThenCode) {
    try {
        GetParam().raise();
        FAIL() << "nothing thrown";
    } catch (const ERVException& error) {
        // Catching by the root compares the whole record, so a skipped level, reordered details or
        // another code fails here.
        EXPECT_EQ(error.recordedCalls(), GetParam().calls);
    }
}

TEST_P(CLIENT_SUITE(TransExceptions), IsCaughtByItselfAndEachBase) {
    const TransCase& c = GetParam();
    // Each check throws afresh through raise, so one catch clause never affects the next.
    EXPECT_TRUE(c.caughtAsItself(c.raise));
    EXPECT_TRUE(caughtAs<ETransException>(c.raise));
    EXPECT_TRUE(caughtAs<ERVException>(c.raise));
    EXPECT_TRUE(caughtAs<std::exception>(c.raise));
}

// gtest needs each generated name to be unique and made of letters, digits or underscores; the
// case names satisfy this.
CLIENT_INSTANTIATE(Classes, CLIENT_SUITE(TransExceptions), testing::ValuesIn(transCases),
                   [](const testing::TestParamInfo<TransCase>& info) {
                       return std::string(info.param.name);
                   });

} // namespace
