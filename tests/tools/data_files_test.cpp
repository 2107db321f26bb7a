// The data files made at build time, read back from the install folder
// (the working folder of the tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ByteWriter.h"
#include "FontAtlas.h"
#include "IfsMesh.h"
#include "Image.h"
#include "harness/run_program.h"
#include "harness/scratch_folder.h"

namespace {

using tools::Image;

// Brightness of pixel (x, y) on a 0–255 scale. One- and two-channel images use their first
// channel. Otherwise it is the truncated mean of red, green and blue, so (30, 61, 90) gives 181 /
// 3 = 60. Any alpha channel is ignored.
int luminance(const Image& img, int x, int y) {
    const uint8_t* p = img.at(x, y);
    return img.channels < 3 ? p[0] : (p[0] + p[1] + p[2]) / 3;
}

// ------------------------------------------------------------------ fonts

struct FontCase {
    // Font file name, opened relative to the working folder.
    const char* file;
};

class FontFile : public ::testing::TestWithParam<FontCase> {};

// Characters 32 to 126 are the 95 printable ASCII ones. A 16-column grid needs 6 rows for them (16
// × 6 = 96 cells), which the atlas size checks enforce. A pixel counts as ink when its coverage is
// above 128.
TEST_P(FontFile, HoldsPrintableAsciiInSixteenColumnGrid) {
    const char* file = GetParam().file;
    tools::FontAtlas f = tools::decodeFnt(tools::readFile(file), file);
    EXPECT_EQ(f.firstChar, 32);
    EXPECT_EQ(f.count, 95);
    EXPECT_GE(f.cellH, 32);
    EXPECT_LE(f.cellH, 64);
    EXPECT_EQ(f.atlasW, 16 * f.cellW);
    EXPECT_EQ(f.atlasH, 6 * f.cellH);
    EXPECT_GT(f.baseline, f.cellH / 2);
    EXPECT_LT(f.baseline, f.cellH);
    for (int i = 0; i < f.count; ++i) {
        char c = char(f.firstChar + i);
        SCOPED_TRACE(std::string("character '") + c + "'");
        // Each advance must be positive and no wider than the cell, so a glyph never steps past
        // its own cell.
        EXPECT_GT(f.advance[i], 0);
        EXPECT_LE(f.advance[i], f.cellW);
        int ink = 0;
        for (int y = 0; y < f.cellH; ++y) {
            for (int x = 0; x < f.cellW; ++x) ink += f.cellPixel(i, x, y) > 128;
        }
        if (c == ' ') {
            EXPECT_EQ(ink, 0);
        } else {
            EXPECT_GT(ink, 0);
        }
    }
}

TEST_P(FontFile, IsProportionalWithGlyphsOnTheBaseline) {
    const char* file = GetParam().file;
    tools::FontAtlas f = tools::decodeFnt(tools::readFile(file), file);
    // adv turns a character into an index by subtracting firstChar, so it relies on the firstChar
    // of 32 checked in the other test.
    auto adv = [&](char c) { return f.advance[c - f.firstChar]; };
    EXPECT_LT(adv('i'), adv('W'));
    EXPECT_LT(adv('.'), adv('M'));
    // 'H' stands on the baseline row: ink just above it, none below it.
    int h = 'H' - f.firstChar;
    int above = 0, below = 0;
    for (int x = 0; x < f.cellW; ++x) {
        above += f.cellPixel(h, x, f.baseline - 1) > 128;
        // The row under the baseline uses the stricter test > 0, so even faint antialiased
        // coverage under 'H' fails.
        below += f.cellPixel(h, x, f.baseline + 1) > 0;
    }
    EXPECT_GT(above, 0);
    EXPECT_EQ(below, 0);
    // 'g' descends below it.
    int g = 'g' - f.firstChar;
    int descender = 0;
    // Three rows under the baseline, 'g' must still have pixels above 128.
    for (int x = 0; x < f.cellW; ++x) descender += f.cellPixel(g, x, f.baseline + 3) > 128;
    EXPECT_GT(descender, 0);
}

INSTANTIATE_TEST_SUITE_P(Fonts, FontFile,
                         ::testing::Values(FontCase{"console-small.fnt"}, FontCase{"dominant.fnt"}));

TEST(FontFiles, DominantIsBolderThanConsole) {
    tools::FontAtlas regular = tools::decodeFnt(tools::readFile("console-small.fnt"), "console-small.fnt");
    tools::FontAtlas bold = tools::decodeFnt(tools::readFile("dominant.fnt"), "dominant.fnt");
    // Sums the coverage of the whole atlas and divides by one cell's area. The result is total ink
    // in units of a fully covered cell. Both fonts hold 95 glyphs, so the figures compare even
    // when their cell sizes differ. The bold font needs more than 20% more.
    auto inkOf = [](const tools::FontAtlas& f) {
        long sum = 0;
        for (uint8_t c : f.coverage) sum += c;
        return double(sum) / (double(f.cellW) * f.cellH);
    };
    EXPECT_GT(inkOf(bold), 1.2 * inkOf(regular));
}

// Three damaged copies of a good file must each make decodeFnt throw: one with the first byte
// changed, one with the last byte dropped, and one with both bytes at offset 4 + 2 × 6 + 95 = 111
// set to 0xFF.
TEST(FontFiles, CorruptFontsAreRejected) {
    std::vector<uint8_t> good = tools::readFile("console-small.fnt");
    std::vector<uint8_t> badMagic = good;
    badMagic[0] = 'X';
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    std::vector<uint8_t> hugeAtlas = good;
    size_t atlasSize = 4 + 2 * 6 + 95;
    hugeAtlas[atlasSize] = 0xFF;
    hugeAtlas[atlasSize + 1] = 0xFF;
    for (const auto& bytes : {badMagic, truncated, hugeAtlas}) {
        EXPECT_THROW(tools::decodeFnt(bytes, "test"), std::runtime_error);
    }
}

// ------------------------------------------------------------------ icons

struct IconCase {
    const char* file;
    // Pixels (x, y) that must be fully opaque and light (luminance above 200).
    std::vector<std::array<int, 2>> opaque;
    // Pixels (x, y) that must be fully transparent.
    std::vector<std::array<int, 2>> clear;
};

// Makes gtest print the case as its file name in test output.
void PrintTo(const IconCase& c, std::ostream* os) { *os << c.file; }

class IconFile : public ::testing::TestWithParam<IconCase> {};

TEST_P(IconFile, HasOne32x32PngEntryWithItsShape) {
    const IconCase& c = GetParam();
    std::vector<uint8_t> b = tools::readFile(c.file);
    ASSERT_GE(b.size(), 22u);
    // Little-endian readers at byte offset o. u32 joins two u16 values with the low half first.
    auto u16 = [&](size_t o) { return unsigned(b[o] | b[o + 1] << 8); };
    auto u32 = [&](size_t o) { return unsigned(u16(o) | u16(o + 2) << 16); };
    // The 6-byte ICO header: reserved 0, type 1 for an icon, then the entry count.
    EXPECT_EQ(u16(0), 0u);
    EXPECT_EQ(u16(2), 1u);  // icon
    ASSERT_EQ(u16(4), 1u);  // one entry
    // The single 16-byte directory entry starts at byte 6. It holds the width and height bytes,
    // colour planes at 10, bits per pixel at 12, payload size at 14 and payload offset at 18.
    EXPECT_EQ(b[6], 32);
    EXPECT_EQ(b[7], 32);
    EXPECT_EQ(u16(10), 1u);
    EXPECT_EQ(u16(12), 32u);
    unsigned size = u32(14), offset = u32(18);
    // 22 = the 6-byte header plus one 16-byte entry, so the image data follows the directory
    // directly. It must also run exactly to the end of the file.
    ASSERT_EQ(offset, 22u);
    ASSERT_EQ(size_t(offset) + size, b.size());
    std::vector<uint8_t> png(b.begin() + offset, b.end());
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The payload has to be a PNG stream, recognised by its 8-byte signature, before it is
    // decoded.
    ASSERT_TRUE(std::equal(signature, signature + 8, png.begin()));
    Image img = tools::decodePng(png, c.file);
    ASSERT_EQ(img.width, 32);
    ASSERT_EQ(img.height, 32);
    ASSERT_EQ(img.channels, 4);
    // Alpha 255 alone is not enough: the pixel must also be light, so a dark opaque outline at
    // these points fails.
    for (auto [x, y] : c.opaque) {
        EXPECT_EQ(img.at(x, y)[3], 255) << "(" << x << ", " << y << ")";
        EXPECT_GT(luminance(img, x, y), 200) << "light fill at (" << x << ", " << y << ")";
    }
    for (auto [x, y] : c.clear) EXPECT_EQ(img.at(x, y)[3], 0) << "(" << x << ", " << y << ")";
}

// The name generator keeps the text before the first '.', so "play.ico" runs under the name
// "play".
INSTANTIATE_TEST_SUITE_P(
    Icons, IconFile,
    ::testing::Values(
        // A triangle pointing right.
        IconCase{"play.ico", {{12, 16}, {18, 16}, {12, 10}}, {{0, 0}, {24, 6}, {24, 26}, {4, 16}, {30, 16}}},
        // Two bars with a gap between them.
        IconCase{"pause.ico", {{10, 16}, {21, 16}, {10, 9}, {21, 23}}, {{0, 0}, {16, 16}, {16, 9}, {3, 16}, {29, 16}}},
        // A bar, a gap, then a triangle.
        IconCase{"step.ico", {{7, 16}, {17, 16}}, {{0, 0}, {11, 4}, {25, 7}, {30, 16}}}),
    [](const auto& info) { return std::string(info.param.file).substr(0, std::string(info.param.file).find('.')); });

// ------------------------------------------------------------------ sky

// Cube faces seen from inside: the direction through the face centre, and
// the world directions of increasing column and of increasing row. "rt" +X,
// "lf" -X, "up" +Y, "dn" -Y, "bk" +Z, "ft" -Z; sides upright; the top edge
// of "up" toward "ft" (-Z), of "dn" toward "bk" (+Z).
struct SkyFace {
    // Suffix of the face's file name, as in null_plainsky512_rt.jpg.
    const char* suffix;
    std::array<double, 3> forward, right, down;
};

// Each row is suffix, forward, right, down. In every row right × down equals forward: for "rt",
// (0, 0, 1) × (0, -1, 0) = (1, 0, 0). lookup and the edge test depend on this layout.
const SkyFace kSkyFaces[6] = {
    {"rt", {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},  {"lf", {-1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
    {"up", {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},  {"dn", {0, -1, 0}, {-1, 0, 0}, {0, 0, -1}},
    {"bk", {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}}, {"ft", {0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
};

double dot3(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

class SkyCube : public ::testing::Test {
protected:
    // Decodes the six faces once for the whole suite, in kSkyFaces order, so faces_[i] always
    // belongs to kSkyFaces[i].
    static void SetUpTestSuite() {
        faces_ = new std::vector<Image>();
        for (const SkyFace& f : kSkyFaces) {
            faces_->push_back(tools::readJpeg(std::string("sky/plainsky/null_plainsky512_") + f.suffix + ".jpg"));
        }
    }
    static void TearDownTestSuite() {
        delete faces_;
        faces_ = nullptr;
    }

    // The face and pixel a world direction falls on.
    static void lookup(const std::array<double, 3>& d, int& face, int& col, int& row) {
        // The face whose forward has the largest dot product with d wins. The strict > gives ties
        // to the lower index. best starts at -1, so any nonzero d picks a face whose dot product
        // is positive.
        face = 0;
        double best = -1;
        for (int i = 0; i < 6; ++i) {
            double along = dot3(d, kSkyFaces[i].forward);
            if (along > best) {
                best = along;
                face = i;
            }
        }
        const SkyFace& f = kSkyFaces[face];
        int n = (*faces_)[face].width;
        // Dividing by best projects d onto the face plane at distance 1, which puts u and v in
        // [-1, 1]. For example, d = (1, 0.5, 0) picks "rt" with u = 0 and v = -0.5. That gives col
        // = floor(0.5 × 512) = 256 and row = floor(0.25 × 512) = 128.
        double u = dot3(d, f.right) / best, v = dot3(d, f.down) / best;
        // Clamping puts u = 1 exactly, which would map to n, on the last column.
        col = std::min(n - 1, std::max(0, int(std::floor((u + 1) / 2 * n))));
        row = std::min(n - 1, std::max(0, int(std::floor((v + 1) / 2 * n))));
    }

    // Owned by the suite: created in SetUpTestSuite and freed in TearDownTestSuite. lookup reads
    // face widths from it, so it may only be called while the suite runs.
    static std::vector<Image>* faces_;
};

std::vector<Image>* SkyCube::faces_ = nullptr;

TEST_F(SkyCube, FacesAre512SquareRgb) {
    for (const Image& img : *faces_) {
        EXPECT_EQ(img.width, 512);
        EXPECT_EQ(img.height, 512);
        EXPECT_EQ(img.channels, 3);
    }
}

TEST_F(SkyCube, SkyAboveMidHeightGroundBelow) {
    // A sky pixel has blue above red by more than 10 and blue at least green. A ground pixel has
    // green at least blue.
    auto isSky = [](const Image& img, int x, int y) {
        const uint8_t* p = img.at(x, y);
        return p[2] > p[0] + 10 && p[2] >= p[1];
    };
    auto isGround = [](const Image& img, int x, int y) {
        const uint8_t* p = img.at(x, y);
        return p[1] >= p[2];
    };
    for (int i = 0; i < 6; ++i) {
        const Image& img = (*faces_)[i];
        std::string face = kSkyFaces[i].suffix;
        SCOPED_TRACE(face);
        int skyCount = 0, groundCount = 0, samples = 0;
        // Columns 8, 24, …, 504 give 32 samples per face. The sky check therefore needs at least
        // 11 hits, more than 32 / 3 = 10.
        for (int x = 8; x < 512; x += 16) {
            if (face == "up") {
                skyCount += isSky(img, x, 256);
            } else if (face == "dn") {
                groundCount += isGround(img, x, 256);
            } else {
                // Clear sky well above the horizon at some columns at least;
                // ground everywhere below it.
                skyCount += isSky(img, x, 200);
                // A column counts as ground only if both row 262 and row 480 are ground.
                groundCount += isGround(img, x, 262) && isGround(img, x, 480);
            }
            ++samples;
        }
        if (face != "dn") {
            EXPECT_GT(skyCount, samples / 3);
        }
        if (face != "up") {
            EXPECT_EQ(groundCount, samples);
        }
    }
}

// Every border pixel of a face, stepped half a pixel over the edge, lands
// on the neighbouring face's border pixel; their colours agree when the
// cube is seamless in the agreed orientation. Turning a face over would
// pair unrelated pixels (clouds do not match), which the second sum shows.
TEST_F(SkyCube, AdjacentFacesMatchAlongEveryEdge) {
    // matched sums the differences at the true neighbour pixel. reversed sums those at the
    // neighbour pixel mirrored along the shared edge.
    double matched = 0, reversed = 0;
    long count = 0;
    for (int i = 0; i < 6; ++i) {
        const SkyFace& f = kSkyFaces[i];
        const Image& img = (*faces_)[i];
        const int n = img.width;
        // Edges 0 and 1 are the first and last column, edges 2 and 3 the first and last row. k
        // runs from 1 to n - 2, leaving out the corner pixels.
        for (int edge = 0; edge < 4; ++edge) {
            double edgeDiff = 0;
            for (int k = 1; k < n - 1; ++k) {
                int col = edge == 0 ? 0 : edge == 1 ? n - 1 : k;
                int row = edge == 2 ? 0 : edge == 3 ? n - 1 : k;
                // Pixel centres map into (-1, 1), and one pixel spans 2 / n. Setting the edge
                // coordinate to ±(1 + 1/n) therefore steps half a pixel past the border. For n =
                // 512, the first column's centre u = -1 + 1/512 becomes -1 - 1/512.
                double u = (col + 0.5) / n * 2 - 1, v = (row + 0.5) / n * 2 - 1;
                if (edge == 0) u = -1 - 1.0 / n;
                if (edge == 1) u = 1 + 1.0 / n;
                if (edge == 2) v = -1 - 1.0 / n;
                if (edge == 3) v = 1 + 1.0 / n;
                std::array<double, 3> d;
                // d passes through the point (u, v) on the face's plane at distance 1 from the
                // centre of the cube.
                for (int a = 0; a < 3; ++a) d[a] = f.forward[a] + u * f.right[a] + v * f.down[a];
                int face, ocol, orow;
                lookup(d, face, ocol, orow);
                // The step over the border must land on another face; ASSERT ends the test at once
                // otherwise.
                ASSERT_NE(face, i);
                const Image& other = (*faces_)[face];
                // If the neighbour pixel lies in its first or last row, the shared edge runs along
                // that row, so mirroring flips the column. Otherwise the edge is a column and the
                // row is flipped.
                bool otherAlongRow = orow == 0 || orow == n - 1;
                int rcol = otherAlongRow ? n - 1 - ocol : ocol;
                int rrow = otherAlongRow ? orow : n - 1 - orow;
                for (int ch = 0; ch < 3; ++ch) {
                    double d1 = std::abs(int(img.at(col, row)[ch]) - int(other.at(ocol, orow)[ch]));
                    edgeDiff += d1;
                    matched += d1;
                    reversed += std::abs(int(img.at(col, row)[ch]) - int(other.at(rcol, rrow)[ch]));
                }
                ++count;
            }
            // The mean absolute difference per channel along one edge, taken over 3 × (n - 2)
            // values, must be under 4. For n = 512 that is 1530 values.
            EXPECT_LT(edgeDiff / (3.0 * (n - 2)), 4.0) << f.suffix << " edge " << edge;
        }
    }
    // Over all 24 edges the mean must be under 2.5. Pairing with the mirrored pixels must also
    // give at least twice the total difference.
    EXPECT_LT(matched / (3.0 * count), 2.5);
    EXPECT_GT(reversed, 2 * matched);
}

// ------------------------------------------------------------------ meshes

struct MeshCase {
    const char* file;
    int vertices;   // -1: not fixed
    int triangles;  // -1: not fixed
    // Whether the file must carry texture coordinates.
    bool texCoords;
    // Expected corners of the bounding box, checked to within 1e-5.
    std::array<float, 3> lo, hi;
    // Open interval that the signed volume must fall in.
    double volumeMin, volumeMax;
};

void PrintTo(const MeshCase& c, std::ostream* os) { *os << c.file; }

class MeshFile : public ::testing::TestWithParam<MeshCase> {};

// Each triangle adds a · (b × c) / 6, the signed volume of the tetrahedron it forms with the
// origin. For a closed mesh the origin's place cancels out, so the sum is the enclosed volume. A
// trailing group of fewer than three indices is skipped.
double signedVolume(const tools::IfsMesh& m) {
    double v = 0;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const auto& a = m.vertices[m.indices[t]];
        const auto& b = m.vertices[m.indices[t + 1]];
        const auto& c = m.vertices[m.indices[t + 2]];
        v += (double(a[0]) * (double(b[1]) * c[2] - double(b[2]) * c[1]) -
              double(a[1]) * (double(b[0]) * c[2] - double(b[2]) * c[0]) +
              double(a[2]) * (double(b[0]) * c[1] - double(b[1]) * c[0])) / 6.0;
    }
    return v;
}

TEST_P(MeshFile, ReadsBackClosedOutwardAndInBounds) {
    const MeshCase& c = GetParam();
    tools::IfsMesh m = tools::decodeIfs(tools::readFile(c.file), c.file);
    if (c.vertices >= 0) {
        EXPECT_EQ(int(m.vertices.size()), c.vertices);
    }
    if (c.triangles >= 0) {
        EXPECT_EQ(int(m.indices.size() / 3), c.triangles);
    }
    // Texture coordinates must be present exactly when the case expects them, and each must lie in
    // [0, 1].
    EXPECT_EQ(!m.texCoords.empty(), c.texCoords);
    for (const auto& t : m.texCoords) {
        EXPECT_GE(t[0], 0.0f);
        EXPECT_LE(t[0], 1.0f);
        EXPECT_GE(t[1], 0.0f);
        EXPECT_LE(t[1], 1.0f);
    }
    // The bounds start at ±1e9, so the first vertex replaces them.
    std::array<float, 3> lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const auto& v : m.vertices) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], v[a]);
            hi[a] = std::max(hi[a], v[a]);
        }
    }
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(lo[a], c.lo[a], 1e-5) << "axis " << a;
        EXPECT_NEAR(hi[a], c.hi[a], 1e-5) << "axis " << a;
    }
    // Closed: every directed edge (by position) is matched by its reverse,
    // so the signed volume is the enclosed volume, positive when the
    // triangles wind counter-clockwise seen from outside.
    std::map<std::array<float, 6>, int> edges;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        for (int e = 0; e < 3; ++e) {
            const auto& a = m.vertices[m.indices[t + e]];
            const auto& b = m.vertices[m.indices[t + (e + 1) % 3]];
            ++edges[{a[0], a[1], a[2], b[0], b[1], b[2]}];
        }
    }
    int open = 0;
    // A key is open when its reverse is missing or occurs a different number of times. A
    // mismatched pair that exists in both directions is counted from both sides.
    for (const auto& [k, n] : edges) {
        auto back = edges.find({k[3], k[4], k[5], k[0], k[1], k[2]});
        open += back == edges.end() || back->second != n;
    }
    EXPECT_EQ(open, 0);
    double volume = signedVolume(m);
    EXPECT_GT(volume, c.volumeMin);
    EXPECT_LT(volume, c.volumeMax);
}

