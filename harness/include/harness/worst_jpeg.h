// The costliest JPEG files a reader can be given, made at a chosen size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace harness {

// A JPEG of width x height pixels made with libjpeg's encoder: components 1
// (grey) or 3 (RGB, stored without chroma subsampling); pixels are rows top
// first. arithmetic codes the data with arithmetic coding instead of Huffman
// coding; progressive stores it in libjpeg's standard progression of scans
// (10 for colour, 6 for grey) instead of one scan. The files below are made
// with it, and so are the image tests' plain JPEGs.
std::string encodeJPEG(int width, int height, int components, const std::vector<uint8_t>& pixels, int quality,
                       bool arithmetic, bool progressive);

// A progressive JPEG of width x height flat grey pixels whose last scan, a
// refinement of the AC coefficients of every block, is repeated as often as
// the file's size allows: at most bytes bytes, with the scan at least once.
// Each copy of the scan makes a decoder pass over every block of the image,
// while the file pays a few bytes for it (an end-of-band run covers 32,767
// blocks). Made with libjpeg's encoder (its standard progression, Huffman or
// arithmetic coding) and spliced: the DC scans, which spend a bit on every
// block, are left out, as a file that claims a large image in few bytes
// would; libjpeg decodes the rest with a warning, the DC values zero.
// width and height: 1 to 65,500.
std::string repeatedScanJPEG(int width, int height, size_t bytes, bool arithmetic = false);

// How many scans (start-of-scan segments) a JPEG holds; what follows a
// marker that cannot be parsed is not counted.
int jpegScanCount(const std::string& jpeg);

}  // namespace harness
