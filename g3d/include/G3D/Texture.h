// Texture: an image in OpenGL texture memory (2-D, non-power-of-two 2-D or
// cube map), with the CPU-side facts about it.
//
// Works without an OpenGL context: the image is then decoded, checked and
// sized, but nothing is uploaded and openGLID() is 0. A texture that outlives
// the context is released without GL calls. Held through TextureRef.
//
// Choices of this layer:
//  - image row 0 (the top) is texture t = 0; copies of the screen are the
//    exception and report invertY() (see copyFromScreen);
//  - DIM_2D takes any size (no rescaling to powers of two);
//  - mipmaps are made by glGenerateMipmap; anisotropy is clamped to the
//    driver's maximum and ignored without GL_EXT_texture_filter_anisotropic;
//  - brightening multiplies 8-bit channels and clamps at 255 before upload;
//  - the default anisotropy is 1 (off).
#pragma once

#include <string>

#include "G3D/Rect2D.h"
#include "G3D/ReferenceCount.h"
#include "G3D/TextureFormat.h"
#include "G3D/Vector2.h"
#include "G3D/platform.h"

namespace G3D {

class GImage;
class Texture;
typedef ReferenceCountedPointer<Texture> TextureRef;

class Texture : public ReferenceCountedObject {
public:
    enum WrapMode {
        TILE,
        // Clamp to the edge texel.
        CLAMP,
        // Outside [0, 1] reads zero (shadow maps).
        ZERO
    };

    enum InterpolateMode {
        TRILINEAR_MIPMAP,
        BILINEAR_MIPMAP,
        BILINEAR_NO_MIPMAP,
        // Nearest texel, no mipmaps.
        NO_INTERPOLATION
    };

    enum Dimension {
        DIM_2D,
        // A plain GL_TEXTURE_2D of any size, sampled with coordinates in [0, 1].
        DIM_2D_NPOT,
        // Six faces in the order +X, -X, +Y, -Y, +Z, -Z.
        DIM_CUBE_MAP
    };

    // How the texture is sampled.
    class Settings {
    public:
        WrapMode wrapMode = TILE;
        InterpolateMode interpolateMode = TRILINEAR_MIPMAP;
        float maxAnisotropy = 1.0f;

        Settings() {}
        Settings(WrapMode w, InterpolateMode i, float aniso = 1.0f)
            : wrapMode(w), interpolateMode(i), maxAnisotropy(aniso) {}
        static const Settings& defaults();
    };

    // What is done to the image before upload.
    class PreProcess {
    public:
        float brighten = 1.0f;

        PreProcess() {}
        static const PreProcess& defaults();
    };

    // Loads an image file (PNG, JPEG, TGA, ICO). For DIM_CUBE_MAP, filename
    // holds a '*' that is replaced by each of the suffixes "rt", "lf", "up",
    // "dn", "bk", "ft" (+X, -X, +Y, -Y, +Z, -Z). Throws GImage::Error when a
    // file is missing or cannot be decoded.
    static TextureRef fromFile(const std::string& filename,
                               const TextureFormat* desiredFormat = TextureFormat::AUTO,
                               WrapMode wrap = TILE,
                               InterpolateMode interpolate = TRILINEAR_MIPMAP,
                               Dimension dimension = DIM_2D,
                               double brighten = 1.0,
                               double maxAnisotropy = 1.0);

    // The same with the sampling and preprocessing given as records.
    static TextureRef fromFile(const std::string& filename,
                               const TextureFormat* desiredFormat,
                               Dimension dimension,
                               const Settings& settings = Settings::defaults(),
                               const PreProcess& preprocess = PreProcess::defaults());

    // A texture from raw texels: width * height texels of bytesFormat (RGB8,
    // RGBA8 or L8), rows top first. For a cube map, bytes holds the six faces
    // one after the other.
    static TextureRef fromMemory(const std::string& name, const uint8* bytes,
                                 const TextureFormat* bytesFormat, int width, int height,
                                 const TextureFormat* desiredFormat = TextureFormat::AUTO,
                                 WrapMode wrap = TILE,
                                 InterpolateMode interpolate = TRILINEAR_MIPMAP,
                                 Dimension dimension = DIM_2D);

