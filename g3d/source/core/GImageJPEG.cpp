// JPEG through libjpeg. libjpeg reports errors through error_exit, which
// longjmps back here; as in the PNG code, the protected frames hold no object
// with a destructor.
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

#include "G3D/stringutils.h"
#include "GImageCodecs.h"

namespace G3D {
namespace _internal {

namespace {

// Each scan is a pass over every block it covers, and a repeated scan costs
// the file only a few bytes (an end-of-band run covers 32,767 blocks), so a
// file of more scans than this is refused. Real files hold far fewer:
// libjpeg's standard progression writes 10 scans for colour and 6 for grey,
// and the one progressive texture of the OpenArena packs has 7. At the
// largest image (64 megapixels) a scan takes libjpeg 35 to 65 ms, so a
// refused file's scans take at most about 2 s.
constexpr int MAX_SCANS = 32;

struct ErrorManager {
    jpeg_error_mgr pub;  // first, so the library's pointer is ours
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool tooManyScans;  // the message is the whole reason, not a fault of the data
};

void onErrorExit(j_common_ptr cinfo) {
    ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// libjpeg calls its progress monitor before each row of blocks it reads, and
// input_scan_number counts the scans begun so far (Huffman or arithmetic
// coded, progressive or not), so a scan past the limit is refused before
// its data is decoded.
void onProgress(j_common_ptr cinfo) {
    const jpeg_decompress_struct* d = reinterpret_cast<const jpeg_decompress_struct*>(cinfo);
    if (d->input_scan_number <= MAX_SCANS) return;
    ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::snprintf(err->message, sizeof(err->message), "Too many JPEG scans (more than %d)", MAX_SCANS);
    err->tooManyScans = true;
    std::longjmp(err->jump, 1);
}

// Warnings are ignored, except running out of image data (the file ends, or
// a marker interrupts the compressed data): libjpeg would fill the rest of
// the image with grey and report success.
void onMessage(j_common_ptr cinfo, int level) {
    const int code = cinfo->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) onErrorExit(cinfo);
}

// Why a protected step stopped: a fault of the data, or the scan limit.
std::string reasonOf(const ErrorManager& err) {
    return err.tooManyScans ? std::string(err.message) : std::string("Corrupt JPEG: ") + err.message;
}

bool readHeader(jpeg_decompress_struct* cinfo, ErrorManager* err) {
    if (setjmp(err->jump)) return false;
    jpeg_read_header(cinfo, TRUE);
    return true;
}

bool start(jpeg_decompress_struct* cinfo, ErrorManager* err) {
    if (setjmp(err->jump)) return false;
    cinfo->out_color_space = JCS_RGB;
    jpeg_start_decompress(cinfo);
    return true;
}

bool readRows(jpeg_decompress_struct* cinfo, ErrorManager* err, uint8* pixels, size_t rowBytes) {
    if (setjmp(err->jump)) return false;
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = pixels + rowBytes * cinfo->output_scanline;
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1) {
            std::strcpy(err->message, "Premature end of JPEG file");
            return false;
        }
    }
    return true;
}

}  // namespace

void decodeJPEG(const uint8* data, size_t n, const std::string& name, DecodedImage& out) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    std::memset(&cinfo, 0, sizeof(cinfo));
    std::memset(&err, 0, sizeof(err));
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onErrorExit;
    err.pub.emit_message = onMessage;
    jpeg_create_decompress(&cinfo);
    jpeg_progress_mgr progress;
    std::memset(&progress, 0, sizeof(progress));
    progress.progress_monitor = onProgress;
    cinfo.progress = &progress;

    struct Cleanup {
        jpeg_decompress_struct* cinfo;
        ~Cleanup() { jpeg_destroy_decompress(cinfo); }
    } cleanup{&cinfo};

    if (n == 0) throw GImage::Error("Empty JPEG data", name);
    jpeg_mem_src(&cinfo, const_cast<unsigned char*>(data), static_cast<unsigned long>(n));
    if (!readHeader(&cinfo, &err)) throw GImage::Error(std::string("Corrupt JPEG: ") + err.message, name);
    checkImageSize(cinfo.image_width, cinfo.image_height, name);
    if (cinfo.jpeg_color_space != JCS_GRAYSCALE && cinfo.jpeg_color_space != JCS_YCbCr &&
        cinfo.jpeg_color_space != JCS_RGB) {
        throw GImage::Error("Unsupported JPEG colour space (only grey and colour are read)", name);
    }
    // Huffman coding spends at least a bit on every 8 x 8 block of every
    // component, so a header that claims more blocks than the file has bits
    // is refused before the pixel memory is allocated. Arithmetic coding can
    // describe a flat image of any size in a few bytes; only the size limit
    // bounds it.
    uint64 blocks = 0;
    for (int c = 0; c < cinfo.num_components; ++c) {
        blocks += uint64(cinfo.comp_info[c].width_in_blocks) * uint64(cinfo.comp_info[c].height_in_blocks);
    }
    if (!cinfo.arith_code && blocks > 8 * uint64(n)) {
        throw GImage::Error(format("Corrupt JPEG: too little data for %u x %u pixels", unsigned(cinfo.image_width),
                                   unsigned(cinfo.image_height)),
                            name);
    }
    if (!start(&cinfo, &err)) throw GImage::Error(reasonOf(err), name);
    if (cinfo.output_components != 3) throw GImage::Error("Unsupported JPEG pixel layout", name);

    DecodedImage img;
    img.width = static_cast<int>(cinfo.output_width);
    img.height = static_cast<int>(cinfo.output_height);
    img.channels = 3;
    const size_t rowBytes = size_t(img.width) * 3;
    img.data.assign(rowBytes * size_t(img.height), 0);
    if (!readRows(&cinfo, &err, img.data.data(), rowBytes)) throw GImage::Error(reasonOf(err), name);
    out = std::move(img);
}

}  // namespace _internal
}  // namespace G3D