// The cube and crate are unit cubes with volume 1. The cylinder has radius 1 and height 1; its
// bound is π, and a 32-sided prism encloses 16 × sin(π/16) ≈ 3.121. The sphere's bound is 4π/3 ≈
// 4.1888, the volume of the unit sphere. The sphere's counts satisfy Euler's formula: 320 × 3 / 2
// = 480 edges, and 162 − 480 + 320 = 2.
INSTANTIATE_TEST_SUITE_P(
    Meshes, MeshFile,
    ::testing::Values(
        MeshCase{"cube.ifs", 24, 12, true, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0.999, 1.001},
        MeshCase{"uniform-crate.ifs", 24, 12, true, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0.999, 1.001},
        // 32 sides: side ring 64 vertices, two caps of 33.
        MeshCase{"Cylinder.ifs", 130, 128, false, {-1, -0.5f, -1}, {1, 0.5f, 1}, 3.0, 3.1416},
        MeshCase{"sphere.ifs", 162, 320, false, {-1, -1, -1}, {1, 1, 1}, 3.6, 4.1888},
        MeshCase{"camera.ifs", -1, -1, true, {-0.15f, -0.09f, -0.07f}, {0.15f, 0.13f, 0.07f}, 0.003, 0.01}),
    [](const auto& info) {
        // gtest requires names of letters, digits and '_', so "uniform-crate.ifs" becomes
        // "uniform_crate".
        std::string s = info.param.file;
        s = s.substr(0, s.find('.'));
        for (char& ch : s) {
            // Casting to unsigned char keeps isalnum defined for bytes above 127.
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return s;
    });

TEST(MeshFiles, SphereIsSmoothAndRound) {
    tools::IfsMesh m = tools::decodeIfs(tools::readFile("sphere.ifs"), "sphere.ifs");
    std::vector<int> uses(m.vertices.size(), 0);
    // uses[i] counts the triangle corners at vertex i. Every index must be below the vertex count.
    for (uint32_t i : m.indices) ++uses[i];
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        const auto& v = m.vertices[i];
        // Every vertex must lie on the unit sphere to within 1e-5.
        EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 1.0, 1e-5);
        // Shared vertices: five or six triangles meet at each one.
        EXPECT_GE(uses[i], 5);
    }
}

