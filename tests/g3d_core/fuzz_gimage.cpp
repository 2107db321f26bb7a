// Fuzzes one image decoder (FUZZ_IMAGE_FORMAT) from memory: it must decode
// or throw GImage::Error, and a decoded image must be self-consistent.
#include <cstddef>
#include <cstdint>

#include "G3D/GImage.h"
#include "common/fuzz_target.h"

namespace {
// A few bytes of arithmetic-coded JPEG can describe a complete 64-megapixel
// image, whose decoding under the sanitizers outlasts the fuzzer's time limit
// without finding anything. Inputs with an arithmetic-coded start-of-frame
// segment claiming more than a megapixel are skipped (the size checks
// themselves are tested). Huffman-coded data spends a bit or more on every
// 8 x 8 block, so the decoder refuses a large claim from a short input.
bool claimsHugeArithmeticJPEG(const uint8_t* data, size_t size) {
    for (size_t i = 0; i + 8 < size; ++i) {
        const uint8_t m = data[i + 1];
        const bool sof = data[i] == 0xFF && m >= 0xC9 && m <= 0xCF && m != 0xCC;
        if (!sof) continue;
        const size_t height = size_t(data[i + 5]) << 8 | data[i + 6];
        const size_t width = size_t(data[i + 7]) << 8 | data[i + 8];
        if (width * height > (size_t(1) << 20)) return true;
    }
    return false;
}

constexpr G3D::GImage::Format FORMAT = G3D::GImage::FUZZ_IMAGE_FORMAT;
}  // namespace

int fuzzOneInput(const uint8_t* data, size_t size) {
    if (FORMAT == G3D::GImage::JPEG && claimsHugeArithmeticJPEG(data, size)) return 0;
    try {
        G3D::GImage im(data, static_cast<G3D::int64>(size), FORMAT, "fuzz");
        const G3D::int64 expected = G3D::int64(im.width()) * im.height() * im.channels();
        if (im.width() < 1 || im.height() < 1 || (im.channels() != 3 && im.channels() != 4) ||
            im.sizeInBytes() != expected) {
            __builtin_trap();
        }
    } catch (const G3D::GImage::Error&) {
    }
    return 0;
}
