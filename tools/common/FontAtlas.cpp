/*
 * Turns a TrueType font into a fixed-cell glyph atlas, writes it as ".fnt" bytes and parses those
 * bytes back. buildFontAtlas starts from the cell height and steps the pixel size down until
 * glyphsFit accepts every glyph, then copies each glyph's coverage into its grid cell. encodeFnt
 * writes the fields in header order through ByteWriter. decodeFnt reads them back in the same
 * order through a bounds-checked Reader and rejects atlases too small for their grid.
 */
#include "FontAtlas.h"

#include <algorithm>
#include <stdexcept>

#include "ByteWriter.h"
#include "TextRasterizer.h"

namespace tools {

namespace {

// True when every glyph of the rasterizer fits its cell with a one-pixel
// margin at the bottom and right (the neighbouring cells stay clean under
// bilinear filtering).
bool glyphsFit(const TextRasterizer& font, int cellW, int cellH) {
    // The same baseline formula as buildFontAtlas, so this test checks exactly the placement it
    // will use.
    int baseline = 1 + font.ascender();
    if (baseline + font.descender() > cellH - 1) return false;
    for (int c = FontAtlas::kFirstChar; c < FontAtlas::kFirstChar + FontAtlas::kCount; ++c) {
        TextRasterizer::Glyph g = font.glyph(uint32_t(c));
        // Glyphs without a bitmap, such as space, skip all checks, including the advance check.
        if (g.rows == 0) continue;
        int left = std::max(g.left, 0);
        if (left + g.width > cellW - 1) return false;
        // Advances are stored as one byte each, so they must be at most 255 and no wider than a
        // cell.
        if (g.advance > 255 || g.advance > cellW) return false;
        // The glyph must start at or below the cell top and end above the last row, which stays as
        // the margin.
        if (baseline - g.top < 0 || baseline - g.top + g.rows > cellH - 1) return false;
    }
    return true;
}

} // namespace

FontAtlas buildFontAtlas(const std::string& fontPath, int cellW, int cellH) {
    // Each trial constructs a fresh rasterizer at the next smaller size.
    int size = cellH;
    while (size > 4 && !glyphsFit(TextRasterizer(fontPath, size), cellW, cellH)) --size;
    // Reaching size 4 counts as failure; that size is never itself tried.
    if (size <= 4) throw std::runtime_error(fontPath + ": glyphs do not fit the cells");

    TextRasterizer font(fontPath, size);
    FontAtlas atlas;
    atlas.cellW = cellW;
    atlas.cellH = cellH;
    atlas.baseline = 1 + font.ascender();
    atlas.atlasW = FontAtlas::kColumns * cellW;
    // This rounds up: 95 glyphs over 16 columns give 6 rows, the last holding 15 glyphs.
    int rows = (FontAtlas::kCount + FontAtlas::kColumns - 1) / FontAtlas::kColumns;
    atlas.atlasH = rows * cellH;
    atlas.advance.resize(FontAtlas::kCount);
    // The zero fill keeps cell margins and the unused last cell empty.
    atlas.coverage.assign(size_t(atlas.atlasW) * atlas.atlasH, 0);
    for (int i = 0; i < FontAtlas::kCount; ++i) {
        TextRasterizer::Glyph g = font.glyph(uint32_t(FontAtlas::kFirstChar + i));
        atlas.advance[i] = uint8_t(g.advance);
        // Glyphs with a negative left bearing start at the pen instead.
        int x0 = (i % FontAtlas::kColumns) * cellW + std::max(g.left, 0);
        // The glyph's top row sits g.top rows above the baseline. With baseline 12 and top 9, it
        // starts 3 rows below the cell top.
        int y0 = (i / FontAtlas::kColumns) * cellH + atlas.baseline - g.top;
        for (int y = 0; y < g.rows; ++y) {
            for (int x = 0; x < g.width; ++x) {
                // glyphsFit already proved each bitmap stays inside its cell at this size, so
                // writes never cross into a neighbour.
                atlas.coverage[size_t(y0 + y) * atlas.atlasW + x0 + x] =
                    g.coverage[size_t(y) * g.width + x];
            }
        }
    }
    return atlas;
}

std::vector<uint8_t> encodeFnt(const FontAtlas& atlas) {
    ByteWriter out;
    // Iterating the std::string yields exactly 4 bytes, with no terminator.
    for (char c : std::string("VFNT")) out.u8(uint8_t(c));
    out.u16(1);
    out.u16(uint16_t(atlas.cellW));
    out.u16(uint16_t(atlas.cellH));
    out.u16(uint16_t(atlas.baseline));
    out.u16(uint16_t(atlas.firstChar));
    out.u16(uint16_t(atlas.count));
    // No length prefix is written; the count field just before gives the number of bytes.
    out.raw(atlas.advance);
    out.u16(uint16_t(atlas.atlasW));
    out.u16(uint16_t(atlas.atlasH));
    out.raw(atlas.coverage);
    return out.bytes();
}

namespace {

class Reader {
public:
    Reader(const std::vector<uint8_t>& b, const std::string& source) : bytes_(b), source_(source) {}
    void need(size_t n, const char* what) const {
        // Comparing against the bytes left, rather than computing pos_ + n, keeps a huge n from
        // wrapping.
        if (n > bytes_.size() - pos_) {
            throw std::runtime_error(source_ + ": truncated at byte " + std::to_string(pos_) +
                                     " while reading " + what);
        }
    }
    uint16_t u16(const char* what) {
        need(2, what);
        uint16_t v = uint16_t(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    std::vector<uint8_t> block(size_t n, const char* what) {
        need(n, what);
        std::vector<uint8_t> v(bytes_.begin() + long(pos_), bytes_.begin() + long(pos_ + n));
        pos_ += n;
        return v;
    }
    size_t remaining() const { return bytes_.size() - pos_; }

private:
    const std::vector<uint8_t>& bytes_;
    std::string source_;
    size_t pos_ = 0;
};

} // namespace

FontAtlas decodeFnt(const std::vector<uint8_t>& bytes, const std::string& source) {
    Reader in(bytes, source);
    std::vector<uint8_t> magic = in.block(4, "the magic \"VFNT\"");
    if (std::string(magic.begin(), magic.end()) != "VFNT") {
        throw std::runtime_error(source + ": not a font file (expected \"VFNT\")");
    }
    uint16_t version = in.u16("the version");
    if (version != 1) throw std::runtime_error(source + ": unsupported version " + std::to_string(version));
    FontAtlas a;
    a.cellW = in.u16("cellW");
    a.cellH = in.u16("cellH");
    a.baseline = in.u16("baseline");
    a.firstChar = in.u16("firstChar");
    a.count = in.u16("count");
    // The advances come before the atlas size, matching encodeFnt's order.
    a.advance = in.block(size_t(a.count), "the advances");
    a.atlasW = in.u16("atlasW");
    a.atlasH = in.u16("atlasH");
    // These checks guarantee that cellPixel stays inside coverage for any glyph index below count
    // and any x, y inside a cell.
    int rows = (a.count + FontAtlas::kColumns - 1) / FontAtlas::kColumns;
    if (a.cellW == 0 || a.cellH == 0 || a.atlasW < FontAtlas::kColumns * a.cellW ||
        a.atlasH < rows * a.cellH) {
        throw std::runtime_error(source + ": atlas smaller than its cells");
    }
    a.coverage = in.block(size_t(a.atlasW) * a.atlasH, "the coverage atlas");
    // The data must end exactly after the coverage block.
    if (in.remaining() != 0) throw std::runtime_error(source + ": trailing bytes after the atlas");
    return a;
}

} // namespace tools
