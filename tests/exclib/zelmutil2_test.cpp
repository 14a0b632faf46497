// The stand-in root as the exception libraries use it; built once against each of its two builds.
#include "platform/zelmutil2/rv_dll_wrong_version.h"
#include "platform/zelmutil2/rv_exception.h"
#include "platform/zelmutil2/rv_text.h"
#include "tests/exclib/client_calls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZELM;

namespace {

// A two-level class of the kind the libraries define, reporting every kind of detail.
class TestLevel : public ERVException {
protected:
    // A base constructor runs before the derived body, so this level is recorded before any of
    // TestLeaf's details.
    TestLevel() { _insertClass(*this); }
};

class TestLeaf : public TestLevel {
public:
    // The three details are recorded in call order, and what() lists them in the same order after
    // the message.
    TestLeaf(std::string text, std::wstring wideText, int number) {
        _addDescriptionSpecific(std::move(text));
        _addDescriptionSpecific(std::move(wideText));
        _addDescriptionSpecific(number);
        // Processing comes last; the expected record ends with "process TestLeaf 42" and what()
        // includes all three details.
        _processException(*this, 42);
    }
};

// A single level with one wide detail, so what() has no middle level and the wide text is the only
// detail.
class WideDetail : public ERVException {
public:
    explicit WideDetail(std::wstring text) {
        _addDescriptionSpecific(std::move(text));
        _processException(*this, 1);
    }
};

TEST(CLIENT_SUITE(ZelmUtil2Root), DefaultConstructedIsEmpty) {
    const ERVException empty;
    // A default-constructed root records no calls, and what() holds only the root's name, with no
    // message or details.
    EXPECT_TRUE(empty.recordedCalls().empty());
    EXPECT_STREQ(empty.what(), "ERVException");
}

TEST(CLIENT_SUITE(ZelmUtil2Root), RecordsCallsInOrderAndNamesLevelsInWhat) {
    const TestLeaf leaf("a", L"b", -3);
    // Narrow text is recorded as "text", wide text as "wtext", and the int as its signed decimal
    // value.
    const std::vector<std::string> expected = {"insertClass TestLevel", "text \"a\"", "wtext \"b\"", "int -3",
                                               "process TestLeaf 42"};
    EXPECT_EQ(leaf.recordedCalls(), expected);
    // Levels are joined by " > ", then ": message " and the code, then the details in parentheses,
    // with text quoted and ints not.
    EXPECT_STREQ(leaf.what(), "ERVException > TestLevel > TestLeaf: message 42 (details: \"a\", \"b\", -3)");
}

TEST(CLIENT_SUITE(ZelmUtil2Root), CopyKeepsCallsAndMessage) {
    const TestLeaf leaf("a", L"b", 7);
    // The leaf is sliced to ERVException, yet the copy must keep both the recorded calls and the
    // what() text.
    const ERVException copy = leaf;
    EXPECT_EQ(copy.recordedCalls(), leaf.recordedCalls());
    EXPECT_STREQ(copy.what(), leaf.what());
}

TEST(CLIENT_SUITE(ZelmUtil2Root), WrongVersionCarriesNameAndBuildNumber) {
    // The name's entry is spelled through client::textDetail, as the trans cases spell their
    // ZELM_TEXT details, while the int entry is written out.
    const ERVDLLWrongVersion error(ZELM_TEXT("Lib.DLL"), 7);
    const std::vector<std::string> expected = {"insertClass ERVDLLException", client::textDetail("Lib.DLL"),
                                               "int 7", "process ERVDLLWrongVersion 17001"};
    EXPECT_EQ(error.recordedCalls(), expected);
    EXPECT_STREQ(
        error.what(),
        "ERVException > ERVDLLException > ERVDLLWrongVersion: message 17001 (details: \"Lib.DLL\", 7)");
}

// what() is narrow in both builds: wide details arrive in it as UTF-8.
struct WideCase {
    const char* name;
    std::wstring wide;
    // The exact bytes expected, unquoted; the test adds the quotes.
    std::string utf8;
};

void PrintTo(const WideCase& wideCase, std::ostream* out) {
    *out << wideCase.name;
}

class CLIENT_SUITE(ZelmUtil2WideText) : public testing::TestWithParam<WideCase> {};

TEST_P(CLIENT_SUITE(ZelmUtil2WideText), IsKeptAsUtf8) {
    const WideDetail error(GetParam().wide);
    const std::string quoted = '"' + GetParam().utf8 + '"';
    // The wide detail is the first recorded call, since WideDetail inserts no level before it.
    EXPECT_EQ(error.recordedCalls().front(), "wtext " + quoted);
    EXPECT_EQ(std::string(error.what()), "ERVException > WideDetail: message 1 (details: " + quoted + ")");
}

// One case for each UTF-8 length from one to four bytes. FourBytes must give the same four bytes
// whether wchar_t holds it as one unit or as a surrogate pair. An unpaired surrogate and a value
// above the Unicode range are both expected as U+FFFD, the replacement character.
CLIENT_INSTANTIATE(Texts, CLIENT_SUITE(ZelmUtil2WideText),
                   testing::Values(WideCase{"Empty", L"", ""}, WideCase{"Ascii", L"abc", "abc"},
                                   WideCase{"TwoBytes", L"\u00fc", "\xC3\xBC"},
                                   WideCase{"ThreeBytes", L"\u20ac", "\xE2\x82\xAC"},
                                   WideCase{"FourBytes", L"\U0001F600", "\xF0\x9F\x98\x80"},
                                   WideCase{"LoneSurrogate", std::wstring(1, static_cast<wchar_t>(0xD800)),
                                            "\xEF\xBF\xBD"},
                                   WideCase{"BeyondUnicode", std::wstring(1, static_cast<wchar_t>(0x110000)),
                                            "\xEF\xBF\xBD"}),
                   [](const testing::TestParamInfo<WideCase>& info) { return std::string(info.param.name); });

} // namespace
