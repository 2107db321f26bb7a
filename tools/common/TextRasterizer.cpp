/*
 * Wraps one FreeType library handle and one face sized once at construction. The constructor opens
 * both and caches the line metrics, and the destructor releases them. glyph renders a single
 * character and copies its coverage into an owned Glyph. measure and draw call glyph once per byte
 * of the text, so every character is rendered again on every call. Each byte is taken as a
 * character code on its own, so multi-byte text is not decoded.
 */
#include "TextRasterizer.h"

#include <stdexcept>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace tools {

namespace {
// The header keeps the FreeType handles as void*, so each use casts them back here.
FT_Face asFace(void* f) { return static_cast<FT_Face>(f); }
} // namespace

TextRasterizer::TextRasterizer(const std::string& fontPath, int pixelSize) : path_(fontPath) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) throw std::runtime_error("FreeType could not start");
    library_ = lib;
    FT_Face face = nullptr;
    // The library created above is released by hand before throwing, because a destructor does not
    // run for a constructor that throws.
    if (FT_New_Face(lib, fontPath.c_str(), 0, &face) != 0) {
        FT_Done_FreeType(lib);
        throw std::runtime_error(fontPath + ": cannot open the font (is fonts-dejavu-core installed?)");
    }
    face_ = face;
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) != 0) {
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
        throw std::runtime_error(fontPath + ": cannot set pixel size " + std::to_string(pixelSize));
    }
    // FreeType metrics are 26.6 fixed point, so adding 63 before shifting by 6 rounds up to whole
    // pixels: 1000 (15.6 px) becomes 16. The descender is negative in FreeType and is negated to
    // keep it positive.
    ascender_ = int((face->size->metrics.ascender + 63) >> 6);
    descender_ = int((-face->size->metrics.descender + 63) >> 6);
}

TextRasterizer::~TextRasterizer() {
    FT_Done_Face(asFace(face_));
    FT_Done_FreeType(static_cast<FT_Library>(library_));
}

TextRasterizer::Glyph TextRasterizer::glyph(uint32_t code) const {
    FT_Face face = asFace(face_);
    FT_UInt index = FT_Get_Char_Index(face, code);
    // Index 0 is FreeType's missing-glyph slot, so it is reported instead of drawing the font's
    // empty box.
    if (index == 0) {
        throw std::runtime_error(path_ + ": no glyph for character code " + std::to_string(code));
    }
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) {
        throw std::runtime_error(path_ + ": cannot render character code " + std::to_string(code));
    }
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    // A glyph with no rows, such as a space, passes whatever its pixel mode, since nothing is
    // copied.
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.rows > 0) {
        throw std::runtime_error(path_ + ": expected an 8-bit grey glyph bitmap");
    }
    Glyph g;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = int(bm.width);
    g.rows = int(bm.rows);
    // The advance is rounded to the nearest pixel: 600 (9.375 px) plus 32 is 632, and 632 >> 6 is
    // 9.
    g.advance = int((slot->advance.x + 32) >> 6);
    g.coverage.resize(size_t(g.width) * g.rows);
    for (int y = 0; y < g.rows; ++y) {
        for (int x = 0; x < g.width; ++x) {
            // The source rows are pitch bytes apart, which can be more than width, so each row is
            // copied separately into the packed width*rows buffer.
            g.coverage[size_t(y) * g.width + x] = bm.buffer[y * bm.pitch + x];
        }
    }
    return g;
}

int TextRasterizer::measure(const std::string& text) const {
    int w = 0;
    // Iterating as unsigned char maps bytes 128..255 to codes 128..255 instead of negative values.
    for (unsigned char c : text) w += glyph(c).advance;
    return w;
}

void TextRasterizer::draw(Image& image, int x, int baselineY, const std::string& text,
                          const Rgba& color) const {
    int pen = x;
    for (unsigned char c : text) {
        Glyph g = glyph(c);
        for (int y = 0; y < g.rows; ++y) {
            for (int i = 0; i < g.width; ++i) {
                float cov = g.coverage[size_t(y) * g.width + i] / 255.0f;
                // Coverage 0..255 becomes a 0..1 blend weight. top counts upward from the
                // baseline, so row y lands at baselineY - top + y.
                image.blend(pen + g.left + i, baselineY - g.top + y, color, cov);
            }
        }
        pen += g.advance;
    }
}

} // namespace tools
