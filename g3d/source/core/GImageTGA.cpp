// TGA, our own reader: types 2 (colour), 3 (grey), 10 and 11 (their
// run-length forms); 24 or 32 bits per colour pixel (32 means alpha), 8 bits
// per grey pixel; the origin bits (bottom/top, left/right) are honoured.
#include "G3D/stringutils.h"
#include "GImageCodecs.h"

namespace G3D {
namespace _internal {

namespace {
uint16 le16(const uint8* p) { return static_cast<uint16>(p[0] | (p[1] << 8)); }
}  // namespace

void decodeTGA(const uint8* data, size_t n, const std::string& name, DecodedImage& out) {
    const size_t headerSize = 18;
    if (n < headerSize) {
        throw GImage::Error(format("Corrupt TGA: %zu bytes, shorter than its 18-byte header", n), name);
    }
    const int idLength = data[0];
    const int colorMapType = data[1];
    const int imageType = data[2];
    const int colorMapLength = le16(data + 5);
    const int colorMapEntryBits = data[7];
    const int width = le16(data + 12);
    const int height = le16(data + 14);
    const int bits = data[16];
    const int descriptor = data[17];

    const bool grey = imageType == 3 || imageType == 11;
    const bool rle = imageType == 10 || imageType == 11;
    if (imageType != 2 && imageType != 3 && imageType != 10 && imageType != 11) {
        throw GImage::Error(format("Unsupported TGA image type %d (byte 2)", imageType), name);
    }
    if (colorMapType > 1) throw GImage::Error(format("Corrupt TGA: colour map type %d (byte 1)", colorMapType), name);
    if (grey ? bits != 8 : (bits != 24 && bits != 32)) {
        throw GImage::Error(format("Unsupported TGA pixel size of %d bits (byte 16)", bits), name);
    }
    checkImageSize(width, height, name);

    // A colour map may be present even in a true-colour file; it is skipped.
    size_t pos = headerSize + size_t(idLength);
    if (colorMapType == 1) pos += size_t(colorMapLength) * size_t((colorMapEntryBits + 7) / 8);
    if (pos > n) {
        throw GImage::Error(format("Corrupt TGA: its ID and colour map end at byte %zu, after the file's end (%zu)", pos,
                                   n),
                            name);
    }

    const size_t inBytes = size_t(bits / 8);
    const size_t pixels = size_t(width) * size_t(height);
    const size_t available = n - pos;
    // A run-length packet covers at most 128 pixels and takes a count byte
    // and at least one pixel's bytes.
    if (rle ? pixels > available / (1 + inBytes) * 128 : pixels * inBytes > available) {
        throw GImage::Error(format("Corrupt TGA: %zu bytes from byte %zu cannot hold %zu pixels", available, pos,
                                   pixels),
                            name);
    }

    DecodedImage img;
    img.width = width;
    img.height = height;
    img.channels = bits == 32 ? 4 : 3;
    const size_t outBytes = size_t(img.channels);
    img.data.assign(pixels * outBytes, 0);

    // File pixel i goes to row (i / width) counted from the origin's edge.
    const bool topOrigin = (descriptor & 0x20) != 0;
    const bool rightOrigin = (descriptor & 0x10) != 0;
    auto store = [&](size_t i, const uint8* src) {
        const size_t fx = i % size_t(width);
        const size_t fy = i / size_t(width);
        const size_t x = rightOrigin ? size_t(width) - 1 - fx : fx;
        const size_t y = topOrigin ? fy : size_t(height) - 1 - fy;
        uint8* dst = img.data.data() + (y * size_t(width) + x) * outBytes;
        if (grey) {
            dst[0] = dst[1] = dst[2] = src[0];
        } else {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            if (outBytes == 4) dst[3] = src[3];
        }
    };

    if (!rle) {
        for (size_t i = 0; i < pixels; ++i) store(i, data + pos + i * inBytes);
    } else {
        size_t i = 0;
        auto truncated = [&]() {
            return GImage::Error(
                format("Corrupt TGA: run-length data ends at byte %zu, at pixel %zu of %zu", n, i, pixels), name);
        };
        while (i < pixels) {
            if (pos >= n) throw truncated();
            const int packet = data[pos++];
            const size_t count = size_t(packet & 0x7F) + 1;
            // A packet running past the last pixel is cut there.
            const size_t used = count < pixels - i ? count : pixels - i;
            if (packet & 0x80) {
                if (inBytes > n - pos) throw truncated();
                for (size_t k = 0; k < used; ++k) store(i + k, data + pos);
                pos += inBytes;
            } else {
                if (count * inBytes > n - pos) throw truncated();
                for (size_t k = 0; k < used; ++k) store(i + k, data + pos + k * inBytes);
                pos += count * inBytes;
            }
            i += used;
        }
    }
    out = std::move(img);
}

}  // namespace _internal
}  // namespace G3D
