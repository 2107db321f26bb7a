/*
 * Builds the test font in memory as little-endian 16-bit header fields, one advance byte per glyph
 * and then an atlas 16 cells wide and 6 cells high. Each glyph except the space fills the left
 * advance columns of its cell with 255; everything else stays 0.
 */
#include "font_fixture.h"

#include <cstddef>

using std::size_t;

namespace gfxtest {

namespace {
void put16(std::vector<uint8_t>& b, int v) {
    b.push_back(uint8_t(v & 0xFF));
    b.push_back(uint8_t((v >> 8) & 0xFF));
}
}  // namespace

int testFontAdvance(char c) {
    if (c == 'i') return 4;
    if (c == 'W') return 8;
    return 6;
}

std::vector<uint8_t> makeTestFont() {
    const int first = 32, count = 95;
    std::vector<uint8_t> b = {'V', 'F', 'N', 'T'};
    put16(b, 1);
    put16(b, TEST_CELL_W);
    put16(b, TEST_CELL_H);
    put16(b, TEST_BASELINE);
    put16(b, first);
    put16(b, count);
    for (int i = 0; i < count; ++i) b.push_back(uint8_t(testFontAdvance(char(first + i))));
    const int atlasW = 16 * TEST_CELL_W, atlasH = 6 * TEST_CELL_H;
    put16(b, atlasW);
    put16(b, atlasH);
    std::vector<uint8_t> atlas(size_t(atlasW) * atlasH, 0);
    for (int i = 0; i < count; ++i) {
        char c = char(first + i);
        if (c == ' ') continue;
        // Glyph i sits in cell column i % 16 and row i / 16, so 'A' (i = 33) lands in cell (1, 2)
        // at pixel (8, 16).
        int cx = (i % 16) * TEST_CELL_W, cy = (i / 16) * TEST_CELL_H;
        for (int y = 0; y < TEST_CELL_H; ++y) {
            for (int x = 0; x < testFontAdvance(c); ++x) atlas[size_t(cy + y) * atlasW + cx + x] = 255;
        }
    }
    b.insert(b.end(), atlas.begin(), atlas.end());
    return b;
}

}  // namespace gfxtest
