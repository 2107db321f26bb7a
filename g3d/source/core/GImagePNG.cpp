// PNG through libpng. libpng reports errors by longjmp, so each protected
// step is a function whose frame holds no object with a destructor; the
// objects it fills belong to its caller.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "G3D/stringutils.h"
#include "GImageCodecs.h"

namespace G3D {
namespace _internal {

namespace {

// Deflate cannot expand data by more than about 1032:1; the bound leaves room
// for the headers around it.
constexpr uint64 MAX_DEFLATE_EXPANSION = 1100;

constexpr size_t SIGNATURE_BYTES = 8;
constexpr size_t CHUNK_HEADER_BYTES = 8;  // length, then type
constexpr size_t CHUNK_CRC_BYTES = 4;

struct PNGReadState {
    const uint8* data;
    size_t n;
    size_t pos;
    uint64 nextChunk;  // where the header of the next chunk not yet checked starts
    char message[256];
};

struct PNGWriteState {
    std::vector<uint8>* out;
    char message[256];
};

void copyMessage(char* dst, const char* msg) {
    std::strncpy(dst, msg ? msg : "unknown error", 255);
    dst[255] = '\0';
}

void onReadError(png_structp png, png_const_charp msg) {
    copyMessage(static_cast<PNGReadState*>(png_get_error_ptr(png))->message, msg);
    png_longjmp(png, 1);
}

void onWriteError(png_structp png, png_const_charp msg) {
    copyMessage(static_cast<PNGWriteState*>(png_get_error_ptr(png))->message, msg);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Checks the length of every chunk whose header starts before end against
// the bytes that follow that header. libpng reads a chunk's header before it
// allocates anything for the chunk, and may allocate the claimed length (it
// reports a length above its limit only as a benign error), so each claim is
// checked when libpng first reads into the chunk. A header cut short is left
// to the read, which reports the truncation.
void checkChunkLengths(png_structp png, PNGReadState* s, uint64 end) {
    while (s->nextChunk < end && s->nextChunk + CHUNK_HEADER_BYTES <= s->n) {
        const uint8* header = s->data + s->nextChunk;
        const uint64 length = uint64(header[0]) << 24 | uint64(header[1]) << 16 | uint64(header[2]) << 8 | header[3];
        const uint64 left = s->n - (s->nextChunk + CHUNK_HEADER_BYTES);
        if (length > left) {
            char type[5] = "";
            bool named = true;
            for (int i = 0; i < 4; ++i) {
                type[i] = static_cast<char>(header[4 + i]);
                named = named && ((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z'));
            }
            char message[128];
            std::snprintf(message, sizeof(message), "%s%s chunk claims %llu bytes, but only %llu follow its header",
                          named ? "The " : "A", named ? type : "", static_cast<unsigned long long>(length),
                          static_cast<unsigned long long>(left));
            png_error(png, message);
        }
        s->nextChunk += CHUNK_HEADER_BYTES + length + CHUNK_CRC_BYTES;
    }
}

void readFromMemory(png_structp png, png_bytep dst, png_size_t length) {
    PNGReadState* s = static_cast<PNGReadState*>(png_get_io_ptr(png));
    if (length > s->n - s->pos) png_error(png, "Truncated PNG data");
    checkChunkLengths(png, s, uint64(s->pos) + length);
    std::memcpy(dst, s->data + s->pos, length);
    s->pos += length;
}

void writeToMemory(png_structp png, png_bytep src, png_size_t length) {
    PNGWriteState* s = static_cast<PNGWriteState*>(png_get_io_ptr(png));
    s->out->insert(s->out->end(), src, src + length);
}

void flushNothing(png_structp) {}

// Reads the header and sets up 8-bit RGB or RGBA output. Returns false after
// a libpng error.
bool readHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height,
                int* bitDepth, int* colorType, int* interlace) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, GImage::MAX_SIDE, GImage::MAX_SIDE);
    png_read_info(png, info);
    png_get_IHDR(png, info, width, height, bitDepth, colorType, interlace, nullptr, nullptr);
    return true;
}

bool setUpOutput(png_structp png, png_infop info, int colorType, int bitDepth, int* channels,
                 size_t* rowBytes) {
    if (setjmp(png_jmpbuf(png))) return false;
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    *channels = png_get_channels(png, info);
    *rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool readRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    return true;
}

bool writeAll(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height, int colorType,
              png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, width, height, 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

void decodePNG(const uint8* data, size_t n, const std::string& name, DecodedImage& out) {
    PNGReadState state;
    state.data = data;
    state.n = n;
    state.pos = 0;
    state.nextChunk = SIGNATURE_BYTES;
    state.message[0] = '\0';

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, onReadError, onWarning);
    if (!png) throw GImage::Error("Out of memory decoding PNG", name);
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw GImage::Error("Out of memory decoding PNG", name);
    }
    png_set_read_fn(png, &state, readFromMemory);
    // What libpng allocates for a chunk's compressed data (an ICC profile,
    // which it allocates at the size the profile claims, and text) is kept
    // to what the file's bytes could expand to; a larger claim gets a warning
    // and the chunk is skipped, as with libpng's own limit.
    png_set_chunk_malloc_max(png, png_alloc_size_t(std::min<uint64>(png_get_chunk_malloc_max(png),
                                                                    uint64(n) * MAX_DEFLATE_EXPANSION)));

