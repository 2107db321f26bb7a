// GFont: a bitmap font drawn as textured quads. Held through GFontRef.
//
// File format (".fnt", this layer's own; little-endian, uncompressed):
//   char[4]  magic "VFNT"
//   u16      version, 1
//   u16      cellW, cellH    glyph cell size in atlas pixels (both > 0)
//   u16      baseline        pixels from the cell top to the baseline (<= cellH)
//   u16      firstChar       code of glyph 0 (32)
//   u16      count           number of glyphs (95: ASCII 32-126);
//                            firstChar + count <= 256
//   u8       advance[count]  horizontal advance of each glyph, atlas pixels
//   u16      atlasW, atlasH  atlas size; at least 16 cells wide and
//                            ceil(count / 16) cells high
//   u8       coverage[atlasW * atlasH]
//                            glyph coverage 0-255, rows top first; glyph i
//                            occupies cell (i mod 16, i div 16)
// Anything after the atlas is ignored.
//
// Choices: size is the line height in pixels; the extent returned by draw2D
// is (sum of advances * size / cellH, size). Characters outside the font are
// drawn as '?'. The outline, when its alpha is above 0, is the text drawn
// first in the outline colour at one-pixel offsets in eight directions.
// Without an OpenGL context a font still loads (its texture has GL id 0).
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "G3D/Color4.h"
#include "G3D/CoordinateFrame.h"
#include "G3D/GImage.h"
#include "G3D/ReferenceCount.h"
#include "G3D/Texture.h"
#include "G3D/Vector2.h"
#include "G3D/platform.h"

namespace G3D {

class RenderDevice;
class GFont;
typedef ReferenceCountedPointer<GFont> GFontRef;

class GFont : public ReferenceCountedObject {
public:
    // A font file that is missing, truncated or inconsistent. what() is
    // fileRefusalText(reason, filename), as every file refusal reads.
    class Error : public std::runtime_error {
    public:
        Error(const std::string& reason, const std::string& filename);
        std::string reason;
        std::string filename;
    };

    enum XAlign { XALIGN_RIGHT, XALIGN_LEFT, XALIGN_CENTER };
    enum YAlign { YALIGN_TOP, YALIGN_BASELINE, YALIGN_CENTER, YALIGN_BOTTOM };
    enum Spacing { PROPORTIONAL_SPACING, FIXED_SPACING };

    // The only version this reader accepts.
    static constexpr int FILE_VERSION = 1;
    // Largest font file read, 65 MB: the fixed part (header, 256 advances,
    // atlas size: 276 bytes) and an atlas of at most GImage::MAX_PIXELS
    // one-byte pixels (64 MB), rounded up to a whole MB.
    static constexpr int64 MAX_FILE_BYTES = GImage::MAX_PIXELS + (int64(1) << 20);

    // Loads a font file; records it as used. Throws GFont::Error (or
    // FileRefused when the file cannot be read, or, unread, when it holds
    // more than MAX_FILE_BYTES).
    static GFontRef fromFile(const std::string& filename);

    // Parses a font held in memory; name is used in messages. Throws
    // GFont::Error.
    static GFontRef fromMemory(const std::string& name, const uint8* data, size_t size);

    // Draws text in 2-D mode with its reference point at pos (window pixels)
    // and returns the drawn extent (width, height). size is the line height
    // in pixels.
    Vector2 draw2D(RenderDevice* rd, const std::string& text, const Vector2& pos, double size = 12,
                   const Color4& color = Color4(0, 0, 0, 1), const Color4& outline = Color4::clear(),
                   XAlign xalign = XALIGN_LEFT, YAlign yalign = YALIGN_TOP,
                   Spacing spacing = PROPORTIONAL_SPACING) const;

    // The extent draw2D would return, without drawing.
    Vector2 get2DStringBounds(const std::string& text, double size = 12,
                              Spacing spacing = PROPORTIONAL_SPACING) const;

    // Text placed in 3-D. Choice: draws nothing (no caller reaches it).
    void draw3D(RenderDevice* rd, const std::string& text, const CoordinateFrame& cframe,
                double size = 0.1, const Color4& color = Color4(0, 0, 0, 1),
                const Color4& outline = Color4::clear(), XAlign xalign = XALIGN_LEFT,
                YAlign yalign = YALIGN_TOP, Spacing spacing = PROPORTIONAL_SPACING) const;

    const std::string& name() const { return m_name; }
    int cellWidth() const { return m_cellW; }
    int cellHeight() const { return m_cellH; }
    int baseline() const { return m_baseline; }
    int firstChar() const { return m_firstChar; }
    int numGlyphs() const { return static_cast<int>(m_advance.size()); }
    // Advance of character c in atlas pixels (that of '?' for characters
    // outside the font).
    int advance(unsigned char c) const;
    // Coverage atlas (atlasWidth() x atlasHeight(), rows top first).
    const std::vector<uint8>& coverage() const { return m_coverage; }
    int atlasWidth() const { return m_atlasW; }
    int atlasHeight() const { return m_atlasH; }
    // The atlas as an RGBA8 texture (white, alpha = coverage).
    const TextureRef& texture() const { return m_texture; }

private:
    GFont() {}
    // Glyph index for c, or -1 when neither c nor '?' is in the font.
    int glyph(unsigned char c) const;
    void drawString(RenderDevice* rd, const std::string& text, float x, float y, float scale,
                    Spacing spacing) const;

    std::string m_name;
    int m_cellW = 0;
    int m_cellH = 0;
    int m_baseline = 0;
    int m_firstChar = 0;
    std::vector<uint8> m_advance;
    int m_atlasW = 0;
    int m_atlasH = 0;
    std::vector<uint8> m_coverage;
    TextureRef m_texture;
};

}  // namespace G3D
