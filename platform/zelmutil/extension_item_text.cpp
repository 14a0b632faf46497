/*
 * Writes and reads the single fields of an item payload. Each writer puts a blank and one token
 * per field, and each reader pulls one token back, turning a missing or malformed field into
 * ERVIOAttributeNotRead. Numbers go through std::to_chars and std::from_chars, which ignore the
 * locale.
 */
#include "platform/zelmutil/extension_item_text.h"

#include <algorithm>
#include <charconv>
#include <istream>
#include <ostream>
#include <system_error>

#include "errors/rv_exception.h"
#include "platform/zelmutil/tag_primitives.h"

namespace ZELM {

namespace {

// Longest number token accepted; a shortest double needs 24 characters.
constexpr std::size_t kMaxNumberLength = 40;
// Texts are read in pieces, so a corrupt length cannot make one huge allocation.
constexpr std::size_t kTextChunk = 4096;

// A '<' also ends a number, so a last field followed directly by the item's end tag still reads.
bool endsToken(int c) {
    return c == std::char_traits<char>::eof() || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '<';
}

std::string readNumberToken(std::istream& is) {
    ignoreWhiteSpace(is);
    std::string token;
    while (!endsToken(is.peek())) {
        // Stops a long run of non-blank characters after 40, before the string grows any further.
        if (token.size() == kMaxNumberLength)
            throw ERVIOAttributeNotRead();
        token += static_cast<char>(is.get());
    }
    if (token.empty())
        throw ERVIOAttributeNotRead();
    return token;
}

template <class T> T parseWhole(const std::string& token) {
    T value{};
    const char* const last = token.data() + token.size();
    // The whole token must convert: "12x" stops at 'x' and raises, and so does an int that is out
    // of range.
    const auto [end, error] = std::from_chars(token.data(), last, value);
    if (error != std::errc() || end != last)
        throw ERVIOAttributeNotRead();
    return value;
}

} // namespace

void writeItemField(std::ostream& os, std::string_view text) {
    // For "a b" this writes " 3:a b", and the reader then relies on the length rather than on any
    // delimiter.
    os << ' ' << text.size() << ':';
    os.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void writeItemField(std::ostream& os, int value) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    os << ' ';
    os.write(buffer, result.ptr - buffer);
}

void writeItemField(std::ostream& os, double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    os << ' ';
    os.write(buffer, result.ptr - buffer);
}

std::string readItemText(std::istream& is) {
    ignoreWhiteSpace(is);
    std::string digits;
    // At most 19 digits are taken; a longer count leaves a digit where the colon must be, and so
    // raises.
    while (is.peek() >= '0' && is.peek() <= '9' && digits.size() < 19)
        digits += static_cast<char>(is.get());
    if (digits.empty() || is.get() != ':')
        throw ERVIOAttributeNotRead();
    std::size_t remaining = parseWhole<std::size_t>(digits);
    std::string text;
    while (remaining > 0) {
        const std::size_t piece = std::min(remaining, kTextChunk);
        const std::size_t start = text.size();
        text.resize(start + piece);
        // A stream that ends before the announced length raises instead of returning a short text.
        if (!is.read(text.data() + start, static_cast<std::streamsize>(piece)))
            throw ERVIOAttributeNotRead();
        remaining -= piece;
    }
    return text;
}

int readItemInt(std::istream& is) {
    return parseWhole<int>(readNumberToken(is));
}

double readItemDouble(std::istream& is) {
    return parseWhole<double>(readNumberToken(is));
}

} // namespace ZELM
