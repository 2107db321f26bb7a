/*
 * Stores 8-bit interleaved pixels, provides colour helpers, and encodes and decodes PNG and JPEG
 * through libpng and libjpeg. set turns 0..1 floats into bytes with clamping and rounding, get
 * turns them back, and blend combines the two. The codecs work in memory: PNG writing appends to a
 * vector and reading pulls from one through callbacks, while the file functions wrap them with
 * writeFile and readFile. Both libraries report errors by longjmp back to a setjmp point, which
 * frees the library state and throws std::runtime_error.
 */
#include "Image.h"
#include "ByteWriter.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>

namespace tools {

Image::Image(int w, int h, int c) : width(w), height(h), channels(c) {
    // Two-channel images are rejected here, along with non-positive sizes.
    if (w <= 0 || h <= 0 || (c != 1 && c != 3 && c != 4)) {
        throw std::runtime_error("Image: bad size " + std::to_string(w) + "x" + std::to_string(h) +
                                 "x" + std::to_string(c));
    }
    pixels.assign(size_t(w) * h * c, 0);
}

// For example, 0.5 becomes 127.5, which rounds to 128; values below 0 become 0.
static uint8_t toByte(float v) { return uint8_t(std::lround(clamp01(v) * 255.0f)); }

void Image::set(int x, int y, const Rgba& c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = at(x, y);
    if (channels == 1) {
        // Grey stores the unweighted mean of r, g and b.
        p[0] = toByte((c.r + c.g + c.b) / 3.0f);
        return;
    }
    p[0] = toByte(c.r);
    p[1] = toByte(c.g);
    p[2] = toByte(c.b);
    // Three-channel images drop alpha.
    if (channels == 4) p[3] = toByte(c.a);
}

Rgba Image::get(int x, int y) const {
    const uint8_t* p = at(x, y);
    if (channels == 1) return {p[0] / 255.0f, p[0] / 255.0f, p[0] / 255.0f, 1.0f};
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, channels == 4 ? p[3] / 255.0f : 1.0f};
}

void Image::blend(int x, int y, const Rgba& c, float coverage) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    // The weight combines coverage and colour alpha: coverage 0.5 with alpha 0.7 gives 0.35.
    float w = clamp01(coverage * c.a);
    // Returning early leaves the pixel untouched instead of passing it through a float round trip.
    if (w <= 0) return;
    Rgba d = get(x, y);
    // mix also interpolates alpha, but the next line replaces it.
    Rgba out = mix(d, c, w);
    // Alpha accumulates as "over": a + (1 - a) * w.
    out.a = d.a + (1.0f - d.a) * w;
    set(x, y, out);
}

