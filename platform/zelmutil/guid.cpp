/*
 * Converts GUIDs to and from their braced 38-character text form, writing upper-case hex digits
 * and reading hex digits in either case.
 */
#include "platform/zelmutil/guid.h"

#include <charconv>
#include <ostream>

namespace ZELM {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void appendHex(std::string& out, std::uint64_t value, int digits) {
    // Emits the most significant nibble first: for 4 digits and the value 0x1A2B the shifts are
    // 12, 8, 4 and 0, giving "1A2B".
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += kHexDigits[(value >> shift) & 0xF];
}

// Reads exactly `digits` hex digits at `pos`, advancing it.
bool readHex(std::string_view text, std::size_t& pos, int digits, std::uint64_t& value) {
    value = 0;
    // No call asks for more than eight digits, so value never exceeds 32 bits and each caller's
    // narrowing cast keeps every digit.
    for (int i = 0; i < digits; ++i, ++pos) {
        const char c = text[pos];
        int nibble = 0;
        if (c >= '0' && c <= '9')
            nibble = c - '0';
        else if (c >= 'A' && c <= 'F')
            nibble = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            nibble = c - 'a' + 10;
        else
            return false;
        value = (value << 4) | static_cast<std::uint64_t>(nibble);
    }
    return true;
}

bool readChar(std::string_view text, std::size_t& pos, char wanted) {
    return text[pos++] == wanted;
}

} // namespace

std::string toString(const GUID& guid) {
    std::string out;
    out.reserve(GUID_TEXT_LENGTH);
    out += '{';
    appendHex(out, guid.data1, 8);
    out += '-';
    appendHex(out, guid.data2, 4);
    out += '-';
    appendHex(out, guid.data3, 4);
    out += '-';
    appendHex(out, guid.data4[0], 2);
    appendHex(out, guid.data4[1], 2);
    out += '-';
    // The last six bytes, data4[2] to data4[7], form one group of 12 digits with no separators.
    for (std::size_t i = 2; i < guid.data4.size(); ++i)
        appendHex(out, guid.data4[i], 2);
    out += '}';
    return out;
}

std::optional<GUID> parseGuid(std::string_view text) {
    // The length check comes first because the reads below consume exactly 38 characters with no
    // bounds checks of their own; a shorter text would index past its end.
    if (text.size() != GUID_TEXT_LENGTH)
        return std::nullopt;
    GUID guid;
    std::size_t pos = 0;
    std::uint64_t value = 0;
    if (!readChar(text, pos, '{') || !readHex(text, pos, 8, value))
        return std::nullopt;
    guid.data1 = static_cast<std::uint32_t>(value);
    if (!readChar(text, pos, '-') || !readHex(text, pos, 4, value))
        return std::nullopt;
    guid.data2 = static_cast<std::uint16_t>(value);
    if (!readChar(text, pos, '-') || !readHex(text, pos, 4, value))
        return std::nullopt;
    guid.data3 = static_cast<std::uint16_t>(value);
    if (!readChar(text, pos, '-'))
        return std::nullopt;
    for (std::size_t i = 0; i < guid.data4.size(); ++i) {
        // The hyphen before data4[2] splits data4 into the 4-digit and 12-digit groups that
        // toString writes.
        if (i == 2 && !readChar(text, pos, '-'))
            return std::nullopt;
        if (!readHex(text, pos, 2, value))
            return std::nullopt;
        guid.data4[i] = static_cast<std::uint8_t>(value);
    }
    if (!readChar(text, pos, '}'))
        return std::nullopt;
    return guid;
}

std::ostream& operator<<(std::ostream& os, const GUID& guid) {
    return os << toString(guid);
}

} // namespace ZELM
