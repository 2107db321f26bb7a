/*
 * Builds GL textures from images, raw texels or nothing, and copies screen regions into them. The
 * image and memory factories resolve a format and convert each face to the format's upload channel
 * count, with optional brightening. Every factory constructs the Texture, which adds its estimated
 * size to a process-wide total, and calls upload only when a GL context exists. Upload creates the
 * GL object and sends level 0, then either its own box-filtered mip levels or a driver request for
 * them, then the wrap and filter settings. The object is tied to the context generation at upload;
 * the destructor and copyFromScreen touch it only while that generation is current.
 */
#include "G3D/Texture.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "G3D/GImage.h"
#include "G3D/GLCaps.h"
#include "G3D/debugAssert.h"

namespace G3D {

namespace {

// Running total of sizeInMemory over every live Texture, in a function-local static so it is
// initialised on first use; the constructor adds to it and the destructor subtracts.
size_t& liveBytes() {
    static size_t n = 0;
    return n;
}

// Index f of this table names the file that fromFile uploads to face target
// GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, so the order here fixes which file lands on which cube face.
const char* const CUBE_SUFFIX[6] = {"rt", "lf", "up", "dn", "bk", "ft"};

// Only the two mip-map modes make the constructor set m_mipmaps, which drives the 4/3 size
// estimate, the level generation in upload and the regeneration after copyFromScreen.
bool usesMipmaps(Texture::InterpolateMode m) {
    return m == Texture::TRILINEAR_MIPMAP || m == Texture::BILINEAR_MIPMAP;
}

// Zero and negatives are rejected; n & (n - 1) clears the lowest set bit, so it is zero only with
// a single bit set: 64 gives 64 & 63 = 0, while 48 gives 48 & 47 = 32.
bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// The next mip-map level of a w x h image of 8-bit channels (both sizes
// powers of two, not both 1): each texel the mean of its 2 x 2 block (of its
// pair when one size is already 1), averaging the texels along x and then
// the two rows, each rounded half up: the rounding of the software
// rasteriser's own mip-map generation, so the levels are the ones it makes.
void halveImage(const uint8* src, int w, int h, int channels, std::vector<uint8>& dst) {
    const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    // When a size is already 1 the step along it is 0, so the pair reads the same texel twice and
    // its mean is that texel: a 4 x 1 row starting 10, 13 gives top (10 + 13 + 1) >> 1 = 12,
    // bottom also 12, and out (12 + 12 + 1) >> 1 = 12.
    const int dx = w > 1 ? channels : 0;
    const size_t dy = h > 1 ? size_t(w) * channels : 0;
    dst.resize(size_t(nw) * nh * channels);
    uint8* out = dst.data();
    for (int y = 0; y < nh; ++y) {
        // Source rows and columns are doubled only along the axes that are halved, matching nw and
        // nh.
        const uint8* row = src + size_t(h > 1 ? 2 * y : y) * w * channels;
        for (int x = 0; x < nw; ++x) {
            const uint8* p = row + size_t(w > 1 ? 2 * x : x) * channels;
            for (int c = 0; c < channels; ++c) {
                // A full 2 x 2 block with rows 10, 13 and 20, 21 gives top 12, bottom (20 + 21 +
                // 1) >> 1 = 21 and the texel (12 + 21 + 1) >> 1 = 17.
                const int top = (p[c] + p[c + dx] + 1) >> 1;
                const int bottom = (p[c + dy] + p[c + dy + dx] + 1) >> 1;
                *out++ = uint8((top + bottom + 1) >> 1);
            }
        }
    }
}

// Expands or converts n texels of srcChannels bytes into dstChannels bytes
// (1 = luminance, 3 = RGB, 4 = RGBA), brightening the colour channels.
std::vector<uint8> convert(const uint8* src, size_t n, int srcChannels, int dstChannels, float brighten) {
    // Brightening as a table: the same clamped product for every channel
    // value, looked up instead of computed per texel.
    uint8 bright[256];
    // Brighten 1.5 maps 100 to 150 and 200 to 255 (300 clamped); brighten 1 leaves every value as
    // it is, and the cast to uint8 truncates fractions.
    for (int v = 0; v < 256; ++v) bright[v] = uint8(std::min(255.0f, std::max(0.0f, float(v) * brighten)));
    std::vector<uint8> out(n * size_t(dstChannels));
    // Only 3- or 4-channel sources with a matching target take this path; 1 channel to 1 channel
    // goes through the general loop, where the three equal copies average back to the brightened
    // value.
    if (srcChannels == dstChannels && dstChannels >= 3) {
        // Same layout: only the colour channels change.
        for (size_t i = 0; i < n * size_t(dstChannels); i += size_t(dstChannels)) {
            out[i] = bright[src[i]];
            out[i + 1] = bright[src[i + 1]];
            out[i + 2] = bright[src[i + 2]];
            // Alpha is copied without brightening, here and in the general loop.
            if (dstChannels == 4) out[i + 3] = src[i + 3];
        }
        return out;
    }
    for (size_t i = 0; i < n; ++i) {
        const uint8* s = src + i * size_t(srcChannels);
        // Sources of 1 or 2 channels are read as luminance, plus alpha for 2; when the source has
        // no alpha it becomes 255.
        uint8 r, g, b, a = 255;
        if (srcChannels == 1) {
            r = g = b = s[0];
        } else if (srcChannels == 2) {
            r = g = b = s[0];
            a = s[1];
        } else {
            r = s[0];
            g = s[1];
            b = s[2];
            if (srcChannels == 4) a = s[3];
        }
        r = bright[r];
        g = bright[g];
        b = bright[b];
        uint8* d = &out[i * size_t(dstChannels)];
        if (dstChannels == 1) {
            // Luminance is the truncated mean of the brightened colours: 30, 60 and 91 give 181 /
            // 3 = 60.
            d[0] = uint8((int(r) + int(g) + int(b)) / 3);
        } else {
            d[0] = r;
            d[1] = g;
            d[2] = b;
            if (dstChannels == 4) d[3] = a;
        }
    }
    return out;
}

// A null or AUTO request picks the format for the image's channel count, with RGB8 for counts
// fromChannels does not know; any other request is returned unchanged, and convert reconciles the
// source channels with it.
const TextureFormat* resolveFormat(const TextureFormat* desired, int channels) {
    if (desired == nullptr || desired == TextureFormat::AUTO) {
        const TextureFormat* f = TextureFormat::fromChannels(channels);
        return f ? f : TextureFormat::RGB8;
    }
    return desired;
}

// Channels the upload sends for a format.
int uploadChannels(const TextureFormat* f) {
    // Depth formats send one value per texel, one-component formats one byte and four-component
    // formats four; every other count is sent as three, so a two-component format goes up as RGB.
    if (f->isDepth) return 1;
    return f->numComponents == 1 ? 1 : (f->numComponents == 4 ? 4 : 3);
}
// Throws for a zero or negative size before any Texture is constructed, so nothing is added to the
// byte total.
void checkSize(const std::string& name, int w, int h) {
    if (w <= 0 || h <= 0) throw GImage::Error("Texture has no pixels", name);
}

}  // namespace

// Built on the first call and shared by every later caller.
const Texture::Settings& Texture::Settings::defaults() {
    static const Settings s;
    return s;
}

const Texture::PreProcess& Texture::PreProcess::defaults() {
    static const PreProcess p;
    return p;
}

Texture::Texture(const std::string& name, const TextureFormat* format, Dimension dim,
                 const Settings& settings, int width, int height)
    : m_name(name), m_format(format), m_dimension(dim), m_settings(settings), m_width(width),
      m_height(height) {
    // Set in the body before the byte count is added, because sizeInMemory reads it.
    m_mipmaps = usesMipmaps(settings.interpolateMode);
    liveBytes() += sizeInMemory();
}

Texture::~Texture() {
    // Subtracting at most the current total keeps the unsigned counter from wrapping below zero.
    liveBytes() -= std::min(liveBytes(), sizeInMemory());
    // After the context is gone its objects are gone with it.
    if (m_glID != 0 && m_context == GLCaps::contextGeneration()) {
        GLuint id = m_glID;
        glDeleteTextures(1, &id);
    }
}

size_t Texture::sizeInMemory() const {
    // Bytes per texel come from the packed bits: 256 x 256 RGBA8 is 262144 bytes, six cube faces
    // make 1572864, and a mip chain (1 + 1/4 + 1/16 ...) adds a third for 2097152.
    size_t bytes = size_t(m_width) * size_t(m_height) * size_t(m_format->packedBitsPerTexel / 8);
    if (m_dimension == DIM_CUBE_MAP) bytes *= 6;
    if (m_mipmaps) bytes = bytes * 4 / 3;
    return bytes;
}

size_t Texture::sizeOfAllTexturesInMemory() { return liveBytes(); }

unsigned int Texture::openGLTextureTarget() const {
    return m_dimension == DIM_CUBE_MAP ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
}

Rect2D Texture::rect2DBounds() const { return Rect2D::xywh(0, 0, float(m_width), float(m_height)); }

Vector2 Texture::vector2Bounds() const { return Vector2(float(m_width), float(m_height)); }

// Acts on whatever texture is bound to this texture's target, so it must come after the
// glBindTexture in upload.
void Texture::applySettings() {
    GLenum target = openGLTextureTarget();
    GLint wrap = GL_REPEAT;
    if (m_settings.wrapMode == CLAMP) wrap = GL_CLAMP_TO_EDGE;
    if (m_settings.wrapMode == ZERO) wrap = GL_CLAMP_TO_BORDER;
    // Cube maps never use REPEAT; it becomes edge clamping.
    if (m_dimension == DIM_CUBE_MAP && wrap == GL_REPEAT) wrap = GL_CLAMP_TO_EDGE;
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap);
    // The ZERO mode samples outside the image as transparent black through a zero border colour.
    if (wrap == GL_CLAMP_TO_BORDER) {
        const float zero[4] = {0, 0, 0, 0};
        glTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, zero);
    }
    GLint minF = GL_LINEAR, magF = GL_LINEAR;
    switch (m_settings.interpolateMode) {
    case TRILINEAR_MIPMAP: minF = GL_LINEAR_MIPMAP_LINEAR; break;
    case BILINEAR_MIPMAP: minF = GL_LINEAR_MIPMAP_NEAREST; break;
    case BILINEAR_NO_MIPMAP: minF = GL_LINEAR; break;
    case NO_INTERPOLATION: minF = magF = GL_NEAREST; break;
    }
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minF);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magF);
    // The requested anisotropy is clamped to the driver's maximum, so 16 asked of a driver
    // allowing 8 sets 8; a request of 1 or less leaves the driver default.
    if (m_settings.maxAnisotropy > 1.0f && GLCaps::supports("GL_EXT_texture_filter_anisotropic")) {
        float maxA = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxA);
        glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(maxA, m_settings.maxAnisotropy));
    }
    // Depth textures compare the lookup's R coordinate with the stored depth using less-or-equal,
    // so a lookup returns the comparison result instead of the raw depth.
    if (m_format->isDepth) {
        glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
        glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
}

