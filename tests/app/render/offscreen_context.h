#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct osmesa_context;

// An OSMesa context drawing into memory (RGBA, 24-bit depth), made current on construction, so the
// renderer can draw and be read back without a display.
class OffscreenContext {
public:
    using Pixel = std::array<std::uint8_t, 4>;

    // Throws std::runtime_error when OSMesa cannot give a context.
    OffscreenContext(int width, int height);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // Window coordinates, y counted upwards.
    Pixel pixel(int x, int y) const;

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> buffer_;
    osmesa_context* context_ = nullptr;
};