TEST(MeshFiles, CubeHasFourVerticesPerFlatFace) {
    tools::IfsMesh m = tools::decodeIfs(tools::readFile("cube.ifs"), "cube.ifs");
    // Exactly two triangles lie in each face plane, and they use four
    // vertices of their own (flat faces: no vertex shared between faces).
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {-0.5f, 0.5f}) {
            std::vector<bool> onFace(m.vertices.size());
            int count = 0;
            for (size_t t = 0; t < m.indices.size(); t += 3) {
                bool all = true;
                // Compared with ==, so the file must store ±0.5 exactly; any rounded value drops
                // the triangle from the count.
                for (int k = 0; k < 3; ++k) all = all && m.vertices[m.indices[t + k]][axis] == side;
                if (!all) continue;
                ++count;
                for (int k = 0; k < 3; ++k) onFace[m.indices[t + k]] = true;
            }
            EXPECT_EQ(count, 2) << "axis " << axis << " side " << side;
            // Two triangles on four distinct vertices means the face is a quad split along a
            // diagonal, with no vertex reused by another face.
            EXPECT_EQ(std::count(onFace.begin(), onFace.end(), true), 4) << "axis " << axis << " side " << side;
        }
    }
}

TEST(MeshFiles, CameraLensPointsAlongPlusX) {
    tools::IfsMesh m = tools::decodeIfs(tools::readFile("camera.ifs"), "camera.ifs");
    // Everything at the front (x > 0.1) is the lens: close to the x axis.
    int front = 0;
    for (const auto& v : m.vertices) {
        if (v[0] > 0.1f) {
            ++front;
            // hypot(y, z) is the distance from the x axis.
            EXPECT_LT(std::hypot(v[1], v[2]), 0.07f);
        }
    }
    // At least 9 vertices must lie in front, so an empty or tiny front cannot pass trivially.
    EXPECT_GT(front, 8);
}