void Texture::upload(const uint8* const faces[], int numFaces, int srcChannels) {
    // Without a context, no GL object is created and no generation is recorded.
    if (!GLCaps::hasContext()) return;
    GLenum target = openGLTextureTarget();
    GLuint id = 0;
    glGenTextures(1, &id);
    m_glID = id;
    // Recording the generation lets the destructor and copyFromScreen tell whether this ID still
    // belongs to the live context.
    m_context = GLCaps::contextGeneration();
    // The texture binding and pixel-store state are saved here and restored at the end, so the
    // caller's bound texture and unpack settings come back unchanged.
    glPushAttrib(GL_TEXTURE_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glBindTexture(target, id);
    // Rows are tightly packed: an RGB row of 3 texels is 9 bytes, which the default 4-byte
    // alignment would read as 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    GLenum clientFormat = srcChannels == 1 ? GL_LUMINANCE : (srcChannels == 4 ? GL_RGBA : GL_RGB);
    GLenum clientType = GL_UNSIGNED_BYTE;
    if (m_format->isDepth) {
        // Depth data is sent as depth components; with null faces GL only allocates the storage.
        clientFormat = GL_DEPTH_COMPONENT;
    }
    // Choice: the mip-maps of colour images with power-of-two sizes are made
    // here, level by level, rather than by the driver: a software
    // rasteriser makes each level with a draw and waits for it, which is
    // most of a level's load time.
    const bool levelsHere = m_mipmaps && faces != nullptr && !m_format->isDepth && isPowerOfTwo(m_width) &&
                            isPowerOfTwo(m_height);
    std::vector<uint8> level, next;
    for (int f = 0; f < numFaces; ++f) {
        // Cube faces use consecutive targets from POSITIVE_X, so input face f goes to POSITIVE_X +
        // f.
        GLenum faceTarget = (m_dimension == DIM_CUBE_MAP) ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f) : target;
        glTexImage2D(faceTarget, 0, GLint(m_format->openGLFormat), m_width, m_height, 0, clientFormat,
                     clientType, faces ? faces[f] : nullptr);
        // Null faces leave levelsHere false, so faces[f] is never read below when it is null.
        if (!levelsHere) continue;
        const uint8* src = faces[f];
        // Each pass halves the previous level until 1 x 1, so 8 x 2 uploads levels 1 to 3 at 4 x
        // 1, 2 x 1 and 1 x 1. halveImage fills next while reading src, and the swap makes that
        // result the new src, so reading and writing never share a buffer.
        for (int w = m_width, h = m_height, l = 1; w > 1 || h > 1; ++l) {
            halveImage(src, w, h, srcChannels, next);
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
            level.swap(next);
            src = level.data();
            glTexImage2D(faceTarget, l, GLint(m_format->openGLFormat), w, h, 0, clientFormat, clientType, src);
        }
    }
    applySettings();
    // The driver builds the chain only when this function did not, as for non-power-of-two sizes
    // or depth, and only after level 0 and the settings are in place.
    if (m_mipmaps && !levelsHere) glGenerateMipmap(target);
    glPopClientAttrib();
    glPopAttrib();
}

