/*
 * Tests the tag helpers behind the text forms: the writers put each tag on its own line,
 * checkStartTag and checkEndTag skip leading white space and consume what they match, and
 * ignoreWhiteSpace stops at the first other character. The start-tag cases also fix how much of
 * the stream a failed check has read.
 */
#include "platform/zelmutil/tag_primitives.h"

#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <sstream>
#include <string>

using namespace ZELM;

namespace {

TEST(TagPrimitives, WritersPutOneTagPerLine) {
    std::ostringstream os;
    writeSimpleStartTag(os, "ScanSet");
    writeEndTag(os, "ScanSet");
    EXPECT_EQ(os.str(), "<ScanSet>\n</ScanSet>\n");
}

struct StartTagCase {
    const char* name;
    const char* text;
    const char* tag;
    bool closed;
    bool matches;
    const char* rest; // what the check leaves unread
};

void PrintTo(const StartTagCase& c, std::ostream* os) {
    *os << c.name;
}

// With closed the '>' must follow the name, while an open check stops right after the name,
// leaving digits or attributes; on a mismatch the matching prefix is consumed, so "<GeoPoint X="
// leaves "Point X=" and "<GeoLineX>" leaves "X>".
const StartTagCase kStartTagCases[] = {
    {"closed", "<GeoLine>\n<x", "GeoLine", true, true, "\n<x"},
    {"white space before", " \t\r\n<GeoLine>", "GeoLine", true, true, ""},
    {"open stops after the name", "<Row0 e00=\"1\"", "Row", false, true, "0 e00=\"1\""},
    {"closed wants the bracket next", "<GeoLineX>", "GeoLine", true, false, "X>"},
    {"other tag", "<GeoPoint X=", "GeoLine", false, false, "Point X="},
    {"no bracket", "GeoLine>", "GeoLine", true, false, "GeoLine>"},
    {"end tag is not a start tag", "</GeoLine>", "GeoLine", true, false, "/GeoLine>"},
    {"truncated", "<Geo", "GeoLine", false, false, ""},
};

class CheckStartTag : public testing::TestWithParam<StartTagCase> {};

TEST_P(CheckStartTag, MatchesAndStopsWhereExpected) {
    const StartTagCase& c = GetParam();
    std::istringstream is(c.text);
    EXPECT_EQ(checkStartTag(is, c.tag, c.closed), c.matches);
    // A failed or truncated check may leave failbit or eofbit set; clear() lets the rest be read.
    is.clear();
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(is), {}), c.rest);
}

// Every character other than a letter or digit becomes an underscore, as GoogleTest test names
// require.
INSTANTIATE_TEST_SUITE_P(Cases, CheckStartTag, testing::ValuesIn(kStartTagCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

TEST(TagPrimitives, CheckEndTag) {
    std::istringstream good("\n  </MathMatrix>tail");
    EXPECT_TRUE(checkEndTag(good, "MathMatrix"));
    EXPECT_EQ(good.get(), 't');

    // Rejected: a start tag, a shorter name, no closing bracket and a longer name.
    for (const char* text : {"<MathMatrix>", "</MathMatri>", "</MathMatrix", "</MathMatrixX>"}) {
        std::istringstream bad(text);
        EXPECT_FALSE(checkEndTag(bad, "MathMatrix")) << text;
    }
}

TEST(TagPrimitives, IgnoreWhiteSpaceStopsAtText) {
    std::istringstream is(" \t\r\n x ");
    ignoreWhiteSpace(is);
    EXPECT_EQ(is.get(), 'x');
    ignoreWhiteSpace(is);
    // After the trailing blank nothing remains, so peek reports end of file.
    EXPECT_EQ(is.peek(), std::char_traits<char>::eof());
}

} // namespace
