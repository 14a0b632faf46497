#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Glyphs 0 to 255 of a TrueType font rasterised to one bit per pixel, laid out the way glBitmap takes
// them: rows from the bottom up, each row padded to a whole byte.
class BitmapFont {
public:
    struct Glyph {
        int width = 0;
        int rows = 0;
        float originX = 0.0f; // from the raster position to the bitmap's left edge, negated
        float originY = 0.0f; // from the baseline down to the bitmap's bottom row
        float advance = 0.0f; // pixels to the next glyph
        std::vector<std::uint8_t> bits;

        int bytesPerRow() const { return (width + 7) / 8; }
    };

    // The font the scene's texts are written in.
    static constexpr const char* DefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    static constexpr int DefaultPixelHeight = 12;

    // Empty (no glyphs) when the font cannot be read: texts then draw nothing.
    static BitmapFont load(const std::string& path = DefaultPath, int pixelHeight = DefaultPixelHeight);

    bool empty() const { return glyphs_.empty(); }
    // Character codes 0 to 255, read as Latin-1.
    const std::vector<Glyph>& glyphs() const { return glyphs_; }

private:
    std::vector<Glyph> glyphs_;
};