TextureRef Texture::fromSixGImages(const std::string& name, const GImage* const faces[6],
                                   const TextureFormat* desiredFormat, const Settings& settings) {
    return fromSixGImagesBrightened(name, faces, desiredFormat, settings, 1.0f);
}

TextureRef Texture::fromSixGImagesBrightened(const std::string& name, const GImage* const faces[6],
                                             const TextureFormat* desiredFormat, const Settings& settings,
                                             float brighten) {
    // Every face must match the first one's size, because fromImages reads all faces as the first
    // one's width x height.
    const GImage& first = *faces[0];
    for (int i = 1; i < 6; ++i) {
        if (faces[i]->width() != first.width() || faces[i]->height() != first.height()) {
            throw GImage::Error("Cube map faces differ in size", name);
        }
    }
    return fromImages(name, faces, 6, desiredFormat, DIM_CUBE_MAP, settings, brighten);
}

TextureRef Texture::fromImages(const std::string& name, const GImage* const images[], int numFaces,
                               const TextureFormat* desiredFormat, Dimension dim,
                               const Settings& settings, float brighten) {
    // Only the first image is size-checked; every face is converted as width x height texels of
    // the first, each from its own channel count.
    const GImage& first = *images[0];
    checkSize(name, first.width(), first.height());
    const TextureFormat* format = resolveFormat(desiredFormat, first.channels());
    int channels = uploadChannels(format);
    // The Texture is built and counted whether or not a context exists; without one it gets no GL
    // object.
    Texture* t = new Texture(name, format, dim, settings, first.width(), first.height());
    TextureRef ref(t);
    if (GLCaps::hasContext()) {
        // The converted faces stay alive in data until upload has sent them; ptrs has six slots so
        // a cube map fits, and unused slots stay null.
        std::vector<std::vector<uint8>> data(numFaces);
        const uint8* ptrs[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        size_t n = size_t(first.width()) * size_t(first.height());
        for (int f = 0; f < numFaces; ++f) {
            data[f] = convert(images[f]->byte(), n, images[f]->channels(), channels, brighten);
            ptrs[f] = data[f].data();
        }
        t->upload(ptrs, numFaces, channels);
    }
    return ref;
}

TextureRef Texture::fromGImage(const std::string& name, const GImage& image,
                               const TextureFormat* desiredFormat, Dimension dimension,
                               const Settings& settings) {
    if (dimension == DIM_CUBE_MAP) {
        // A cube map made from one image repeats it on all six faces.
        const GImage* faces[6] = {&image, &image, &image, &image, &image, &image};
        return fromImages(name, faces, 6, desiredFormat, dimension, settings, 1.0f);
    }
    const GImage* one[1] = {&image};
    return fromImages(name, one, 1, desiredFormat, dimension, settings, 1.0f);
}

TextureRef Texture::fromFile(const std::string& filename, const TextureFormat* desiredFormat,
                             WrapMode wrap, InterpolateMode interpolate, Dimension dimension,
                             double brighten, double maxAnisotropy) {
    Settings s(wrap, interpolate, float(maxAnisotropy));
    PreProcess p;
    p.brighten = float(brighten);
    return fromFile(filename, desiredFormat, dimension, s, p);
}

TextureRef Texture::fromFile(const std::string& filename, const TextureFormat* desiredFormat,
                             Dimension dimension, const Settings& settings, const PreProcess& preprocess) {
    if (dimension == DIM_CUBE_MAP) {
        // A '*' marks where each face suffix goes, so sky_*.png loads sky_rt.png, sky_lf.png and
        // so on through sky_ft.png; without a '*' the single file fills every face.
        size_t star = filename.find('*');
        if (star == std::string::npos) {
            GImage image(filename);
            const GImage* faces[6] = {&image, &image, &image, &image, &image, &image};
            return fromImages(filename, faces, 6, desiredFormat, dimension, settings, preprocess.brighten);
        }
        GImage images[6];
        const GImage* faces[6];
        for (int f = 0; f < 6; ++f) {
            std::string name = filename.substr(0, star) + CUBE_SUFFIX[f] + filename.substr(star + 1);
            images[f].load(name);
            faces[f] = &images[f];
        }
        // The texture keeps the pattern as its name, and the six loaded faces go through the size
        // check.
        return fromSixGImagesBrightened(filename, faces, desiredFormat, settings, preprocess.brighten);
    }
    GImage image(filename);
    const GImage* one[1] = {&image};
    return fromImages(filename, one, 1, desiredFormat, dimension, settings, preprocess.brighten);
}

TextureRef Texture::fromMemory(const std::string& name, const uint8* bytes, const TextureFormat* bytesFormat,
                               int width, int height, const TextureFormat* desiredFormat, WrapMode wrap,
                               InterpolateMode interpolate, Dimension dimension) {
    checkSize(name, width, height);
    debugAssertM(bytes != nullptr, "Texture::fromMemory needs texel data");
    if (bytes == nullptr) throw GImage::Error("No texel data", name);
    // A null or AUTO source format is read as 3 bytes per texel; any other format gives its
    // component count, which must be 1 to 4.
    int srcChannels = (bytesFormat == nullptr || bytesFormat == TextureFormat::AUTO) ? 3 : bytesFormat->numComponents;
    if (srcChannels < 1 || srcChannels > 4) throw GImage::Error("Unsupported texel format", name);
    const TextureFormat* format = resolveFormat(desiredFormat, srcChannels);
    int numFaces = dimension == DIM_CUBE_MAP ? 6 : 1;
    Texture* t = new Texture(name, format, dimension, Settings(wrap, interpolate), width, height);
    TextureRef ref(t);
    if (GLCaps::hasContext()) {
        int channels = uploadChannels(format);
        size_t n = size_t(width) * size_t(height);
        std::vector<std::vector<uint8>> data(numFaces);
        const uint8* ptrs[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        for (int f = 0; f < numFaces; ++f) {
            // Faces lie back to back in bytes, each width x height x srcChannels long, so a 4 x 4
            // RGB cube has face f at byte offset 48 f.
            data[f] = convert(bytes + n * size_t(srcChannels) * size_t(f), n, srcChannels, channels, 1.0f);
            ptrs[f] = data[f].data();
        }
        t->upload(ptrs, numFaces, channels);
    }
    return ref;
}

TextureRef Texture::createEmpty(const std::string& name, int width, int height,
                                const TextureFormat* desiredFormat, Dimension dimension, WrapMode wrap,
                                InterpolateMode interpolate) {
    checkSize(name, width, height);
    // An unset format becomes RGBA8 here, not a choice based on channels.
    const TextureFormat* format =
        (desiredFormat == nullptr || desiredFormat == TextureFormat::AUTO) ? TextureFormat::RGBA8 : desiredFormat;
    int numFaces = dimension == DIM_CUBE_MAP ? 6 : 1;
    Texture* t = new Texture(name, format, dimension, Settings(wrap, interpolate), width, height);
    TextureRef ref(t);
    if (GLCaps::hasContext()) {
        int channels = uploadChannels(format);
        size_t bytes = size_t(width) * size_t(height) * size_t(format->isDepth ? 4 : channels);
        std::vector<uint8> zero(bytes, 0);
        const uint8* ptrs[6] = {zero.data(), zero.data(), zero.data(), zero.data(), zero.data(), zero.data()};
        // Depth textures get storage with no data. Colour textures get every face filled with zero
        // bytes, which also lets upload build their mip levels itself when both sizes are powers
        // of two.
        if (format->isDepth) {
            t->upload(nullptr, numFaces, channels);
        } else {
            t->upload(ptrs, numFaces, channels);
        }
    }
    return ref;
}

void Texture::copyFromScreen(const Rect2D& rect) {
    m_invertY = true;
    // Nothing is copied without a GL object from the current context, or into a cube map. The copy
    // is limited to the texture's size, so a 1024-wide rect copied into a 512-wide texture fills
    // 512 columns.
    if (m_glID == 0 || m_context != GLCaps::contextGeneration() || m_dimension == DIM_CUBE_MAP) return;
    int w = std::min(int(rect.width()), m_width);
    int h = std::min(int(rect.height()), m_height);
    if (w <= 0 || h <= 0) return;
    // 2-D coordinates have y down from the top of the drawable.
    int windowHeight = 0, windowWidth = 0;
    SDL_GL_GetDrawableSize(SDL_GL_GetCurrentWindow(), &windowWidth, &windowHeight);
    int x = int(rect.x0());
    // GL reads from the bottom left, so the rect's bottom edge becomes the start row: in a
    // 600-high drawable, a rect from y 100 to 300 starts at row 600 - 300 = 300 and covers
    // top-down rows 100 to 299.
    int y = windowHeight - int(rect.y1());
    GLint readFramebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glPushAttrib(GL_TEXTURE_BIT);
    // A non-zero read binding means an offscreen frame buffer is the source; otherwise the default
    // frame buffer's back buffer is read.
    if (readFramebuffer != 0) {
        // A multisampled offscreen frame buffer cannot be copied from: its
        // samples are resolved into the texture by a blit instead.
        blitFromFramebuffer(x, y, w, h);
    } else {
        glBindTexture(GL_TEXTURE_2D, m_glID);
        glReadBuffer(GL_BACK);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, w, h);
    }
    // A copy replaces only level 0, so the other levels are rebuilt from it.
    if (m_mipmaps) {
        glBindTexture(GL_TEXTURE_2D, m_glID);
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    glPopAttrib();
}

void Texture::blitFromFramebuffer(int x, int y, int w, int h) {
    // One frame buffer object is shared by every texture and is made again when the context
    // generation changes, because the old one went with its context.
    static GLuint target = 0;
    static unsigned int targetContext = 0;
    if (target == 0 || targetContext != GLCaps::contextGeneration()) {
        glGenFramebuffers(1, &target);
        targetContext = GLCaps::contextGeneration();
    }
    GLint drawFramebuffer = 0;
    // The caller's draw binding is saved and restored; the read binding is left alone because it
    // is the source.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_glID, 0);
    // Source and destination rectangles are the same size, so nearest filtering does no scaling,
    // and the region lands at the texture's origin.
    glBlitFramebuffer(x, y, x + w, y + h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Detaching leaves the shared frame buffer holding no texture between calls.
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
}

}  // namespace G3D
