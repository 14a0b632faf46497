/*
 * Writes the record tags of the tagged text, and checks them on input character by character,
 * skipping white space before each check.
 */
#include "platform/zelmutil/tag_primitives.h"

#include <istream>
#include <ostream>

namespace ZELM {

namespace {

bool isWhiteSpace(int c) {
    // Besides blanks, tabs and line ends, this also skips vertical tab and form feed.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Consumes the expected characters one by one, stopping at the first that differs.
bool expectText(std::istream& is, const std::string& text) {
    for (const char wanted : text) {
        // Peeking before get leaves a mismatching character in the stream for the caller.
        if (is.peek() != std::char_traits<char>::to_int_type(wanted))
            return false;
        is.get();
    }
    return true;
}

} // namespace

void writeSimpleStartTag(std::ostream& os, const std::string& tag) {
    os << '<' << tag << ">\n";
}

void writeEndTag(std::ostream& os, const std::string& tag) {
    os << "</" << tag << ">\n";
}

bool checkStartTag(std::istream& is, const std::string& tag, bool closed) {
    ignoreWhiteSpace(is);
    if (!expectText(is, "<") || !expectText(is, tag))
        return false;
    return !closed || expectText(is, ">");
}

bool checkEndTag(std::istream& is, const std::string& tag) {
    ignoreWhiteSpace(is);
    return expectText(is, "</") && expectText(is, tag) && expectText(is, ">");
}

void ignoreWhiteSpace(std::istream& is) {
    // At the stream's end peek returns eof, which is not white space, so the loop stops there.
    while (isWhiteSpace(is.peek()))
        is.get();
}

} // namespace ZELM
