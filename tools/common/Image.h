// An 8-bit image in memory (rows top-first, channels interleaved) and its
// PNG and JPEG files. Used by the data tools to write their output and by
// the tests to read it back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// Colour with components in 0..1; alpha 1 is opaque.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

struct Image {
    int width = 0;
    int height = 0;
    // 1 (grey), 3 (RGB) or 4 (RGBA).
    int channels = 0;
    std::vector<uint8_t> pixels;

    Image() = default;
    // A black (and, with 4 channels, transparent) image.
    Image(int width, int height, int channels);

    // First byte of pixel (x, y); the caller keeps x and y in range.
    uint8_t* at(int x, int y) { return &pixels[(size_t(y) * width + x) * channels]; }
    const uint8_t* at(int x, int y) const { return &pixels[(size_t(y) * width + x) * channels]; }

    // Sets pixel (x, y) to c (components clamped to 0..1 and rounded);
    // pixels outside the image are ignored.
    void set(int x, int y, const Rgba& c);
    // Reads pixel (x, y) back as a colour (grey images give r = g = b).
    Rgba get(int x, int y) const;
    // Blends c over pixel (x, y) with weight coverage * c.a (0..1).
    void blend(int x, int y, const Rgba& c, float coverage);
};

// PNG encoding: 8-bit grey, RGB or RGBA, no time stamp, so the same image
// always gives the same bytes.
std::vector<uint8_t> encodePng(const Image& image);
// Writes a PNG file (parent folders are made); throws std::runtime_error
// naming the file on failure.
void writePng(const std::string& path, const Image& image);
// Writes a baseline JPEG of an RGB or grey image at quality 0..100.
void writeJpeg(const std::string& path, const Image& image, int quality);

// Reads a PNG into 8-bit grey, RGB or RGBA (palette expanded, 16-bit
// reduced); throws std::runtime_error naming the file on failure.
Image readPng(const std::string& path);
// The same for PNG bytes in memory; source names them in messages.
Image decodePng(const std::vector<uint8_t>& bytes, const std::string& source);
// Reads a JPEG into 8-bit RGB or grey; throws on failure.
Image readJpeg(const std::string& path);

// Linear interpolation of two colours, t in 0..1.
Rgba mix(const Rgba& a, const Rgba& b, float t);
float clamp01(float x);
float smoothstep(float edge0, float edge1, float x);

} // namespace tools
