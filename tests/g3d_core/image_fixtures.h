// Builders of small encoded images for the image tests: PNG and JPEG through
// libpng and libjpeg directly (independent of the code under test), TGA and
// ICO byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace coretest {

typedef std::vector<uint8_t> Bytes;

struct PNGParams {
    int width = 1;
    int height = 1;
    int colorType = 2;  // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    Bytes rows;         // height rows of packed samples, as PNG stores them
    Bytes palette;      // RGB triples for palette images
    Bytes trns;         // palette alpha values, or a 2-byte grey key (big-endian)
};
Bytes makePNG(const PNGParams& params);

// One PNG chunk as stored: the length of data, type (four bytes), data and
// the CRC.
Bytes makePNGChunk(const std::string& type, const Bytes& data);
// Where a PNG's first chunk after its header chunk (IHDR) starts.
const size_t PNG_AFTER_HEADER = 8 + 8 + 13 + 4;  // signature, then IHDR: length and type, data, CRC
// The chunk inserted into png at PNG_AFTER_HEADER.
Bytes insertAfterPNGHeader(const Bytes& png, const Bytes& chunk);
// Writes value over b[at, at + 4), most significant byte first, as PNG
// stores chunk lengths and CRCs.
void setBigEndian32(Bytes& b, size_t at, uint32_t value);
// Deflate-compressed data in a zlib stream, as compressed PNG chunks hold it.
Bytes zlibCompress(const Bytes& data);

// components: 1 (grey) or 3 (RGB); pixels are rows top first. arithmetic
// codes the data with arithmetic coding instead of Huffman coding;
// progressive stores it in libjpeg's standard progression of scans (10 for
// colour, 6 for grey) instead of one scan.
Bytes makeJPEG(int width, int height, int components, const Bytes& pixels, int quality = 100,
               bool arithmetic = false, bool progressive = false);

struct TGAParams {
    int imageType = 2;
    int width = 1;
    int height = 1;
    int bits = 24;
    int descriptor = 0;
    Bytes id;
    Bytes payload;  // pixel data or run-length packets, as stored
};
Bytes makeTGA(const TGAParams& params);

struct ICOEntry {
    int width = 16;   // as written in the directory (256 is written as 0)
    int height = 16;
    int bits = 32;
    Bytes payload;
};
Bytes makeICO(const std::vector<ICOEntry>& entries);

// A DIB payload: header, colour rows (given top first; stored bottom-up and
// padded to 4 bytes) and, when mask is not empty, the AND mask rows (1 bit
// per pixel, given top first, each row of width bits packed MSB first).
Bytes makeDIB(int width, int height, int bits, const Bytes& colourTopFirst, const Bytes& maskTopFirst);

}  // namespace coretest
