/*
 * Builds complete image files in memory as byte vectors for tests. PNG output comes from libpng
 * writing into a vector, and separate helpers make raw CRC-checked chunks and splice them in after
 * the header. JPEG output comes from a harness encoder. TGA, ICO and DIB layouts are assembled by
 * hand from little-endian fields. Each builder returns a fresh Bytes and shares no state with the
 * others.
 */
#include "image_fixtures.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <zlib.h>

#include "harness/worst_jpeg.h"

namespace coretest {

namespace {
// libpng write callback that appends each block libpng emits to the Bytes registered as the io
// pointer in makePNG.
void appendToBytes(png_structp png, png_bytep data, png_size_t n) {
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
// Output goes to memory, so there is nothing to flush.
void flushNothing(png_structp) {}

// Writes the low 16 bits of v low byte first; e.g. 0x1234 gives 34 12.
void put16(Bytes& b, int v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
// Byte i holds bits 8i to 8i+7, so the value is written little-endian.
void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
}  // namespace

Bytes makePNG(const PNGParams& params) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Any libpng error longjmps here and aborts, so no partial file is ever returned.
    if (setjmp(png_jmpbuf(png))) std::abort();
    png_set_write_fn(png, &out, appendToBytes, flushNothing);
    png_set_IHDR(png, info, params.width, params.height, params.bitDepth, params.colorType,
                 params.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // The palette is flat RGB triples, and 1 or 2 trailing bytes are dropped; e.g. 7 bytes give 2
    // entries.
    for (size_t i = 0; i + 2 < params.palette.size(); i += 3) {
        palette.push_back({params.palette[i], params.palette[i + 1], params.palette[i + 2]});
    }
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_color_16 key = {};
    if (!params.trns.empty()) {
        if (params.colorType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, params.trns.data(), static_cast<int>(params.trns.size()), nullptr);
        } else {
            // For non-palette types, the first two trns bytes form a big-endian gray key, e.g. 01
            // 02 gives 0x0102. trns needs at least 2 bytes, and only the gray field of the key is
            // set.
            key.gray = static_cast<png_uint_16>((params.trns[0] << 8) | params.trns[1]);
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
    }
    png_write_info(png, info);
    // The stride is the rows buffer split evenly by height, so rows must hold height equal rows
    // and height must be nonzero.
    const size_t rowBytes = params.rows.size() / size_t(params.height);
    std::vector<png_bytep> rows;
    // libpng's row API takes non-const pointers.
    for (int y = 0; y < params.height; ++y) rows.push_back(const_cast<uint8_t*>(params.rows.data()) + rowBytes * size_t(y));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes makePNGChunk(const std::string& type, const Bytes& data) {
    // Layout is a 4-byte big-endian length, then the type, the data and a 4-byte CRC; e.g. a
    // 4-char type with 3 data bytes gives 15 bytes.
    Bytes chunk(4 + type.size() + data.size() + 4, 0);
    setBigEndian32(chunk, 0, static_cast<uint32_t>(data.size()));
    std::copy(type.begin(), type.end(), chunk.begin() + 4);
    std::copy(data.begin(), data.end(), chunk.begin() + 4 + long(type.size()));
    const size_t crcAt = chunk.size() - 4;  // over the type and the data
    // crcAt - 4 equals type.size() + data.size(), starting just past the length field.
    setBigEndian32(chunk, crcAt, static_cast<uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(crcAt - 4))));
    return chunk;
}

// Copies the first PNG_AFTER_HEADER bytes, then the chunk, then the rest; png must be at least
// that long.
Bytes insertAfterPNGHeader(const Bytes& png, const Bytes& chunk) {
    Bytes out(png.begin(), png.begin() + long(PNG_AFTER_HEADER));
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png.begin() + long(PNG_AFTER_HEADER), png.end());
    return out;
}

// Writes most significant byte first, as PNG fields require. b must already hold at + 4 bytes.
void setBigEndian32(Bytes& b, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

Bytes zlibCompress(const Bytes& data) {
    // Sizes the buffer to zlib's worst case, then trims it to the real compressed size.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    if (compress(out.data(), &size, data.data(), static_cast<uLong>(data.size())) != Z_OK) std::abort();
    out.resize(size);
    return out;
}

Bytes makeJPEG(int width, int height, int components, const Bytes& pixels, int quality, bool arithmetic,
               bool progressive) {
    const std::string jpeg = harness::encodeJPEG(width, height, components, pixels, quality, arithmetic, progressive);
    return Bytes(jpeg.begin(), jpeg.end());
}

Bytes makeTGA(const TGAParams& params) {
    Bytes b;
    // The 18-byte header holds id length, map type, image type, the map spec, zero origins, width,
    // height, depth and descriptor. The id and payload follow unchanged.
    b.push_back(static_cast<uint8_t>(params.id.size()));
    b.push_back(0);  // no colour map
    b.push_back(static_cast<uint8_t>(params.imageType));
    for (int i = 0; i < 5; ++i) b.push_back(0);  // colour map params
    // x and y origin.
    put16(b, 0);
    put16(b, 0);
    put16(b, params.width);
    put16(b, params.height);
    b.push_back(static_cast<uint8_t>(params.bits));
    b.push_back(static_cast<uint8_t>(params.descriptor));
    b.insert(b.end(), params.id.begin(), params.id.end());
    b.insert(b.end(), params.payload.begin(), params.payload.end());
    return b;
}

// Writes a 6-byte header (reserved, type 1, count) and one 16-byte directory entry per image, then
// appends payloads in entry order.
Bytes makeICO(const std::vector<ICOEntry>& entries) {
    Bytes b;
    put16(b, 0);
    put16(b, 1);
    put16(b, static_cast<int>(entries.size()));
    // Gives the first payload offset; e.g. 2 entries start at 38, and the second at 38 plus the
    // first payload's size.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * entries.size());
    for (const ICOEntry& e : entries) {
        // Width and height get one byte each, so 256 is stored as 0.
        b.push_back(static_cast<uint8_t>(e.width & 0xFF));
        b.push_back(static_cast<uint8_t>(e.height & 0xFF));
        // Colour count and reserved byte are zero, followed by planes 1 and the bit count.
        b.push_back(0);
        b.push_back(0);
        put16(b, 1);
        put16(b, e.bits);
        put32(b, static_cast<uint32_t>(e.payload.size()));
        put32(b, offset);
        offset += static_cast<uint32_t>(e.payload.size());
    }
    for (const ICOEntry& e : entries) b.insert(b.end(), e.payload.begin(), e.payload.end());
    return b;
}

// Writes a 40-byte info header whose height is doubled to cover colour plus mask. Bottom-up colour
// rows padded to 4 bytes follow, then optional 1-bit mask rows padded to 32 bits.
Bytes makeDIB(int width, int height, int bits, const Bytes& colour, const Bytes& mask) {
    Bytes b;
    put32(b, 40);
    put32(b, static_cast<uint32_t>(width));
    put32(b, static_cast<uint32_t>(height * 2));
    put16(b, 1);
    put16(b, bits);
    for (int i = 0; i < 6; ++i) put32(b, 0);
    // Assumes bits is a multiple of 8; e.g. width 3 at 24 bits gives 9 bytes padded to a stride of
    // 12.
    const size_t inBytes = size_t(bits / 8);
    const size_t stride = (size_t(width) * inBytes + 3) / 4 * 4;
    // Rows go out last to first because DIB rows are stored bottom-up.
    for (int y = height - 1; y >= 0; --y) {
        Bytes row(colour.begin() + long(size_t(y) * size_t(width) * inBytes),
                  colour.begin() + long(size_t(y + 1) * size_t(width) * inBytes));
        row.resize(stride, 0);
        b.insert(b.end(), row.begin(), row.end());
    }
    if (!mask.empty()) {
        // E.g. width 10 gives 2 mask bytes per row padded to 4.
        const size_t maskRow = (size_t(width) + 7) / 8;
        const size_t maskStride = (size_t(width) + 31) / 32 * 4;
        for (int y = height - 1; y >= 0; --y) {
            Bytes row(mask.begin() + long(size_t(y) * maskRow), mask.begin() + long(size_t(y + 1) * maskRow));
            row.resize(maskStride, 0);
            b.insert(b.end(), row.begin(), row.end());
        }
    }
    return b;
}

}  // namespace coretest