TEST(MeshFiles, CorruptMeshesAreRejected) {
    // Builds a one-triangle mesh and encodes it. A decode of the good bytes must give 3 indices
    // before any copy is damaged.
    tools::IfsMesh m;
    m.name = "tri";
    m.addVertex(0, 0, 0);
    m.addVertex(1, 0, 0);
    m.addVertex(0, 1, 0);
    m.addTriangle(0, 1, 2);
    std::vector<uint8_t> good = tools::encodeIfs(m);
    EXPECT_EQ(tools::decodeIfs(good, "good").indices.size(), 3u);
    std::vector<uint8_t> badIndex = good;
    badIndex[badIndex.size() - 4] = 3;  // last index past the 3 vertices
    std::vector<uint8_t> truncated(good.begin(), good.end() - 2);
    std::vector<uint8_t> hugeCount = good;
    size_t count = 4 + 4 + 4 + 9;  // "IFS", 1.0, "tri", "VERTICES"
    // The byte at 21 + 3 = 24, inside the count that follows "VERTICES", is set to 0x40. Together
    // with the bad index and the dropped last two bytes, each copy must make decodeIfs throw.
    hugeCount[count + 3] = 0x40;
    for (const auto& bytes : {badIndex, truncated, hugeCount}) {
        EXPECT_THROW(tools::decodeIfs(bytes, "test"), std::runtime_error);
    }
}

