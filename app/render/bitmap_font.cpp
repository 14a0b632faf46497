/*
 * Rasterises character codes 0 to 255 of a font file with FreeType and packs each glyph into rows
 * the way glBitmap takes them. load holds the FreeType library and face in unique_ptr handles, so
 * every early return releases whatever was opened. A failure before the glyph loop returns an
 * empty font, while a character that fails to load only leaves its own glyph empty.
 */
#include "app/render/bitmap_font.h"

#include <cstdlib>
#include <memory>
#include <type_traits>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

struct LibraryCloser {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceCloser {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using LibraryHandle = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryCloser>;
using FaceHandle = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceCloser>;

// FreeType's mono bitmap runs top-down; glBitmap wants bottom-up rows packed to bytes.
BitmapFont::Glyph toGlyph(const FT_GlyphSlot slot) {
    const FT_Bitmap& bitmap = slot->bitmap;
    BitmapFont::Glyph glyph;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.originX = static_cast<float>(-slot->bitmap_left);
    // For example rows 10 and bitmap_top 8 put the bottom row 2 pixels below the baseline.
    glyph.originY = static_cast<float>(glyph.rows - slot->bitmap_top);
    // FreeType gives the advance in 26.6 fixed point, so dividing by 64 gives pixels.
    glyph.advance = static_cast<float>(slot->advance.x) / 64.0f;
    const int rowBytes = glyph.bytesPerRow();
    glyph.bits.assign(static_cast<std::size_t>(rowBytes) * glyph.rows, 0);
    // The absolute pitch is the byte step between source rows.
    const int pitch = std::abs(bitmap.pitch);
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    for (int row = 0; row < glyph.rows; ++row) {
        const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * pitch;
        std::uint8_t* target =
            glyph.bits.data() + static_cast<std::ptrdiff_t>(glyph.rows - 1 - row) * rowBytes;
        for (int x = 0; x < glyph.width; ++x) {
            // A mono source holds one bit per pixel with the most significant bit leftmost; any
            // other mode counts a grey level of 128 or more as set.
            const bool set = mono ? (source[x / 8] & (0x80 >> (x % 8))) != 0 : source[x] >= 128;
            if (set) {
                target[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    return glyph;
}

} // namespace

BitmapFont BitmapFont::load(const std::string& path, int pixelHeight) {
    BitmapFont font;
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0) {
        return font;
    }
    // Taking ownership straight after success ensures FT_Done_FreeType runs on every later return.
    const LibraryHandle library(rawLibrary);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(rawLibrary, path.c_str(), 0, &rawFace) != 0) {
        return font;
    }
    // Declared after the library handle, the face is destroyed first, before the library it
    // belongs to.
    const FaceHandle face(rawFace);
    if (FT_Set_Pixel_Sizes(rawFace, 0, static_cast<FT_UInt>(pixelHeight)) != 0) {
        return font;
    }
    std::vector<Glyph> glyphs;
    glyphs.reserve(256);
    for (FT_ULong code = 0; code < 256; ++code) {
        // A code the font lacks renders as its missing-glyph box, as it would on screen.
        if (FT_Load_Char(rawFace, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) {
            // An empty glyph keeps each vector index equal to its character code.
            glyphs.emplace_back();
            continue;
        }
        glyphs.push_back(toGlyph(rawFace->glyph));
    }
    // Assigned only after all 256 codes, so a loaded font always holds exactly 256 glyphs.
    font.glyphs_ = std::move(glyphs);
    return font;
}
