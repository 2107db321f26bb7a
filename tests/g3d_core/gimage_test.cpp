// Image decoding (PNG, JPEG, TGA, ICO), malformed files, in-memory images
// and saving.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "G3D/Color3uint8.h"
#include "G3D/Color4uint8.h"
#include "G3D/GImage.h"
#include "G3D/fileutils.h"
#include "common/files.h"
#include "common/oversizefiles.h"
#include "harness/resident_memory.h"
#include "harness/scratch_folder.h"
#include "harness/worst_jpeg.h"
#include "image_fixtures.h"
#include "test_support.h"

using namespace G3D;
using coretest::Bytes;

namespace {

GImage decodeBytes(const Bytes& b, GImage::Format f = GImage::AUTODETECT, const std::string& name = "<memory>") {
    return GImage(b.data(), static_cast<int64>(b.size()), f, name);
}

// The pixel bytes of an image as a vector, for whole-image comparisons.
Bytes pixels(const GImage& im) { return Bytes(im.byte(), im.byte() + im.sizeInBytes()); }

void writeFile(const std::string& path, const Bytes& b) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Expects decoding b to throw GImage::Error whose message names name.
// place, when given, is part of the message that says where the fault is.
void expectDecodeError(const Bytes& b, GImage::Format f, const std::string& what, const std::string& place = "") {
    const std::string name = "broken." + what;
    try {
        decodeBytes(b, f, name);
        ADD_FAILURE() << "no error for " << what;
    } catch (const GImage::Error& e) {
        EXPECT_EQ(e.filename, name);
        EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(place), std::string::npos) << e.what();
    }
}

Bytes gradientRGB(int w, int h) {
    Bytes p;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            p.push_back(static_cast<uint8_t>(x * 40));
            p.push_back(static_cast<uint8_t>(y * 60));
            p.push_back(static_cast<uint8_t>(200 - x * 10));
        }
    }
    return p;
}

// An RGB PNG of gradientRGB(w, h).
Bytes gradientPNG(int w, int h) {
    coretest::PNGParams s;
    s.width = w;
    s.height = h;
    s.rows = gradientRGB(w, h);
    return coretest::makePNG(s);
}

}  // namespace

TEST(GImage, InMemoryImagesAreZeroFilledWithTopFirstRows) {
    GImage im(4, 3, 3);
    EXPECT_EQ(im.width(), 4);
    EXPECT_EQ(im.height(), 3);
    EXPECT_EQ(im.channels(), 3);
    EXPECT_EQ(pixels(im), Bytes(36, 0));
    im.pixel3(1, 2) = Color3uint8(10, 20, 30);
    EXPECT_EQ(im.byte()[(2 * 4 + 1) * 3 + 1], 20);
    im.flipVertical();
    EXPECT_EQ(im.pixel3(1, 0), Color3uint8(10, 20, 30));

    GImage rgba(2, 2, 4);
    rgba.pixel4(1, 1) = Color4uint8(1, 2, 3, 4);
    EXPECT_EQ(rgba.byte()[15], 4);
}

TEST(GImage, BadPixelAccessIsAnAssertionAndStaysInside) {
    coretest::AssertionRecorder rec;
    GImage im(2, 2, 3);
    im.pixel3(5, -1) = Color3uint8(9, 9, 9);
    im.pixel4(0, 0);
    ASSERT_EQ(rec.failures.size(), 2u);
    EXPECT_EQ(rec.failures[0].message, "Pixel (5, -1) outside a 2 x 2 image");
    EXPECT_EQ(rec.failures[1].message, "pixel4 on an image with 3 channels");
    EXPECT_EQ(im.pixel3(1, 0), Color3uint8(9, 9, 9));  // clamped to the nearest pixel
}

TEST(GImage, PNGSaveAndLoadRoundTripAndRecordTheFile) {
    const std::string dir = harness::makeScratchFolder("g3d_core_test");
    for (int channels : {1, 2, 3, 4}) {
        GImage im(3, 2, channels);
        for (int i = 0; i < im.sizeInBytes(); ++i) im.byte()[i] = static_cast<uint8>(i * 11 + 1);
        const std::string path = dir + "/out" + std::to_string(channels) + ".png";
        im.save(path);
        GImage back(path);
        EXPECT_TRUE(filesUsed().contains(path));
        ASSERT_EQ(back.width(), 3);
        ASSERT_EQ(back.height(), 2);
        // Grey is expanded to RGB; an alpha channel stays.
        ASSERT_EQ(back.channels(), channels % 2 == 0 ? 4 : 3) << channels;
        for (int p = 0; p < 6; ++p) {
            const uint8* src = im.byte() + p * channels;
            const uint8* dst = back.byte() + p * back.channels();
            const bool grey = channels <= 2;
            EXPECT_EQ(dst[0], src[0]);
            EXPECT_EQ(dst[1], grey ? src[0] : src[1]);
            EXPECT_EQ(dst[2], grey ? src[0] : src[2]);
            if (channels % 2 == 0) {
                EXPECT_EQ(dst[3], src[channels - 1]);
            }
        }
    }
    EXPECT_THROW(GImage().save(dir + "/empty.png"), GImage::Error);
    EXPECT_THROW(GImage(1, 1, 3).save("/nonexistent-folder/x.png"), GImage::Error);
}

