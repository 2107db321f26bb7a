// A tiny font in the ".fnt" layout, built byte by byte so the tests do not
// depend on the font tool.
#pragma once

#include <cstdint>
#include <vector>

namespace gfxtest {

// Cell size of the test font, atlas pixels.
const int TEST_CELL_W = 8;
const int TEST_CELL_H = 8;
const int TEST_BASELINE = 6;

// ASCII 32-126. Every glyph but the space is a solid block covering the
// left advance(c) columns of its cell; advance is 4 for 'i', 8 for 'W' and 6
// otherwise. Trailing bytes may be appended by tests.
std::vector<uint8_t> makeTestFont();

// Advance of c in the test font.
int testFontAdvance(char c);

}  // namespace gfxtest
