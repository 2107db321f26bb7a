/*
 * Holds an 8-bit image of 1 to 4 interleaved channels, rows top first. Loading reads the whole
 * file under a size cap and picks a decoder by signature, falling back to the file extension. The
 * decoder fills a separate DecodedImage whose pixels are swapped in only after it succeeds, so a
 * failed load or decode leaves the earlier image as it was. Failures from the file layer are
 * rethrown as GImage::Error naming the file. Saving always writes PNG.
 */
#include "G3D/GImage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "G3D/debugAssert.h"
#include "G3D/fileutils.h"
#include "G3D/stringutils.h"
#include "GImageCodecs.h"

namespace G3D {

// The reason and the file name are kept apart as well as joined in the message.
GImage::Error::Error(const std::string& reason_, const std::string& filename_)
    : std::runtime_error(fileRefusalText(reason_, filename_)), reason(reason_), filename(filename_) {}

namespace _internal {
void checkImageSize(int64 width, int64 height, const std::string& name) {
    if (width < 1 || height < 1) {
        throw GImage::Error(format("Empty image (%lld x %lld)", static_cast<long long>(width),
                                   static_cast<long long>(height)),
                            name);
    }
    // Short-circuiting means the product is formed only once both sides are at most MAX_SIDE, so
    // it cannot overflow int64.
    if (width > GImage::MAX_SIDE || height > GImage::MAX_SIDE || width * height > GImage::MAX_PIXELS) {
        throw GImage::Error(format("Image too large (%lld x %lld)", static_cast<long long>(width),
                                   static_cast<long long>(height)),
                            name);
    }
}
}  // namespace _internal

GImage::GImage(const std::string& filename, Format format) { load(filename, format); }

GImage::GImage(int width, int height, int channels) { resize(width, height, channels); }

GImage::GImage(const uint8* data, int64 n, Format format, const std::string& name) {
    decode(data, n, format, name);
}

void GImage::load(const std::string& filename, Format format) {
    std::string bytes;
    try {
        bytes = readWholeFile(filename, MAX_FILE_BYTES);
    } catch (const FileRefused& e) {
        // A refused read becomes an image error carrying the same reason.
        throw Error(e.reason(), filename);
    }
    decode(reinterpret_cast<const uint8*>(bytes.data()), static_cast<int64>(bytes.size()), format,
           filename);
}

// The file's bytes decide before its name does, so JPEG bytes in "a.png" decode as JPEG. TGA has
// no signature checked here and is chosen only by its extension.
GImage::Format GImage::resolveFormat(const uint8* data, int64 n, const std::string& name) {
    static const uint8 pngMagic[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (data && n >= 8 && std::memcmp(data, pngMagic, 8) == 0) return PNG;
    if (data && n >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return JPEG;
    // An ICO header is reserved 0, type 1, then a nonzero image count.
    if (data && n >= 6 && data[0] == 0 && data[1] == 0 && data[2] == 1 && data[3] == 0 &&
        (data[4] | data[5]) != 0) {
        return ICO;
    }
    const size_t dot = name.find_last_of('.');
    // The dot only counts after the last '/'. "dir.v2/file" has no extension, and "ICON.ICO" is
    // read as ICO.
    if (dot != std::string::npos && name.find('/', dot) == std::string::npos) {
        const std::string ext = toLower(name.substr(dot + 1));
        if (ext == "png") return PNG;
        if (ext == "jpg" || ext == "jpeg") return JPEG;
        if (ext == "tga") return TGA;
        if (ext == "ico") return ICO;
    }
    return UNKNOWN;
}

void GImage::decode(const uint8* data, int64 n, Format format, const std::string& name) {
    if (!data || n <= 0) throw Error("Empty image data", name);
    // An explicit format skips detection entirely.
    if (format == AUTODETECT) format = resolveFormat(data, n, name);
    _internal::DecodedImage img;
    const size_t size = static_cast<size_t>(n);
    switch (format) {
    case PNG: _internal::decodePNG(data, size, name, img); break;
    case JPEG: _internal::decodeJPEG(data, size, name, img); break;
    case TGA: _internal::decodeTGA(data, size, name, img); break;
    case ICO: _internal::decodeICO(data, size, name, img); break;
    default: throw Error("Unknown image format", name);
    }
    m_width = img.width;
    m_height = img.height;
    m_channels = img.channels;
    // Members change only here, after the decoder has returned.
    m_data.swap(img.data);
}

void GImage::resize(int width, int height, int channels) {
    debugAssertM(width >= 0 && height >= 0 && channels >= 1 && channels <= 4,
                 format("Bad image size %d x %d x %d", width, height, channels));
    // In release builds, negative sizes become 0 and channels are clamped to 1 to 4. The pixels
    // are zero-filled.
    m_width = std::max(0, width);
    m_height = std::max(0, height);
    m_channels = std::min(4, std::max(1, channels));
    m_data.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height) *
                      static_cast<size_t>(m_channels),
                  0);
}

// Returns the byte offset of a pixel. Coordinates are clamped into the image and the offset is
// capped so that wantChannels bytes always fit. Example: a 4 x 2 image with 3 channels and (5, 1)
// clamps to x = 3, giving (1 * 4 + 3) * 3 = 21, which is exactly 24 - 3.
int64 GImage::pixelOffset(int x, int y, int wantChannels) const {
    debugAssertM(m_channels == wantChannels,
                 format("pixel%d on an image with %d channels", wantChannels, m_channels));
    debugAssertM(x >= 0 && y >= 0 && x < m_width && y < m_height,
                 format("Pixel (%d, %d) outside a %d x %d image", x, y, m_width, m_height));
    // After an ignored assertion the access stays inside the data.
    if (m_data.size() < static_cast<size_t>(wantChannels)) {
        // Reached only when the data cannot hold even one pixel, for example on an empty image.
        throw std::out_of_range("Pixel access on an image too small for it");
    }
    x = std::min(std::max(x, 0), std::max(m_width - 1, 0));
    y = std::min(std::max(y, 0), std::max(m_height - 1, 0));
    const int64 offset = (static_cast<int64>(y) * m_width + x) * m_channels;
    return std::min<int64>(offset, static_cast<int64>(m_data.size()) - wantChannels);
}

Color3uint8& GImage::pixel3(int x, int y) {
    return *reinterpret_cast<Color3uint8*>(m_data.data() + pixelOffset(x, y, 3));
}
const Color3uint8& GImage::pixel3(int x, int y) const {
    return *reinterpret_cast<const Color3uint8*>(m_data.data() + pixelOffset(x, y, 3));
}
Color4uint8& GImage::pixel4(int x, int y) {
    return *reinterpret_cast<Color4uint8*>(m_data.data() + pixelOffset(x, y, 4));
}
const Color4uint8& GImage::pixel4(int x, int y) const {
    return *reinterpret_cast<const Color4uint8*>(m_data.data() + pixelOffset(x, y, 4));
}

void GImage::flipVertical() {
    const size_t row = static_cast<size_t>(m_width) * static_cast<size_t>(m_channels);
    // With an odd height the middle row stays in place.
    for (int y = 0; y < m_height / 2; ++y) {
        uint8* a = m_data.data() + row * static_cast<size_t>(y);
        uint8* b = m_data.data() + row * static_cast<size_t>(m_height - 1 - y);
        std::swap_ranges(a, a + row, b);
    }
}

std::vector<uint8> GImage::encodePNG() const {
    // "<memory>" is the name used in encoding errors.
    return _internal::encodePNG(byte(), m_width, m_height, m_channels, "<memory>");
}

void GImage::save(const std::string& filename) const {
    // Encoding happens before the file is touched, so a failed encoding writes nothing. The output
    // is PNG whatever the file's extension.
    const std::vector<uint8> png = _internal::encodePNG(byte(), m_width, m_height, m_channels, filename);
    try {
        writeWholeFile(filename, png.data(), png.size());
    } catch (const FileRefused& e) {
        throw Error(e.reason(), filename);
    }
}

}  // namespace G3D