TEST(GImage, PNGVariantsBecomeEightBitRGBOrRGBA) {
    struct Case {
        const char* what;
        coretest::PNGParams params;
        int channels;
        Bytes expected;
    };
    std::vector<Case> cases;
    {
        coretest::PNGParams s;  // palette with transparency
        s.width = 2;
        s.colorType = PNG_COLOR_TYPE_PALETTE;
        s.palette = {255, 0, 0, 0, 0, 255};
        s.trns = {128};
        s.rows = {1, 0};
        cases.push_back({"palette+tRNS", s, 4, {0, 0, 255, 255, 255, 0, 0, 128}});
        s.trns.clear();
        cases.push_back({"palette", s, 3, {0, 0, 255, 255, 0, 0}});
    }
    {
        coretest::PNGParams s;  // 1-bit grey: 8 pixels in one byte
        s.width = 3;
        s.colorType = PNG_COLOR_TYPE_GRAY;
        s.bitDepth = 1;
        s.rows = {0xA0};
        cases.push_back({"grey1", s, 3, {255, 255, 255, 0, 0, 0, 255, 255, 255}});
    }
    {
        coretest::PNGParams s;  // 16-bit grey reduced to its high byte
        s.width = 2;
        s.colorType = PNG_COLOR_TYPE_GRAY;
        s.bitDepth = 16;
        s.rows = {0x12, 0x34, 0xFF, 0x00};
        cases.push_back({"grey16", s, 3, {0x12, 0x12, 0x12, 0xFF, 0xFF, 0xFF}});
        s.trns = {0x12, 0x34};  // a grey key becomes alpha
        cases.push_back({"grey16+key", s, 4, {0x12, 0x12, 0x12, 0, 0xFF, 0xFF, 0xFF, 0xFF}});
    }
    {
        coretest::PNGParams s;
        s.width = 1;
        s.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
        s.rows = {7, 9};
        cases.push_back({"grey+alpha", s, 4, {7, 7, 7, 9}});
    }
    {
        coretest::PNGParams s;  // 16-bit RGBA
        s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        s.bitDepth = 16;
        s.rows = {1, 0, 2, 0, 3, 0, 4, 0};
        cases.push_back({"rgba16", s, 4, {1, 2, 3, 4}});
    }
    {
        coretest::PNGParams s;  // interlaced
        s.width = 5;
        s.height = 4;
        s.interlaced = true;
        s.rows = gradientRGB(5, 4);
        cases.push_back({"adam7", s, 3, gradientRGB(5, 4)});
    }
    for (const Case& c : cases) {
        const GImage im = decodeBytes(coretest::makePNG(c.params), GImage::AUTODETECT, "");
        EXPECT_EQ(im.channels(), c.channels) << c.what;
        EXPECT_EQ(im.width(), c.params.width) << c.what;
        EXPECT_EQ(pixels(im), c.expected) << c.what;
    }
}

TEST(GImage, MalformedPNGIsAnErrorNamingTheFile) {
    const Bytes good = gradientPNG(16, 16);
    for (size_t cut : {size_t(4), size_t(8), size_t(20), size_t(40), good.size() / 2, good.size() - 20}) {
        expectDecodeError(Bytes(good.begin(), good.begin() + long(cut)), GImage::PNG, "png");
    }
    Bytes badCRC = good;
    badCRC[20] ^= 0x01;  // inside IHDR
    expectDecodeError(badCRC, GImage::AUTODETECT, "png");

    // A header that claims far more pixels than the data could hold.
    coretest::PNGParams big;
    big.width = 1;
    big.height = 1;
    big.rows = {0, 0, 0};
    Bytes huge = coretest::makePNG(big);
    huge[16] = 0x00; huge[17] = 0x00; huge[18] = 0x27; huge[19] = 0x10;  // width 10000
    huge[20] = 0x00; huge[21] = 0x00; huge[22] = 0x27; huge[23] = 0x10;  // height 10000
    expectDecodeError(huge, GImage::PNG, "png");
}

