// Private to the image code: the decoders and the PNG encoder behind GImage.
// Each decoder throws GImage::Error(reason, name) on malformed data and never
// reads outside [data, data + n).
#pragma once

#include <string>
#include <vector>

#include "G3D/GImage.h"

namespace G3D {
namespace _internal {

struct DecodedImage {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<uint8> data;  // rows top first, channels interleaved
};

// Throws unless 1 <= width, height <= GImage::MAX_SIDE and
// width * height <= GImage::MAX_PIXELS.
void checkImageSize(int64 width, int64 height, const std::string& name);

void decodePNG(const uint8* data, size_t n, const std::string& name, DecodedImage& out);
void decodeJPEG(const uint8* data, size_t n, const std::string& name, DecodedImage& out);
void decodeTGA(const uint8* data, size_t n, const std::string& name, DecodedImage& out);
void decodeICO(const uint8* data, size_t n, const std::string& name, DecodedImage& out);

// Encodes width x height pixels of 1 to 4 channels (rows top first) as PNG.
std::vector<uint8> encodePNG(const uint8* pixels, int width, int height, int channels,
                             const std::string& name);

}  // namespace _internal
}  // namespace G3D
