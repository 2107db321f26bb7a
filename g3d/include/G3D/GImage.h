// GImage: an 8-bit-per-channel image in memory, decoded from PNG, JPEG, TGA
// or ICO, or made blank; saved as PNG.
//
// Rows are stored top row first (row 0 is the image top, texture t = 0),
// channels interleaved (R, G, B[, A]). Decoded images have 3 channels (RGB)
// or 4 (RGBA): grey is expanded to RGB, palettes are expanded, 16-bit
// samples are reduced to 8 bits, and a palette or grey transparency becomes
// an alpha channel.
//
// Choices: the format is found from the data's magic bytes, falling back to
// the file name's extension (TGA has no magic); an ICO gives its largest
// entry; images wider or taller than MAX_SIDE, or with more than MAX_PIXELS
// pixels, are refused as corrupt, and a file larger than MAX_FILE_BYTES is
// refused from its size, unread; a JPEG of more than 32 scans (each a pass
// over the image; libjpeg's standard progression writes 10) is refused.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "G3D/platform.h"

namespace G3D {

class Color3uint8;
class Color4uint8;

class GImage {
public:
    // A file that cannot be read or decoded. what() is
    // fileRefusalText(reason, filename), as every file refusal reads.
    class Error : public std::runtime_error {
    public:
        Error(const std::string& reason, const std::string& filename);
        std::string reason;
        std::string filename;
    };

    enum Format { AUTODETECT, PNG, JPEG, TGA, ICO, UNKNOWN };

    static constexpr int MAX_SIDE = 16384;
    static constexpr int64 MAX_PIXELS = int64(1) << 26;
    // Largest image file read, 520 MB: MAX_PIXELS pixels at 8 bytes, the
    // most any format here takes a pixel to (16-bit RGBA PNG stored
    // uncompressed; JPEG at quality 100 takes under 3, run-length TGA 5),
    // and 8 MB for framing, row filters and metadata (PNG's is 0.2 %).
    static constexpr int64 MAX_FILE_BYTES = 8 * MAX_PIXELS + (int64(8) << 20);

    // An empty image (0 x 0, 3 channels).
    GImage() {}

    // Decodes filename; records it as used. Throws GImage::Error (naming
    // the file) when it is missing, unreadable, larger than MAX_FILE_BYTES
    // (reason "File larger than 520 MB"), of unknown format or corrupt; a
    // file that cannot be read gives the reason of G3D::openFile.
    explicit GImage(const std::string& filename, Format format = AUTODETECT);

    // A width x height image with 1 to 4 channels, every byte zero.
    GImage(int width, int height, int channels = 3);

    // Decodes n bytes of an encoded image from memory. name is used in error
    // messages and for the extension fallback.
    GImage(const uint8* data, int64 n, Format format = AUTODETECT,
           const std::string& name = "<memory>");

    // As the constructors; on an exception the image is left unchanged.
    void load(const std::string& filename, Format format = AUTODETECT);
    void decode(const uint8* data, int64 n, Format format = AUTODETECT,
                const std::string& name = "<memory>");

    // Replaces the image by a zero-filled one (1 <= channels <= 4,
    // 0 <= width, height; debug assertion, then clamped).
    void resize(int width, int height, int channels);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int channels() const { return m_channels; }
    // Bytes in the pixel data: width * height * channels.
    int64 sizeInBytes() const { return static_cast<int64>(m_data.size()); }

    // The pixel data (see above for the layout); null when empty.
    uint8* byte() { return m_data.empty() ? nullptr : m_data.data(); }
    const uint8* byte() const { return m_data.empty() ? nullptr : m_data.data(); }

    // The pixel at column x, row y (row 0 at the top) of a 3-channel or a
    // 4-channel image; a wrong channel count or a pixel outside the image is
    // a debug assertion (the coordinates are then clamped). Include
    // "G3D/Color3uint8.h" / "G3D/Color4uint8.h" to use the result.
    Color3uint8& pixel3(int x, int y);
    const Color3uint8& pixel3(int x, int y) const;
    Color4uint8& pixel4(int x, int y);
    const Color4uint8& pixel4(int x, int y) const;

    // Mirrors the rows (top becomes bottom); used for screen copies, whose
    // rows come bottom first.
    void flipVertical();

    // Writes the image as PNG (choice: PNG is the only format written).
    // Throws GImage::Error naming the file when it cannot be written.
    void save(const std::string& filename) const;

    // The image encoded as PNG (for ICO payloads and fixtures).
    std::vector<uint8> encodePNG() const;

    // The format the data's magic bytes show, else the one name's extension
    // shows ("png", "jpg", "jpeg", "tga", "ico", any case), else UNKNOWN.
    static Format resolveFormat(const uint8* data, int64 n, const std::string& name);

private:
    int64 pixelOffset(int x, int y, int wantChannels) const;

    int m_width = 0;
    int m_height = 0;
    int m_channels = 3;
    std::vector<uint8> m_data;
};

}  // namespace G3D