namespace {

// Decoding a small image, or refusing a file, needs far less than this
// (what a file's chunks claim may be gigabytes).
const long long SMALL_DECODE_BYTES = 2LL << 20;

// What decoding b refuses it with (empty when it decodes), and how far the
// process's peak memory rose meanwhile.
struct Refusal {
    std::string message;
    long long grown = 0;
};
Refusal refusalOf(const Bytes& b, GImage::Format f, const std::string& name) {
    Refusal r;
    r.grown = harness::peakResidentGrowthWhile([&] {
        try {
            decodeBytes(b, f, name);
        } catch (const GImage::Error& e) {
            r.message = e.what();
        }
    });
    return r;
}

// A seed of a fuzz target's corpus (corpus/<folder>/<name>).
Bytes corpusFile(const std::string& folder, const std::string& name) {
    const std::string bytes = testsupport::readFile(VELMARIN_TEST_SOURCE_DIR "/corpus/" + folder + "/" + name);
    EXPECT_FALSE(bytes.empty()) << name;
    return Bytes(bytes.begin(), bytes.end());
}

}  // namespace

TEST(GImage, PNGChunkLongerThanTheFileIsRefusedBeforeAnythingIsAllocatedForIt) {
    const Bytes good = gradientPNG(2, 2);
    // The signature and the header chunk, then the header of a chunk that
    // claims length bytes, then three bytes.
    const auto claiming = [&](const std::string& type, uint32_t length) {
        Bytes b(good.begin(), good.begin() + long(coretest::PNG_AFTER_HEADER));
        const Bytes chunk = coretest::makePNGChunk(type, {'a', 'b', 'c'});
        b.insert(b.end(), chunk.begin(), chunk.end() - 4);
        coretest::setBigEndian32(b, coretest::PNG_AFTER_HEADER, length);
        return b;
    };
    struct Case {
        std::string what;
        Bytes file;
        std::string reason;
    };
    std::vector<Case> cases = {
        {"sPLT found by the fuzzer", corpusFile("png", "splt_longer_than_file.png"),
         "The sPLT chunk claims 1560281094 bytes, but only 40 follow its header"},
        {"tEXt of 2 GB in 44 bytes", corpusFile("png", "text_longer_than_file.png"),
         "The tEXt chunk claims 2147483647 bytes, but only 3 follow its header"},
        {"length over PNG's limit", claiming("zTXt", 0xFFFFFFFFu),
         "The zTXt chunk claims 4294967295 bytes, but only 3 follow its header"},
        {"type that is no name", claiming("\x01\x02\x7f ", 1000), "A chunk claims 1000 bytes, but only 3 follow its header"},
    };
    // Every kind of chunk: critical, ancillary ones that libpng reads, and
    // ones it does not know.
    for (const char* type : {"PLTE", "IDAT", "IEND", "tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "eXIf", "pCAL", "sCAL",
                             "tIME", "vpAg", "prVt"}) {
        cases.push_back({type, claiming(type, 0x7FFFFFFF),
                         std::string("The ") + type + " chunk claims 2147483647 bytes, but only 3 follow its header"});
    }
    // Within a whole file, a chunk one byte longer than the rest of the file;
    // one that fits but leaves no room for its CRC is cut short as before.
    const Bytes text = coretest::insertAfterPNGHeader(good, coretest::makePNGChunk("tEXt", {'k', 0, 'v'}));
    const uint32_t rest = static_cast<uint32_t>(text.size() - coretest::PNG_AFTER_HEADER - 8);
    for (uint32_t length : {rest + 1, rest}) {
        Bytes b = text;
        coretest::setBigEndian32(b, coretest::PNG_AFTER_HEADER, length);
        cases.push_back({"tEXt of " + std::to_string(length) + " in a whole file", b,
                         length > rest ? "The tEXt chunk claims " + std::to_string(length) + " bytes, but only " +
                                             std::to_string(rest) + " follow its header"
                                       : std::string("Truncated PNG data")});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Refusal r = refusalOf(c.file, GImage::PNG, "broken.png");
        EXPECT_EQ(r.message, "Corrupt PNG: " + c.reason + ": \"broken.png\"");
        EXPECT_LT(r.grown, SMALL_DECODE_BYTES);
    }
}

