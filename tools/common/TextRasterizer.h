// Text drawn from a TrueType font with FreeType at one pixel size: single
// glyph coverage bitmaps (for the .fnt atlas) and whole labels blended into
// an image (for the menu buttons). Hinted, 8-bit anti-aliased coverage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Image.h"

namespace tools {

class TextRasterizer {
public:
    struct Glyph {
        // Bitmap placement relative to the pen on the baseline: left is
        // pixels to the right, top is pixels above the baseline.
        int left = 0;
        int top = 0;
        int width = 0;
        int rows = 0;
        // Pen advance in whole pixels.
        int advance = 0;
        // width * rows coverage bytes, rows top-first.
        std::vector<uint8_t> coverage;
    };

    // Opens fontPath with an em of pixelSize pixels; throws
    // std::runtime_error naming the file when it cannot be read.
    TextRasterizer(const std::string& fontPath, int pixelSize);
    ~TextRasterizer();
    TextRasterizer(const TextRasterizer&) = delete;
    TextRasterizer& operator=(const TextRasterizer&) = delete;

    // Rasterises one character code; throws if the font cannot render it.
    Glyph glyph(uint32_t code) const;
    // Font line metrics in whole pixels (both positive).
    int ascender() const { return ascender_; }
    int descender() const { return descender_; }
    // Sum of the advances of text (kerning is not applied).
    int measure(const std::string& text) const;
    // Blends text into image with the pen starting at (x, baselineY).
    void draw(Image& image, int x, int baselineY, const std::string& text, const Rgba& color) const;

private:
    std::string path_;
    void* library_ = nullptr;
    void* face_ = nullptr;
    int ascender_ = 0;
    int descender_ = 0;
};

} // namespace tools