    struct Cleanup {
        png_structp* png;
        png_infop* info;
        ~Cleanup() { png_destroy_read_struct(png, info, nullptr); }
    } cleanup{&png, &info};

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    if (!readHeader(png, info, &width, &height, &bitDepth, &colorType, &interlace)) {
        throw GImage::Error(std::string("Corrupt PNG: ") + state.message, name);
    }
    checkImageSize(width, height, name);

    // A header that claims more pixels than the file's data could expand to
    // is refused before the pixel memory is allocated.
    const int sourceChannels = png_get_channels(png, info);
    const uint64 sourceRow = (uint64(width) * uint64(sourceChannels) * uint64(bitDepth) + 7) / 8 + 1;
    if (sourceRow * height / MAX_DEFLATE_EXPANSION > n) {
        throw GImage::Error(format("Corrupt PNG: too little data for %u x %u pixels", width, height), name);
    }

    int channels = 0;
    size_t rowBytes = 0;
    if (!setUpOutput(png, info, colorType, bitDepth, &channels, &rowBytes)) {
        throw GImage::Error(std::string("Corrupt PNG: ") + state.message, name);
    }
    if ((channels != 3 && channels != 4) || rowBytes != size_t(width) * size_t(channels)) {
        throw GImage::Error("Unsupported PNG pixel layout", name);
    }

    DecodedImage img;
    img.width = static_cast<int>(width);
    img.height = static_cast<int>(height);
    img.channels = channels;
    img.data.assign(rowBytes * height, 0);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = img.data.data() + rowBytes * y;
    if (!readRows(png, rows.data())) {
        throw GImage::Error(std::string("Corrupt PNG: ") + state.message, name);
    }
    out = std::move(img);
}

std::vector<uint8> encodePNG(const uint8* pixels, int width, int height, int channels,
                             const std::string& name) {
    if (!pixels || width < 1 || height < 1) throw GImage::Error("Cannot save an empty image", name);
    static const int colorTypes[5] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA,
                                      PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
    if (channels < 1 || channels > 4) throw GImage::Error("Cannot save an image with that many channels", name);

    std::vector<uint8> result;
    PNGWriteState state;
    state.out = &result;
    state.message[0] = '\0';
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onWriteError, onWarning);
    if (!png) throw GImage::Error("Out of memory encoding PNG", name);
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw GImage::Error("Out of memory encoding PNG", name);
    }
    png_set_write_fn(png, &state, writeToMemory, flushNothing);

    std::vector<png_bytep> rows(static_cast<size_t>(height));
    const size_t rowBytes = size_t(width) * size_t(channels);
    for (int y = 0; y < height; ++y) rows[size_t(y)] = const_cast<uint8*>(pixels) + rowBytes * size_t(y);
    const bool ok = writeAll(png, info, png_uint_32(width), png_uint_32(height), colorTypes[channels],
                             rows.data());
    png_destroy_write_struct(&png, &info);
    if (!ok) throw GImage::Error(std::string("Could not encode PNG: ") + state.message, name);
    return result;
}

}  // namespace _internal
}  // namespace G3D