TEST(GImage, PNGWithChunksTheGameDoesNotUseStillLoads) {
    const Bytes plain = gradientPNG(3, 2);
    const Bytes expected = pixels(decodeBytes(plain));
    // A profile header of an RGB display profile with no tags.
    Bytes profile(132, 0);
    profile[3] = 132;
    const std::string fields = "mntrRGB XYZ ";
    std::copy(fields.begin(), fields.end(), profile.begin() + 12);
    const std::string signature = "acsp";
    std::copy(signature.begin(), signature.end(), profile.begin() + 36);
    Bytes iccp = {'s', 'R', 'G', 'B', 0, 0};
    const Bytes packedProfile = coretest::zlibCompress(profile);
    iccp.insert(iccp.end(), packedProfile.begin(), packedProfile.end());
    const Bytes words = {'t', 'e', 'x', 't', ' ', 't', 'e', 'x', 't', ' ', 't', 'e', 'x', 't'};
    Bytes ztxt = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    Bytes itxt = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 1, 0, 'e', 'n', 0, 0};
    const Bytes packedWords = coretest::zlibCompress(words);
    ztxt.insert(ztxt.end(), packedWords.begin(), packedWords.end());
    itxt.insert(itxt.end(), packedWords.begin(), packedWords.end());
    Bytes text = {'T', 'i', 't', 'l', 'e', 0};
    text.insert(text.end(), words.begin(), words.end());
    const std::vector<std::pair<std::string, Bytes>> chunks = {
        {"tEXt", coretest::makePNGChunk("tEXt", text)},
        {"zTXt", coretest::makePNGChunk("zTXt", ztxt)},
        {"iTXt", coretest::makePNGChunk("iTXt", itxt)},
        {"iCCP", coretest::makePNGChunk("iCCP", iccp)},
        {"eXIf", coretest::makePNGChunk("eXIf", {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0})},
        {"unknown", coretest::makePNGChunk("vpAg", Bytes(9, 1))},
    };
    for (const auto& chunk : chunks) {
        SCOPED_TRACE(chunk.first);
        EXPECT_EQ(pixels(decodeBytes(coretest::insertAfterPNGHeader(plain, chunk.second), GImage::PNG)), expected);
    }

    // A profile that claims megabytes its compressed data cannot hold is
    // skipped unallocated; the image loads.
    const long long grown = harness::peakResidentGrowthWhile([&] {
        const GImage im = decodeBytes(corpusFile("png", "iccp_profile_longer_than_data.png"), GImage::PNG);
        EXPECT_EQ(im.width(), 1);
    });
    EXPECT_LT(grown, SMALL_DECODE_BYTES);
}

TEST(GImage, JPEGColourAndGreyDecodeToRGB) {
    Bytes colour;
    // Flat 16 x 16 halves, so chroma subsampling does not blur an edge.
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool left = x < 16;
            colour.push_back(left ? 200 : 20);
            colour.push_back(left ? 40 : 180);
            colour.push_back(left ? 30 : 60);
        }
    }
    const GImage im = decodeBytes(coretest::makeJPEG(32, 16, 3, colour), GImage::AUTODETECT, "");
    ASSERT_EQ(im.channels(), 3);
    ASSERT_EQ(im.width(), 32);
    for (int i = 0; i < im.sizeInBytes(); ++i) EXPECT_NEAR(im.byte()[i], colour[size_t(i)], 12) << i;

    Bytes grey(8 * 8);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>(i * 4);
    const GImage g = decodeBytes(coretest::makeJPEG(8, 8, 1, grey), GImage::JPEG);
    ASSERT_EQ(g.channels(), 3);
    for (int p = 0; p < 64; ++p) {
        EXPECT_EQ(g.byte()[p * 3], g.byte()[p * 3 + 1]);
        EXPECT_EQ(g.byte()[p * 3], g.byte()[p * 3 + 2]);
        EXPECT_NEAR(g.byte()[p * 3], grey[size_t(p)], 6);
    }
}

TEST(GImage, MalformedJPEGIsAnErrorNamingTheFile) {
    const Bytes good = coretest::makeJPEG(32, 32, 3, Bytes(32 * 32 * 3, 90), 90);
    // Truncated anywhere, including inside the scan: never a grey-filled success.
    for (size_t cut : {size_t(3), size_t(30), size_t(200), good.size() - 40, good.size() - 3}) {
        expectDecodeError(Bytes(good.begin(), good.begin() + long(cut)), GImage::JPEG, "jpg");
    }
    // Cut inside the scan and closed with an end marker: still incomplete.
    Bytes closed(good.begin(), good.end() - 40);
    closed.push_back(0xFF);
    closed.push_back(0xD9);
    expectDecodeError(closed, GImage::JPEG, "jpg");
    Bytes garbage = {0xFF, 0xD8, 0xFF, 0x00, 0x01, 0x02, 0x03};
    expectDecodeError(garbage, GImage::AUTODETECT, "jpg");
}

