/*
 * Loads a bitmap font from a binary layout (four-byte magic, version, cell size, baseline, first
 * character, glyph count, one advance byte per glyph, atlas size, then one coverage byte per atlas
 * pixel) and turns it into a white RGBA texture whose alpha is the coverage. Glyphs sit in cells
 * of m_cellW by m_cellH, 16 to an atlas row, in code order from m_firstChar. get2DStringBounds
 * measures text and drawString emits one textured quad per glyph. draw2D aligns the text, sets up
 * blending and the texture, and draws an optional outline and then the fill. Bad files raise
 * Error, which carries the reason and the file name.
 */
#include "G3D/GFont.h"

#include <cstring>

#include "G3D/BinaryInput.h"
#include "G3D/RenderDevice.h"
#include "G3D/fileutils.h"

namespace G3D {

namespace {
// Glyph cells per atlas row.
const int CELLS_PER_ROW = 16;
}  // namespace

GFont::Error::Error(const std::string& r, const std::string& f)
    : std::runtime_error(fileRefusalText(r, f)), reason(r), filename(f) {}

GFontRef GFont::fromFile(const std::string& filename) {
    std::string bytes = readWholeFile(filename, MAX_FILE_BYTES);
    return fromMemory(filename, reinterpret_cast<const uint8*>(bytes.data()), bytes.size());
}

GFontRef GFont::fromMemory(const std::string& name, const uint8* data, size_t size) {
    GFont* f = new GFont();
    GFontRef ref(f);
    f->m_name = name;
    BinaryInput in(data, int64(size), G3D_LITTLE_ENDIAN, false, false);
    try {
        char magic[4];
        in.readBytes(magic, 4);
        // Header offsets used in the messages: magic 0-3, version 4-5, cell width 6-7, cell height
        // 8-9, baseline 10-11, first character 12-13, count 14-15.
        if (std::memcmp(magic, "VFNT", 4) != 0) throw Error("Not a font file (no VFNT magic at byte 0)", name);
        int version = in.readUInt16();
        if (version != FILE_VERSION) {
            throw Error("Unsupported font version " + std::to_string(version) + " (byte 4)", name);
        }
        f->m_cellW = in.readUInt16();
        f->m_cellH = in.readUInt16();
        f->m_baseline = in.readUInt16();
        f->m_firstChar = in.readUInt16();
        int count = in.readUInt16();
        if (f->m_cellW == 0 || f->m_cellH == 0) throw Error("Font cell size is zero (bytes 6 to 9)", name);
        if (f->m_baseline > f->m_cellH) throw Error("Font baseline lies below the cell (byte 10)", name);
        // The glyphs must fit in codes 0-255: first 32 with count 95 ends at 127 and passes, while
        // first 200 with count 60 reaches 260 and fails.
        if (count == 0 || f->m_firstChar + count > 256) {
            throw Error("Font glyph range is outside 0-255 (bytes 12 to 15)", name);
        }
        f->m_advance.resize(size_t(count));
        // The advance bytes begin at byte 16, so the atlas size sits at byte 16 + count.
        in.readBytes(f->m_advance.data(), count);
        const int64 atlasSizeAt = in.getPosition();
        f->m_atlasW = in.readUInt16();
        f->m_atlasH = in.readUInt16();
        // Rows are rounded up. For example, 95 glyphs need 6 rows, so 8x16 cells need an atlas of
        // at least 128x96.
        int rows = (count + CELLS_PER_ROW - 1) / CELLS_PER_ROW;
        if (f->m_atlasW < CELLS_PER_ROW * f->m_cellW || f->m_atlasH < rows * f->m_cellH) {
            throw Error("Font atlas is smaller than its glyph cells (byte " + std::to_string(atlasSizeAt) + ")", name);
        }
        int64 atlasBytes = int64(f->m_atlasW) * int64(f->m_atlasH);
        // The remaining length is checked before the resize, so a bad size cannot cause a huge
        // allocation, and the message gives the exact shortfall. Bytes after the atlas are
        // allowed.
        if (in.getLength() - in.getPosition() < atlasBytes) {
            throw Error("Font file is truncated: its atlas needs " + std::to_string(atlasBytes) + " bytes from byte " +
                            std::to_string(in.getPosition()) + ", the file has " + std::to_string(in.getLength()),
                        name);
        }
        f->m_coverage.resize(size_t(atlasBytes));
        in.readBytes(f->m_coverage.data(), atlasBytes);
    } catch (const BinaryInput::EndOfFile&) {
        // Any other short read is reported the same way, with the length of the file.
        throw Error("Font file is truncated (it ends at byte " + std::to_string(in.getLength()) + ")", name);
    }

    // RGB is kept white so that, under TEX_MODULATE, the colour set in draw2D alone tints the
    // glyphs.
    std::vector<uint8> rgba(f->m_coverage.size() * 4);
    for (size_t i = 0; i < f->m_coverage.size(); ++i) {
        rgba[4 * i + 0] = 255;
        rgba[4 * i + 1] = 255;
        rgba[4 * i + 2] = 255;
        rgba[4 * i + 3] = f->m_coverage[i];
    }
    f->m_texture = Texture::fromMemory(name, rgba.data(), TextureFormat::RGBA8, f->m_atlasW, f->m_atlasH,
                                       TextureFormat::RGBA8, Texture::CLAMP, Texture::BILINEAR_NO_MIPMAP,
                                       Texture::DIM_2D);
    return ref;
}

int GFont::glyph(unsigned char c) const {
    int i = int(c) - m_firstChar;
    // Only printable ASCII (32-126) inside the font's range maps to itself. For example, with
    // first character 32, 'A' (65) gives 33 and a tab gives the glyph for '?' (31). The result is
    // -1 when the font lacks '?' too.
    if (c >= 32 && c <= 126 && i >= 0 && i < numGlyphs()) return i;
    i = int('?') - m_firstChar;
    return (i >= 0 && i < numGlyphs()) ? i : -1;
}

int GFont::advance(unsigned char c) const {
    int g = glyph(c);
    // A character with no glyph takes no horizontal space.
    return g < 0 ? 0 : m_advance[size_t(g)];
}

Vector2 GFont::get2DStringBounds(const std::string& text, double size, Spacing spacing) const {
    // Height is always size. For example, with a cell height of 16 and a size of 32 the scale is
    // 2, and a 7-pixel advance adds 14.
    double scale = size / m_cellH;
    double w = 0;
    for (unsigned char c : text) {
        w += (spacing == FIXED_SPACING) ? m_cellW : advance(c);
    }
    return Vector2(float(w * scale), float(size));
}

void GFont::drawString(RenderDevice* rd, const std::string& text, float x, float y, float scale,
                       Spacing spacing) const {
    float cw = m_cellW * scale, ch = m_cellH * scale;
    rd->beginPrimitive(RenderDevice::QUADS);
    for (unsigned char c : text) {
        int g = glyph(c);
        // Fixed spacing advances a whole cell; proportional spacing advances by the glyph's own
        // width.
        float adv = (spacing == FIXED_SPACING) ? cw : (g < 0 ? 0.0f : m_advance[size_t(g)] * scale);
        // A space only moves the pen. A missing glyph draws nothing and, under proportional
        // spacing, does not move it.
        if (g >= 0 && c != ' ') {
            int col = g % CELLS_PER_ROW, row = g / CELLS_PER_ROW;
            float u0 = float(col * m_cellW) / m_atlasW, u1 = float((col + 1) * m_cellW) / m_atlasW;
            // v0 is the top of the cell, matching screen y that grows downward; every quad spans
            // the full cell even when the glyph is narrower.
            float v0 = float(row * m_cellH) / m_atlasH, v1 = float((row + 1) * m_cellH) / m_atlasH;
            // Fixed spacing centres the glyph in its cell.
            float gx = (spacing == FIXED_SPACING) ? x + (cw - m_advance[size_t(g)] * scale) * 0.5f : x;
            rd->setTexCoord(0, Vector2(u0, v0));
            // Corners are sent top-left, bottom-left, bottom-right, top-right.
            rd->sendVertex(Vector2(gx, y));
            rd->setTexCoord(0, Vector2(u0, v1));
            rd->sendVertex(Vector2(gx, y + ch));
            rd->setTexCoord(0, Vector2(u1, v1));
            rd->sendVertex(Vector2(gx + cw, y + ch));
            rd->setTexCoord(0, Vector2(u1, v0));
            rd->sendVertex(Vector2(gx + cw, y));
        }
        x += adv;
    }
    rd->endPrimitive();
}

Vector2 GFont::draw2D(RenderDevice* rd, const std::string& text, const Vector2& pos, double size,
                      const Color4& color, const Color4& outline, XAlign xalign, YAlign yalign,
                      Spacing spacing) const {
    Vector2 bounds = get2DStringBounds(text, size, spacing);
    // With no device the call only measures the text.
    if (rd == nullptr) return bounds;
    float scale = float(size / m_cellH);
    float x = pos.x, y = pos.y;
    switch (xalign) {
    case XALIGN_LEFT: break;
    case XALIGN_CENTER: x -= bounds.x * 0.5f; break;
    case XALIGN_RIGHT: x -= bounds.x; break;
    }
    switch (yalign) {
    case YALIGN_TOP: break;
    case YALIGN_CENTER: y -= bounds.y * 0.5f; break;
    // Baseline alignment lifts the text by the scaled baseline, so pos.y lands on the baseline.
    case YALIGN_BASELINE: y -= m_baseline * scale; break;
    case YALIGN_BOTTOM: y -= bounds.y; break;
    }

    rd->pushState();
    rd->setBlendFunc(RenderDevice::BLEND_SRC_ALPHA, RenderDevice::BLEND_ONE_MINUS_SRC_ALPHA);
    rd->setTexture(0, m_texture);
    rd->setTextureCombineMode(0, RenderDevice::TEX_MODULATE);
    // The identity matrix makes the atlas fractions from drawString reach the texture unchanged.
    rd->setTextureMatrix(0, Matrix4());
    // The outline is the text drawn at the 8 one-pixel neighbour offsets beneath the fill; a fully
    // transparent outline skips those passes.
    if (outline.a > 0) {
        rd->setColor(outline);
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0) continue;
                drawString(rd, text, x + dx, y + dy, scale, spacing);
            }
        }
    }
    rd->setColor(color);
    drawString(rd, text, x, y, scale, spacing);
    // Restores the blending, texture and colour that were in place before the draw.
    rd->popState();
    return bounds;
}

void GFont::draw3D(RenderDevice*, const std::string&, const CoordinateFrame&, double, const Color4&,
                   const Color4&, XAlign, YAlign, Spacing) const {}

}  // namespace G3D