    // A texture from an image in memory. For DIM_CUBE_MAP the one image is
    // used for all six faces.
    static TextureRef fromGImage(const std::string& name, const GImage& image,
                                 const TextureFormat* desiredFormat = TextureFormat::AUTO,
                                 Dimension dimension = DIM_2D,
                                 const Settings& settings = Settings::defaults());

    // A cube map from six images in face order +X, -X, +Y, -Y, +Z, -Z, all
    // of one size.
    static TextureRef fromSixGImages(const std::string& name, const GImage* const faces[6],
                                     const TextureFormat* desiredFormat = TextureFormat::AUTO,
                                     const Settings& settings = Settings::defaults());

    // A zero-filled texture (choice: zero-filled, so its first use reads
    // black).
    static TextureRef createEmpty(const std::string& name, int width, int height,
                                  const TextureFormat* desiredFormat = TextureFormat::RGBA8,
                                  Dimension dimension = DIM_2D,
                                  WrapMode wrap = TILE,
                                  InterpolateMode interpolate = TRILINEAR_MIPMAP);

    ~Texture();

    // Copies the back buffer within rect (2-D coordinates: origin top left,
    // y down, window pixels) into the lower-left corner of this texture.
    // Afterwards invertY() is true, because the copy holds the screen's
    // bottom row first. Does nothing without a context. Choice: while the
    // render device draws into its offscreen multisampled buffer, that
    // buffer is the screen (its samples resolved).
    void copyFromScreen(const Rect2D& rect);

    // True when row 0 of the texture is the bottom of the picture (screen
    // copies). The render device then flips t for this texture's unit.
    bool invertY() const { return m_invertY; }

    int width() const { return m_width; }
    int height() const { return m_height; }
    Rect2D rect2DBounds() const;
    Vector2 vector2Bounds() const;
    const std::string& name() const { return m_name; }
    const TextureFormat* format() const { return m_format; }
    Dimension dimension() const { return m_dimension; }
    const Settings& settings() const { return m_settings; }
    // False when the format has an alpha channel.
    bool opaque() const { return m_format->opaque; }
    // GL texture name; 0 when there was no context at creation.
    unsigned int openGLID() const { return m_glID; }
    // GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP.
    unsigned int openGLTextureTarget() const;
    bool hasMipMaps() const { return m_mipmaps; }

    // Bytes this texture takes in texture memory (mip chain counted as 4/3).
    size_t sizeInMemory() const;

    // Bytes of all live textures.
    static size_t sizeOfAllTexturesInMemory();

private:
    // copyFromScreen from the bound (offscreen) read frame buffer; GL window
    // coordinates.
    void blitFromFramebuffer(int x, int y, int w, int h);
    Texture(const std::string& name, const TextureFormat* format, Dimension dim,
            const Settings& settings, int width, int height);

    // Uploads faces (one, or six for a cube) of width x height texels of
    // srcChannels bytes each; does nothing without a context.
    void upload(const uint8* const faces[], int numFaces, int srcChannels);
    void applySettings();
    static TextureRef fromImages(const std::string& name, const GImage* const images[], int numFaces,
                                 const TextureFormat* desiredFormat, Dimension dim,
                                 const Settings& settings, float brighten);
    static TextureRef fromSixGImagesBrightened(const std::string& name, const GImage* const faces[6],
                                               const TextureFormat* desiredFormat,
                                               const Settings& settings, float brighten);

    std::string m_name;
    const TextureFormat* m_format;
    Dimension m_dimension;
    Settings m_settings;
    int m_width;
    int m_height;
    unsigned int m_glID = 0;
    // Context the GL object belongs to (GLCaps::contextGeneration).
    unsigned int m_context = 0;
    bool m_mipmaps = false;
    bool m_invertY = false;
};

}  // namespace G3D
