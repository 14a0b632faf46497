#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace ZELM {

// 128-bit key of an extension item kind, in the usual four fields.
struct GUID {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    friend constexpr bool operator==(const GUID&, const GUID&) = default;
    friend constexpr auto operator<=>(const GUID&, const GUID&) = default;
};

// Text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hex digits).
inline constexpr std::size_t GUID_TEXT_LENGTH = 38;
std::string toString(const GUID& guid);

// Parses exactly the text form above (either case of hex digits); nothing on any other text.
std::optional<GUID> parseGuid(std::string_view text);

std::ostream& operator<<(std::ostream& os, const GUID& guid);

} // namespace ZELM