Rgba mix(const Rgba& a, const Rgba& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

float clamp01(float x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

float smoothstep(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    // For example, t = 0.25 gives 0.0625 x 2.5 = 0.15625, and t = 0.5 gives 0.5.
    return t * t * (3 - 2 * t);
}

// ---------------------------------------------------------------- PNG

namespace {

void pngAppend(png_structp png, png_bytep data, png_size_t length) {
    // The io pointer is the vector handed to png_set_write_fn.
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Bytes go straight into the vector, so there is nothing to flush.
void pngFlush(png_structp) {}

struct PngReadSource {
    const std::vector<uint8_t>* bytes;
    size_t offset;
};

void pngRead(png_structp png, png_bytep data, png_size_t length) {
    auto* src = static_cast<PngReadSource*>(png_get_io_ptr(png));
    // png_error longjmps to decodePng's setjmp, so the copy never reads past the data.
    if (src->offset + length > src->bytes->size()) png_error(png, "file is truncated");
    std::memcpy(data, src->bytes->data() + src->offset, length);
    src->offset += length;
}

} // namespace

std::vector<uint8_t> encodePng(const Image& image) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("encodePng: out of memory");
    }
    // The row pointers point into the image's own pixels, so no pixel data is copied.
    std::vector<png_bytep> rows(image.height);
    for (int y = 0; y < image.height; ++y) {
        rows[y] = const_cast<png_bytep>(image.at(0, y));
    }
    // Any libpng error later in this function returns here, where the structures are freed before
    // throwing.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("encodePng: libpng failed");
    }
    int type = image.channels == 1 ? PNG_COLOR_TYPE_GRAY
             : image.channels == 3 ? PNG_COLOR_TYPE_RGB
                                   : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_write_fn(png, &out, pngAppend, pngFlush);
    png_set_IHDR(png, info, image.width, image.height, 8, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Level 9 is zlib's strongest compression.
    png_set_compression_level(png, 9);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

void writePng(const std::string& path, const Image& image) {
    writeFile(path, encodePng(image));
}

Image readPng(const std::string& path) { return decodePng(readFile(path), path); }

Image decodePng(const std::vector<uint8_t>& bytes, const std::string& path) {
    // The 8-byte signature is checked first, so non-PNG data gets a clear message.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        throw std::runtime_error(path + ": not a PNG file (bad signature)");
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw std::runtime_error(path + ": out of memory");
    }
    PngReadSource src{&bytes, 0};
    // Kept outside the setjmp scope so longjmp does not skip its destructor.
    auto image = std::make_unique<Image>();
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw std::runtime_error(path + ": corrupt PNG");
    }
    png_set_read_fn(png, &src, pngRead);
    png_read_info(png, info);
    // Palettes and low-bit grey become 8-bit RGB or grey, and tRNS becomes alpha. After
    // png_read_update_info, the channel count reflects these changes.
    png_set_expand(png);
    png_set_strip_16(png);
    png_read_update_info(png, info);
    int w = int(png_get_image_width(png, info));
    int h = int(png_get_image_height(png, info));
    int c = int(png_get_channels(png, info));
    // png_error jumps to the handler above, so this case is reported as a corrupt PNG.
    if (c == 2) png_error(png, "grey with alpha is not used by the tools");
    *image = Image(w, h, c);
    std::vector<png_bytep> rows(h);
    // libpng decodes straight into the new image's rows.
    for (int y = 0; y < h; ++y) rows[y] = image->at(0, y);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return std::move(*image);
}

// ---------------------------------------------------------------- JPEG

namespace {

// mgr must stay the first member, because jpegErrorExit casts the library's error pointer back to
// JpegError.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

} // namespace

void writeJpeg(const std::string& path, const Image& image, int quality) {
    if (image.channels != 1 && image.channels != 3) {
        throw std::runtime_error(path + ": JPEG needs a grey or RGB image");
    }
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    // This replaces libjpeg's default error_exit, which ends the process, with a jump to setjmp.
    err.mgr.error_exit = jpegErrorExit;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // buffer is allocated by libjpeg's memory destination and freed with free on both the error
    // and success paths.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        throw std::runtime_error(path + ": libjpeg failed: " + err.message);
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = image.width;
    cinfo.image_height = image.height;
    cinfo.input_components = image.channels;
    cinfo.in_color_space = image.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // TRUE limits the quantisation tables to baseline values.
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.at(0, int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The output is copied out of the library buffer before that buffer is freed.
    std::vector<uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    writeFile(path, bytes);
}

Image readJpeg(const std::string& path) {
    std::vector<uint8_t> bytes = readFile(path);
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    auto image = std::make_unique<Image>();
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        throw std::runtime_error(path + ": corrupt JPEG: " + err.message);
    }
    jpeg_create_decompress(&cinfo);
    // bytes must outlive the decompression; the local vector does.
    jpeg_mem_src(&cinfo, bytes.data(), (unsigned long)bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    // Anything other than one component is requested as RGB, so the image gets 1 or 3 channels.
    if (cinfo.num_components != 1) cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    *image = Image(int(cinfo.output_width), int(cinfo.output_height), int(cinfo.output_components));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image->at(0, int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return std::move(*image);
}

} // namespace tools
