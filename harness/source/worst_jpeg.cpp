#include "harness/worst_jpeg.h"

#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace harness {

namespace {

constexpr unsigned char MARKER_SOS = 0xDA;
constexpr unsigned char MARKER_EOI = 0xD9;

// One marker segment of a JPEG, [begin, end) in its bytes; a scan's segment
// runs on over its entropy-coded data to the next marker.
struct Segment {
    unsigned char marker;
    size_t begin;
    size_t end;
};

unsigned byteAt(const std::string& s, size_t i) { return static_cast<unsigned char>(s[i]); }

// The segments after the start-of-image marker, up to the end-of-image
// marker (included) or to the first one that cannot be parsed.
std::vector<Segment> segmentsOf(const std::string& jpeg) {
    std::vector<Segment> segments;
    size_t i = 2;
    while (i + 2 <= jpeg.size() && byteAt(jpeg, i) == 0xFF) {
        const unsigned char marker = static_cast<unsigned char>(jpeg[i + 1]);
        if (marker == MARKER_EOI) {
            segments.push_back({marker, i, i + 2});
            break;
        }
        if (i + 4 > jpeg.size()) break;
        size_t end = i + 2 + (byteAt(jpeg, i + 2) << 8 | byteAt(jpeg, i + 3));
        if (end > jpeg.size()) break;
        if (marker == MARKER_SOS) {
            // Entropy-coded data: 0xFF is followed by a stuffed zero or a
            // restart marker inside it.
            while (end + 1 < jpeg.size() &&
                   !(byteAt(jpeg, end) == 0xFF && byteAt(jpeg, end + 1) != 0 &&
                     (byteAt(jpeg, end + 1) < 0xD0 || byteAt(jpeg, end + 1) > 0xD7))) {
                ++end;
            }
        }
        segments.push_back({marker, i, end});
        i = end;
    }
    return segments;
}

// The first coefficient of a scan's spectral band (0: the DC scans).
unsigned spectralStart(const std::string& jpeg, const Segment& scan) {
    const unsigned components = byteAt(jpeg, scan.begin + 4);
    return byteAt(jpeg, scan.begin + 5 + 2 * components);
}

}  // namespace

std::string encodeJPEG(int width, int height, int components, const std::vector<uint8_t>& pixels, int quality,
                       bool arithmetic, bool progressive) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // libjpeg's own handling of a fault (a message and the end of the
    // program) stands: the callers' parameters leave none to meet.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.arith_code = arithmetic ? TRUE : FALSE;
    // No chroma subsampling, so colours survive exactly enough to compare.
    cinfo.comp_info[0].h_samp_factor = 1;
    cinfo.comp_info[0].v_samp_factor = 1;
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(components);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(pixels.data()) + rowBytes * cinfo.next_scanline;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

std::string repeatedScanJPEG(int width, int height, size_t bytes, bool arithmetic) {
    if (width < 1 || height < 1 || width > 65500 || height > 65500) {
        throw std::invalid_argument("repeatedScanJPEG: width and height are 1 to 65,500");
    }
    // libjpeg's default quality (75); the grey is flat, so only the tables differ.
    const std::vector<uint8_t> flatGrey(static_cast<size_t>(width) * static_cast<size_t>(height), 128);
    const std::string encoded = encodeJPEG(width, height, 1, flatGrey, 75, arithmetic, true);
    const std::vector<Segment> segments = segmentsOf(encoded);
    // libjpeg's standard progression for grey ends with the last refinement
    // of the AC coefficients, right before the end of the image.
    if (segments.size() < 2 || segments.back().marker != MARKER_EOI ||
        segments[segments.size() - 2].marker != MARKER_SOS) {
        throw std::logic_error("repeatedScanJPEG: libjpeg's progression does not end with a scan");
    }
    const Segment& last = segments[segments.size() - 2];
    const std::string scan = encoded.substr(last.begin, last.end - last.begin);

    std::string out = encoded.substr(0, 2);
    for (size_t i = 0; i + 2 < segments.size(); ++i) {
        const Segment& s = segments[i];
        if (s.marker == MARKER_SOS && spectralStart(encoded, s) == 0) continue;
        out += encoded.substr(s.begin, s.end - s.begin);
    }
    const std::string end = encoded.substr(segments.back().begin);
    out += scan;
    while (out.size() + scan.size() + end.size() <= bytes) out += scan;
    return out + end;
}

int jpegScanCount(const std::string& jpeg) {
    int scans = 0;
    for (const Segment& s : segmentsOf(jpeg)) scans += s.marker == MARKER_SOS;
    return scans;
}

}  // namespace harness