// ------------------------------------------------------------------ textures

TEST(Textures, GridIsOpaqueTileableWithOneCellPerRepeat) {
    Image img = tools::readPng("grid.png");
    ASSERT_EQ(img.width, 256);
    ASSERT_EQ(img.height, 256);
    // A four-channel file must be opaque at every pixel; otherwise it must have exactly 3
    // channels.
    if (img.channels == 4) {
        for (int y = 0; y < img.height; ++y) {
            for (int x = 0; x < img.width; ++x) ASSERT_EQ(img.at(x, y)[3], 255);
        }
    } else {
        EXPECT_EQ(img.channels, 3);
    }
    // Walking once around a row (or column) through the seam crosses one
    // dark line, i.e. two light/dark changes.
    for (int k : {37, 128, 200}) {
        int rowChanges = 0, colChanges = 0;
        for (int i = 0; i < 256; ++i) {
            // j wraps 255 to 0, so the seam between the last and first pixel is compared too. A
            // pixel is dark below luminance 128. One dark line gives exactly two changes, light to
            // dark and dark to light.
            int j = (i + 1) % 256;
            rowChanges += (luminance(img, i, k) < 128) != (luminance(img, j, k) < 128);
            colChanges += (luminance(img, k, i) < 128) != (luminance(img, k, j) < 128);
        }
        EXPECT_EQ(rowChanges, 2) << "row " << k;
        EXPECT_EQ(colChanges, 2) << "column " << k;
    }
    // Opposite edges continue into each other.
    for (int i = 0; i < 256; ++i) {
        // Pixels facing each other across the seam may differ by at most 4 luminance levels.
        EXPECT_NEAR(luminance(img, 0, i), luminance(img, 255, i), 4);
        EXPECT_NEAR(luminance(img, i, 0), luminance(img, i, 255), 4);
    }
}

