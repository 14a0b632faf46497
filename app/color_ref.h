#pragma once

#include <array>
#include <cstdint>

// The colour word the display settings have always been kept in: red in the lowest byte, then green,
// then blue.
using COLORREF = std::uint32_t;

constexpr COLORREF rgbColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) |
           (static_cast<COLORREF>(blue) << 16);
}

constexpr std::uint8_t redOf(COLORREF c) {
    return static_cast<std::uint8_t>(c & 0xFF);
}
constexpr std::uint8_t greenOf(COLORREF c) {
    return static_cast<std::uint8_t>((c >> 8) & 0xFF);
}
constexpr std::uint8_t blueOf(COLORREF c) {
    return static_cast<std::uint8_t>((c >> 16) & 0xFF);
}

// Each byte times 1/255.
constexpr std::array<double, 3> colorToRgb(COLORREF c) {
    constexpr double scale = 0.00392156862745098;
    return {redOf(c) * scale, greenOf(c) * scale, blueOf(c) * scale};
}