TEST(GImage, JPEGClaimingMoreBlocksThanItsDataCanCodeIsRefusedBeforeThePixelsAreAllocated) {
    struct Case {
        std::string seed;
        std::string size;
    };
    // Each claims tens of megapixels in a couple of hundred bytes of
    // Huffman-coded data, which spends at least a bit on every 8 x 8 block.
    const std::vector<Case> cases = {
        {"sequential_larger_than_its_data.jpg", "16384 x 4096"},
        {"progressive_larger_than_its_data.jpg", "16384 x 4096"},
        {"ac_scan_only_larger_than_its_data.jpg", "10656 x 6232"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        const Refusal r = refusalOf(corpusFile("jpeg", c.seed), GImage::JPEG, "broken.jpg");
        EXPECT_EQ(r.message, "Corrupt JPEG: too little data for " + c.size + " pixels: \"broken.jpg\"");
        EXPECT_LT(r.grown, SMALL_DECODE_BYTES);
    }

    // Flat images need little data: a Huffman-coded one a few bits a block,
    // an arithmetic-coded one next to nothing.
    for (const bool arithmetic : {false, true}) {
        SCOPED_TRACE(arithmetic ? "arithmetic" : "Huffman");
        const Bytes flat = coretest::makeJPEG(2048, 1024, 1, Bytes(2048 * 1024, 77), 100, arithmetic);
        const GImage im = decodeBytes(flat, GImage::JPEG);
        EXPECT_EQ(im.width(), 2048);
        EXPECT_EQ(pixels(im), Bytes(2048 * 1024 * 3, 77));
        if (arithmetic) {
            EXPECT_LT(flat.size() * 8, size_t(2048 / 8 * 1024 / 8));
        }
    }
}

namespace {

// The most scans a JPEG may hold; real files hold at most about 10.
const int JPEG_SCAN_LIMIT = 32;

Bytes asBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
int scansOf(const Bytes& jpeg) { return harness::jpegScanCount(std::string(jpeg.begin(), jpeg.end())); }

// A flat grey progressive JPEG of side x side pixels whose refinement scan
// repeats until the file holds scans scans (harness::repeatedScanJPEG).
Bytes repeatedScanJPEGOfScans(int side, int scans) {
    const std::string once = harness::repeatedScanJPEG(side, side, 0);
    const std::string more = harness::repeatedScanJPEG(side, side, once.size() + 1000);
    const size_t scanBytes = (more.size() - once.size()) /
                             size_t(harness::jpegScanCount(more) - harness::jpegScanCount(once));
    const Bytes file = asBytes(
        harness::repeatedScanJPEG(side, side, once.size() + size_t(scans - harness::jpegScanCount(once)) * scanBytes));
    EXPECT_EQ(scansOf(file), scans);
    return file;
}

}  // namespace

TEST(GImage, JPEGProgressionsDecodeToThePixelsOfTheirOneScanForm) {
    // libjpeg's standard progression, as encoders write it (the one
    // progressive texture of the OpenArena packs has 7 scans), in both
    // codings: once every scan is read, the image is the one scan's.
    for (const int components : {1, 3}) {
        Bytes image;
        for (int i = 0; i < 48 * 40 * components; ++i) image.push_back(static_cast<uint8_t>((i * 37) ^ (i / 7)));
        for (const bool arithmetic : {false, true}) {
            SCOPED_TRACE(std::to_string(components) + (arithmetic ? " components, arithmetic" : " components, Huffman"));
            const Bytes oneScan = coretest::makeJPEG(48, 40, components, image, 90, arithmetic);
            const Bytes progressive = coretest::makeJPEG(48, 40, components, image, 90, arithmetic, true);
            EXPECT_EQ(scansOf(progressive), components == 3 ? 10 : 6);
            EXPECT_EQ(pixels(decodeBytes(progressive, GImage::JPEG)), pixels(decodeBytes(oneScan, GImage::JPEG)));
        }
    }
}

TEST(GImage, JPEGOfMoreScansThanTheLimitIsRefusedBeforeTheyAreDecoded) {
    // A refinement scan repeated: each copy a pass over every block of the
    // image, for a few bytes of the file. The seeds are the fuzz targets'
    // size (4 KB, harness::repeatedScanJPEG): 323 scans of 1440 x 1440
    // pixels, Huffman-coded (the most blocks 4 KB may claim), and 330 of
    // 1024 x 1024, arithmetic-coded.
    struct Case {
        std::string what;
        Bytes file;
        int side;
    };
    const std::vector<Case> cases = {
        {"repeated_refinement_scan.jpg", corpusFile("jpeg", "repeated_refinement_scan.jpg"), 1440},
        {"repeated_refinement_scan_arithmetic.jpg", corpusFile("jpeg", "repeated_refinement_scan_arithmetic.jpg"), 1024},
        {"one scan past the limit", repeatedScanJPEGOfScans(256, JPEG_SCAN_LIMIT + 1), 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Refusal r = refusalOf(c.file, GImage::JPEG, "broken.jpg");
        EXPECT_EQ(r.message, "Too many JPEG scans (more than " + std::to_string(JPEG_SCAN_LIMIT) + "): \"broken.jpg\"");
        // libjpeg reads the scans into the image's coefficients (128 bytes a
        // block); the pixels are never allocated.
        const long long coefficients = 128LL * (c.side / 8) * (c.side / 8);
        EXPECT_LT(r.grown, SMALL_DECODE_BYTES + coefficients);
    }

    // At the limit the file loads: mid-grey, as its DC scans are left out.
    const GImage im = decodeBytes(repeatedScanJPEGOfScans(256, JPEG_SCAN_LIMIT), GImage::JPEG);
    EXPECT_EQ(pixels(im), Bytes(256 * 256 * 3, 128));
}

TEST(GImage, TGATypesAndOrigins) {
    struct Case {
        const char* what;
        coretest::TGAParams params;
        int channels;
        Bytes expected;  // top row first
    };
    std::vector<Case> cases;
    coretest::TGAParams s;
    s.width = 2;
    s.height = 2;
    // Bottom-left origin: the first stored row is the bottom one.
    s.payload = {1, 2, 3, 4, 5, 6, /* bottom */ 7, 8, 9, 10, 11, 12 /* top */};
    s.id = {'i', 'd'};
    cases.push_back({"bgr bottom-up", s, 3, {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}});
    s.descriptor = 0x20;  // top-left origin
    cases.push_back({"bgr top-down", s, 3, {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}});
    s.descriptor = 0x30;  // top-right origin
    cases.push_back({"bgr top-right", s, 3, {6, 5, 4, 3, 2, 1, 12, 11, 10, 9, 8, 7}});

    coretest::TGAParams a;
    a.bits = 32;
    a.descriptor = 0x28;
    a.payload = {10, 20, 30, 40};
    cases.push_back({"bgra", a, 4, {30, 20, 10, 40}});

    coretest::TGAParams g;
    g.imageType = 3;
    g.bits = 8;
    g.width = 2;
    g.descriptor = 0x20;
    g.payload = {5, 250};
    cases.push_back({"grey", g, 3, {5, 5, 5, 250, 250, 250}});

    coretest::TGAParams r;
    r.imageType = 10;
    r.width = 3;
    r.height = 2;
    r.descriptor = 0x20;
    // A run of 4 crossing the row end, then 2 raw pixels.
    r.payload = {0x83, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9};
    cases.push_back({"rle", r, 3, {3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7}});

    coretest::TGAParams rg;
    rg.imageType = 11;
    rg.bits = 8;
    rg.width = 2;
    rg.height = 1;
    rg.payload = {0x85, 77};  // a run longer than the image is cut at its end
    cases.push_back({"rle grey", rg, 3, {77, 77, 77, 77, 77, 77}});

    coretest::TGAParams runs;  // runs of 128 pixels, the most a packet holds
    runs.imageType = 10;
    runs.bits = 32;
    runs.width = 256;
    runs.height = 2;
    runs.descriptor = 0x28;
    Bytes runPixels;
    for (uint8_t k = 0; k < 4; ++k) {
        runs.payload.insert(runs.payload.end(), {0xFF, k, 1, 2, 3});
        for (int p = 0; p < 128; ++p) runPixels.insert(runPixels.end(), {2, 1, k, 3});
    }
    cases.push_back({"rle runs of 128", runs, 4, runPixels});

    for (const Case& c : cases) {
        const GImage im = decodeBytes(coretest::makeTGA(c.params), GImage::AUTODETECT, "x.TGA");
        EXPECT_EQ(im.channels(), c.channels) << c.what;
        EXPECT_EQ(pixels(im), c.expected) << c.what;
    }
}

TEST(GImage, MalformedTGAIsAnError) {
    coretest::TGAParams s;
    s.width = 2;
    s.height = 2;
    s.payload = Bytes(12, 1);
    const Bytes good = coretest::makeTGA(s);
    for (size_t cut : {size_t(0), size_t(10), size_t(18), good.size() - 1}) {
        expectDecodeError(Bytes(good.begin(), good.begin() + long(cut)), GImage::TGA, "tga");
    }
    struct Bad {
        int type, bits, width, height;
        Bytes payload;
        const char* place;
    };
    const Bad bads[] = {
        {1, 8, 1, 1, {0}, "type 1 (byte 2)"},                 // colour-mapped
        {2, 16, 1, 1, {0, 0}, "16 bits (byte 16)"},           // 16-bit colour
        {3, 24, 1, 1, {0, 0, 0}, "24 bits (byte 16)"},        // grey must be 8-bit
        {2, 24, 0, 1, {}, "0 x 1"},                           // empty
        {10, 24, 2, 1, {0x00, 1, 2, 3, 0x81, 1, 2}, "ends at byte 25, at pixel 1 of 2"},  // run missing its pixel bytes
        {10, 24, 2, 1, {0x01, 1, 2, 3}, "ends at byte 22, at pixel 0 of 2"},  // raw packet missing a pixel
        {10, 24, 300, 300, {0xFF, 1, 2, 3}, "4 bytes from byte 18 cannot hold 90000 pixels"},  // far too little data
        // Each run of 128 pixels takes five bytes: four runs cannot hold a 513th.
        {10, 32, 513, 1, Bytes(20, 0xFF), "20 bytes from byte 18 cannot hold 513 pixels"},
    };
    for (const Bad& b : bads) {
        coretest::TGAParams t;
        t.imageType = b.type;
        t.bits = b.bits;
        t.width = b.width;
        t.height = b.height;
        t.payload = b.payload;
        expectDecodeError(coretest::makeTGA(t), GImage::TGA, "tga", b.place);
    }
}

TEST(GImage, ICOTakesTheLargestEntryWithEachPayloadKind) {
    GImage small(16, 16, 4);
    GImage large(32, 32, 4);
    large.pixel4(31, 0) = Color4uint8(1, 2, 3, 4);
    const Bytes smallPNG = small.encodePNG();
    const Bytes largePNG = large.encodePNG();
    const Bytes png = coretest::makeICO({{16, 16, 32, smallPNG}, {32, 32, 32, largePNG}, {16, 16, 32, smallPNG}});
    const GImage fromPNG = decodeBytes(png, GImage::AUTODETECT, "");
    EXPECT_EQ(fromPNG.width(), 32);
    EXPECT_EQ(fromPNG.pixel4(31, 0), Color4uint8(1, 2, 3, 4));

    // 32-bit BGRA, given top row first: alpha comes from the pixels.
    const Bytes bgra = {1, 2, 3, 255, 4, 5, 6, 0, /* top */ 7, 8, 9, 100, 10, 11, 12, 50};
    const GImage dib32 = decodeBytes(coretest::makeICO({{2, 2, 32, coretest::makeDIB(2, 2, 32, bgra, {0x00, 0x00})}}), GImage::ICO);
    EXPECT_EQ(dib32.channels(), 4);
    EXPECT_EQ(pixels(dib32), Bytes({3, 2, 1, 255, 6, 5, 4, 0, 9, 8, 7, 100, 12, 11, 10, 50}));

    // 32-bit with all alpha zero: the AND mask (1 = transparent) gives alpha.
    const Bytes noAlpha = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
    const GImage masked32 = decodeBytes(coretest::makeICO({{2, 2, 32, coretest::makeDIB(2, 2, 32, noAlpha, {0x40, 0x80})}}), GImage::ICO);
    EXPECT_EQ(masked32.byte()[3], 255);
    EXPECT_EQ(masked32.byte()[7], 0);
    EXPECT_EQ(masked32.byte()[11], 0);
    EXPECT_EQ(masked32.byte()[15], 255);

    // 24-bit with a 3-pixel-wide row (padded) and its AND mask.
    const Bytes bgr = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const GImage dib24 = decodeBytes(coretest::makeICO({{3, 1, 24, coretest::makeDIB(3, 1, 24, bgr, {0x20})}}), GImage::ICO);
    EXPECT_EQ(pixels(dib24), Bytes({3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 0}));
}

TEST(GImage, MalformedICOIsAnError) {
    const Bytes dib = coretest::makeDIB(2, 2, 32, Bytes(16, 9), {0, 0});
    const Bytes good = coretest::makeICO({{2, 2, 32, dib}});
    for (size_t cut : {size_t(4), size_t(10), size_t(22), size_t(30), size_t(22 + 40 + 8)}) {
        expectDecodeError(Bytes(good.begin(), good.begin() + long(cut)), GImage::ICO, "ico");
    }
    Bytes badOffset = good;
    badOffset[18] = 0xFF;  // offset far beyond the file
    badOffset[19] = 0xFF;
    expectDecodeError(badOffset, GImage::ICO, "ico", "image 0 (");
    Bytes hugeSize = good;
    hugeSize[17] = 0x7F;  // size reaching past the end
    expectDecodeError(hugeSize, GImage::ICO, "ico");

    expectDecodeError(coretest::makeICO({}), GImage::ICO, "ico");
    expectDecodeError(coretest::makeICO({{2, 2, 8, coretest::makeDIB(2, 2, 8, Bytes(4, 0), {0, 0})}}), GImage::ICO, "ico",
                      "8 bits per pixel (byte 36)");
    // 24-bit needs its mask.
    expectDecodeError(coretest::makeICO({{2, 1, 24, coretest::makeDIB(2, 1, 24, Bytes(6, 0), {})}}), GImage::ICO, "ico",
                      "AND mask from byte 70");
    // A broken PNG inside.
    Bytes png = GImage(4, 4, 4).encodePNG();
    png.resize(png.size() / 2);
    expectDecodeError(coretest::makeICO({{4, 4, 32, png}}), GImage::ICO, "ico");
}

TEST(GImage, FormatComesFromMagicBytesThenTheExtension) {
    const Bytes png = GImage(1, 1, 3).encodePNG();
    EXPECT_EQ(GImage::resolveFormat(png.data(), int64(png.size()), "wrong.jpg"), GImage::PNG);
    const uint8 tga[18] = {};
    EXPECT_EQ(GImage::resolveFormat(tga, 18, "dir.x/face.Tga"), GImage::TGA);
    EXPECT_EQ(GImage::resolveFormat(tga, 18, "dir.tga/face"), GImage::UNKNOWN);
    EXPECT_EQ(GImage::resolveFormat(tga, 18, "photo.JPEG"), GImage::JPEG);
    expectDecodeError(Bytes(30, 0), GImage::AUTODETECT, "gif");
    expectDecodeError(Bytes(), GImage::AUTODETECT, "png");
}

TEST(GImage, FilesMissingOrCorruptThrowNamingTheFile) {
    const std::string dir = harness::makeScratchFolder("g3d_core_test");
    try {
        GImage im(dir + "/missing.png");
        FAIL() << "expected GImage::Error";
    } catch (const GImage::Error& e) {
        EXPECT_EQ(e.filename, dir + "/missing.png");
    }
    writeFile(dir + "/corrupt.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0x00});
    try {
        GImage im(dir + "/corrupt.jpg");
        FAIL() << "expected GImage::Error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("corrupt.jpg"), std::string::npos);
    }

    // A failed load leaves the image as it was.
    GImage kept(2, 1, 3);
    EXPECT_THROW(kept.load(dir + "/corrupt.jpg"), GImage::Error);
    EXPECT_EQ(kept.width(), 2);

    coretest::TGAParams t;
    t.payload = {1, 2, 3};
    writeFile(dir + "/face.tga", coretest::makeTGA(t));
    GImage face(dir + "/face.tga");
    EXPECT_EQ(pixels(face), Bytes({3, 2, 1}));
    EXPECT_TRUE(filesUsed().contains(dir + "/face.tga"));
}

TEST(GImage, FilesLargerThanAnyImageAreRefusedUnread) {
    const std::string dir = harness::makeScratchFolder("g3d_core_test");
    // One limit for every format: the menu's PNGs, the sky's and the level's
    // JPEGs, the HUD's icons.
    for (const char* name : {"button.png", "sky.jpg", "play.ico"}) {
        for (long long size : testsupport::oversizesFor(GImage::MAX_FILE_BYTES)) {
            SCOPED_TRACE(std::string(name) + ", " + std::to_string(size) + " bytes");
            const std::string path = testsupport::makeSparseFile(dir + "/" + name, size);
            std::string message;
            const long long read = testsupport::bytesReadWhile([&] {
                try {
                    GImage im(path);
                } catch (const GImage::Error& e) {
                    message = e.what();
                }
            });
            EXPECT_EQ(message, "File larger than 520 MB: \"" + path + "\"");
            EXPECT_LT(read, testsupport::UNREAD_SLACK_BYTES);
        }
    }
}