TEST(Textures, CrateAndCameraAreDrawnJpegs) {
    for (const char* file : {"wood-crate.jpg", "camera.jpg"}) {
        SCOPED_TRACE(file);
        Image img = tools::readJpeg(file);
        EXPECT_EQ(img.width, 256);
        EXPECT_EQ(img.height, 256);
        EXPECT_EQ(img.channels, 3);
        double sum = 0, sq = 0;
        for (int y = 0; y < img.height; ++y) {
            for (int x = 0; x < img.width; ++x) {
                double l = luminance(img, x, y);
                sum += l;
                sq += l * l;
            }
        }
        double n = double(img.width) * img.height;
        // The standard deviation sqrt(E[l²] − E[l]²) over the 65536 pixels must exceed 10, so a
        // single flat colour fails.
        EXPECT_GT(std::sqrt(sq / n - (sum / n) * (sum / n)), 10.0) << "not a flat colour";
    }
}

// ------------------------------------------------------------------ buttons

class ButtonImage : public ::testing::TestWithParam<const char*> {};

TEST_P(ButtonImage, NormalAndHoverAreOpaqueLabelledAndDistinct) {
    std::string name = GetParam();
    // Each parameter names a pair of files, such as "crawlerButton.png" and
    // "crawlerButtonHover.png".
    Image normal = tools::readPng(name + "Button.png");
    Image hover = tools::readPng(name + "ButtonHover.png");
    double normalSum = 0, hoverSum = 0;
    for (const Image* img : {&normal, &hover}) {
        ASSERT_EQ(img->width, 100);
        ASSERT_EQ(img->height, 50);
        ASSERT_TRUE(img->channels == 3 || img->channels == 4);
        int label = 0;
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 100; ++x) {
                if (img->channels == 4) {
                    ASSERT_EQ(img->at(x, y)[3], 255);
                }
                (img == &normal ? normalSum : hoverSum) += luminance(*img, x, y);
                // White label text in the middle band.
                if (y > 12 && y < 38 && x > 5 && x < 95 && luminance(*img, x, y) > 235) ++label;
            }
        }
        // More than 40 pixels brighter than 235 must lie in rows 13–37 and columns 6–94.
        EXPECT_GT(label, 40) << "label pixels";
    }
    // The hover image's total luminance must be more than 15% above the normal one's.
    EXPECT_GT(hoverSum, normalSum * 1.15) << "the hover image is highlighted";
}

