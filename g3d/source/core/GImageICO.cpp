// ICO, our own reader. The directory lists entries; the largest is decoded
// (ties go to more bits per pixel, then to the first). An entry holds either
// a PNG file or a DIB: a BITMAPINFOHEADER whose height counts the colour
// image and the AND mask together, the colour rows bottom-up (32-bit BGRA or
// 24-bit BGR), then the 1-bit AND mask rows, bottom-up too.
#include <cstring>

#include "G3D/stringutils.h"
#include "GImageCodecs.h"

namespace G3D {
namespace _internal {

namespace {
uint16 le16(const uint8* p) { return static_cast<uint16>(p[0] | (p[1] << 8)); }
uint32 le32(const uint8* p) {
    return uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24);
}

// data: the n bytes of a bitmap that starts at byte at of the file.
void decodeDIB(const uint8* data, size_t n, size_t at, const std::string& name, DecodedImage& out) {
    if (n < 40) {
        throw GImage::Error(format("Corrupt ICO: the bitmap at byte %zu has %zu bytes, too few for its header", at, n),
                            name);
    }
    const uint32 headerSize = le32(data);
    const int32 width = static_cast<int32>(le32(data + 4));
    const int32 doubleHeight = static_cast<int32>(le32(data + 8));
    const int bits = le16(data + 14);
    const uint32 compression = le32(data + 16);
    if (headerSize < 40 || headerSize > n) {
        throw GImage::Error(format("Corrupt ICO: bitmap header size %u (byte %zu)", unsigned(headerSize), at), name);
    }
    if (compression != 0) {
        throw GImage::Error(format("Unsupported ICO bitmap compression %u (byte %zu)", unsigned(compression), at + 16),
                            name);
    }
    if (bits != 32 && bits != 24) {
        throw GImage::Error(format("Unsupported ICO bitmap of %d bits per pixel (byte %zu)", bits, at + 14), name);
    }
    if (width <= 0 || doubleHeight <= 0 || doubleHeight % 2 != 0) {
        throw GImage::Error(format("Corrupt ICO: bitmap size %d x %d (byte %zu)", int(width), int(doubleHeight), at + 4),
                            name);
    }
    const int32 height = doubleHeight / 2;
    checkImageSize(width, height, name);

    const size_t w = size_t(width);
    const size_t h = size_t(height);
    const size_t inBytes = size_t(bits / 8);
    const size_t colorStride = (w * inBytes + 3) / 4 * 4;
    const size_t maskStride = (w + 31) / 32 * 4;
    const size_t colorStart = headerSize;
    const size_t available = n - colorStart;
    if (colorStride * h > available) {
        throw GImage::Error(format("Corrupt ICO: the bitmap's rows from byte %zu run past its end at byte %zu",
                                   at + colorStart, at + n),
                            name);
    }
    const size_t maskStart = colorStart + colorStride * h;
    // The AND mask carries the only transparency of a 24-bit bitmap; a
    // 32-bit bitmap may leave it out.
    const bool haveMask = maskStride * h <= n - maskStart;
    if (bits == 24 && !haveMask) {
        throw GImage::Error(format("Corrupt ICO: the bitmap's AND mask from byte %zu runs past its end at byte %zu",
                                   at + maskStart, at + n),
                            name);
    }

    DecodedImage img;
    img.width = width;
    img.height = height;
    img.channels = 4;
    img.data.assign(w * h * 4, 0);
    bool anyAlpha = false;
    for (size_t fy = 0; fy < h; ++fy) {
        const uint8* src = data + colorStart + colorStride * fy;
        uint8* dst = img.data.data() + (h - 1 - fy) * w * 4;
        for (size_t x = 0; x < w; ++x, src += inBytes, dst += 4) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = bits == 32 ? src[3] : 255;
            anyAlpha = anyAlpha || dst[3] != 0;
        }
    }
    // A 32-bit bitmap whose alpha is all zero was written by an old tool that
    // meant the mask to hold the transparency.
    if (haveMask && (bits == 24 || !anyAlpha)) {
        for (size_t fy = 0; fy < h; ++fy) {
            const uint8* mask = data + maskStart + maskStride * fy;
            uint8* dst = img.data.data() + (h - 1 - fy) * w * 4;
            for (size_t x = 0; x < w; ++x) {
                const bool transparent = (mask[x / 8] >> (7 - x % 8)) & 1;
                dst[x * 4 + 3] = transparent ? 0 : 255;
            }
        }
    }
    out = std::move(img);
}
}  // namespace

void decodeICO(const uint8* data, size_t n, const std::string& name, DecodedImage& out) {
    if (n < 6) throw GImage::Error(format("Corrupt ICO: %zu bytes, shorter than its 6-byte header", n), name);
    if (le16(data) != 0 || le16(data + 2) != 1) throw GImage::Error("Not an ICO file (bytes 0 to 3)", name);
    const size_t count = le16(data + 4);
    if (count == 0) throw GImage::Error("ICO file with no images (byte 4)", name);
    if (6 + count * 16 > n) {
        throw GImage::Error(format("Corrupt ICO: its directory of %zu entries runs past the file's end (%zu bytes)",
                                   count, n),
                            name);
    }

    size_t best = 0;
    uint32 bestArea = 0;
    int bestBits = -1;
    for (size_t i = 0; i < count; ++i) {
        const uint8* e = data + 6 + i * 16;
        const uint32 w = e[0] ? e[0] : 256;
        const uint32 h = e[1] ? e[1] : 256;
        const int bits = le16(e + 6);
        if (w * h > bestArea || (w * h == bestArea && bits > bestBits)) {
            best = i;
            bestArea = w * h;
            bestBits = bits;
        }
    }
    const uint8* e = data + 6 + best * 16;
    const size_t size = le32(e + 8);
    const size_t offset = le32(e + 12);
    if (offset > n || size > n - offset || size == 0) {
        throw GImage::Error(format("Corrupt ICO: image %zu (%zu bytes from byte %zu) lies outside the file of %zu bytes",
                                   best, size, offset, n),
                            name);
    }
    const uint8* payload = data + offset;
    static const uint8 pngMagic[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::memcmp(payload, pngMagic, 8) == 0) {
        decodePNG(payload, size, name, out);
    } else {
        decodeDIB(payload, size, offset, name, out);
    }
}

}  // namespace _internal
}  // namespace G3D
