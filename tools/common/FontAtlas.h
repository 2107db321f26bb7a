// The game's bitmap font file (".fnt"): printable ASCII rasterised into a
// grid of equal cells. Layout, little-endian:
//   "VFNT", u16 version (1), u16 cellW, u16 cellH, u16 baseline,
//   u16 firstChar (32), u16 count (95), u8 advance[count],
//   u16 atlasW, u16 atlasH, u8 coverage[atlasW * atlasH] (rows top-first).
// Glyph i (character firstChar + i) fills the cell at column i mod 16,
// row i div 16, so atlasW = 16 cellW and atlasH = 6 cellH here. The pen
// position is the cell's left edge; baseline is the pixel row (from the
// cell top) the glyphs stand on; advance[i] is in cell pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct FontAtlas {
    static constexpr int kColumns = 16;
    static constexpr int kFirstChar = 32;
    static constexpr int kCount = 95;

    int cellW = 0;
    int cellH = 0;
    int baseline = 0;
    int firstChar = kFirstChar;
    int count = kCount;
    std::vector<uint8_t> advance;
    int atlasW = 0;
    int atlasH = 0;
    std::vector<uint8_t> coverage;

    // Coverage of pixel (x, y) of glyph i's cell; the caller keeps all in range.
    uint8_t cellPixel(int i, int x, int y) const {
        int cx = (i % kColumns) * cellW + x;
        int cy = (i / kColumns) * cellH + y;
        return coverage[size_t(cy) * atlasW + cx];
    }
};

// Rasterises ASCII 32..126 of a TrueType font into cellW x cellH cells at
// the largest pixel size whose line (ascender + descender) and glyphs fit
// with a one-pixel margin. Throws std::runtime_error on failure.
FontAtlas buildFontAtlas(const std::string& fontPath, int cellW, int cellH);

// The ".fnt" bytes of an atlas.
std::vector<uint8_t> encodeFnt(const FontAtlas& atlas);
// Parses ".fnt" bytes, checking magic, version, counts and every size
// against the data length; throws std::runtime_error naming source.
FontAtlas decodeFnt(const std::vector<uint8_t>& bytes, const std::string& source);

} // namespace tools