INSTANTIATE_TEST_SUITE_P(Buttons, ButtonImage,
                         ::testing::Values("crawler", "hopper", "wheeled", "humanoid", "direct", "segmented",
                                           "pca", "cpu"));

// ------------------------------------------------------------------ determinism

// Running a tool again gives the very same bytes for every file it makes.
TEST(Tools, MakeTheSameBytesOnEveryRun) {
    namespace fs = std::filesystem;
    // A fresh folder for the tools' output, kept apart from the installed files they are compared
    // with.
    const fs::path out = harness::makeScratchFolder("tools_rerun");
    struct Run {
        std::vector<std::string> command;
        std::vector<std::string> files;
    };
    // The font and button tools take this font folder after the output folder.
    const std::string fonts = FONT_DIR;
    const std::vector<Run> runs = {
        {{FONTTOOL, out.string(), fonts}, {"console-small.fnt", "dominant.fnt"}},
        {{ICONTOOL, out.string()}, {"play.ico", "pause.ico", "step.ico"}},
        {{MESHTOOL, out.string()}, {"cube.ifs", "Cylinder.ifs", "sphere.ifs", "uniform-crate.ifs", "camera.ifs"}},
        {{SKYTOOL, out.string()},
         {"sky/plainsky/null_plainsky512_up.jpg", "sky/plainsky/null_plainsky512_dn.jpg",
          "sky/plainsky/null_plainsky512_lf.jpg", "sky/plainsky/null_plainsky512_rt.jpg",
          "sky/plainsky/null_plainsky512_ft.jpg", "sky/plainsky/null_plainsky512_bk.jpg"}},
        {{TEXTURETOOL, out.string()}, {"grid.png", "wood-crate.jpg", "camera.jpg"}},
        {{BUTTONTOOL, out.string(), fonts},
         {"crawlerButton.png", "crawlerButtonHover.png", "cpuButton.png", "cpuButtonHover.png"}},
    };
    for (const Run& r : runs) {
        // ASSERT ends the test at the first tool that exits with a nonzero status, so later tools
        // are not run.
        ASSERT_EQ(harness::runProgram(r.command), 0) << r.command[0];
        for (const std::string& f : r.files) {
            // Each file written under out must equal, byte for byte, the file at the same relative
            // path in the working folder.
            EXPECT_EQ(tools::readFile((out / f).string()), tools::readFile(f)) << f;
        }
    }
}

TEST(Tools, FailLoudlyOnAMissingFont) {
    namespace fs = std::filesystem;
    const fs::path out = harness::makeScratchFolder("tools_nofont");
    const std::vector<std::string> command = {FONTTOOL, out.string(), "/nonexistent-font-folder"};
    // With its error output discarded, the font tool must exit with a nonzero status and must not
    // leave a font file behind.
    EXPECT_NE(harness::runProgram(command, harness::ErrorOutput::DISCARDED), 0);
    EXPECT_FALSE(fs::exists(out / "console-small.fnt"));
}

} // namespace
