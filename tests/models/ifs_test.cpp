// IFSModel: round trips through our IFS layout and PLY2, and the loud
// failures on missing or corrupt files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "G3D/IFSModel.h"
#include "G3D/fileutils.h"
#include "common/oversizefiles.h"
#include "harness/scratch_folder.h"
#include "model_test_support.h"

using namespace G3D;

namespace {

// Holds the four outputs that IFSModel::load and loadFromMemory fill, so a saved model and the one
// read back can be compared field by field.
struct Model {
    std::string name;
    Array<int> index;
    Array<Vector3> vertex;
    Array<Vector2> texCoord;
};

// Four vertices and four triangles, so every index is in 0..3. The last vertex has a negative,
// non-integer z and the optional texture coordinates include a negative v, so a round trip is
// checked on more than small positive values.
Model tetrahedron(bool withTexCoords) {
    Model m;
    m.name = "tetra";
    m.vertex.append(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, -1.5f));
    m.index.append(0, 1, 2);
    m.index.append(0, 3, 1);
    m.index.append(1, 3, 2);
    m.index.append(2, 3, 0);
    if (withTexCoords) {
        m.texCoord.append(Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), Vector2(0.25f, -2));
    }
    return m;
}

// The reader picks IFS or PLY2 by the path's ending; it throws IFSModel::Error on a corrupt file
// and FileRefused on a missing one.
Model load(const std::string& path) {
    Model m;
    IFSModel::load(path, m.name, m.index, m.vertex, m.texCoord);
    return m;
}

// The size comes from bytes.size() and not from a terminator, so embedded zero bytes (IFS tags,
// counts, floats) reach the reader. sourceName chooses the format by its ending and is the name
// errors give.
Model loadBytes(const std::string& sourceName, const std::string& bytes) {
    Model m;
    IFSModel::loadFromMemory(sourceName, reinterpret_cast<const uint8*>(bytes.data()),
                             int64(bytes.size()), m.name, m.index, m.vertex, m.texCoord);
    return m;
}

// Each test gets its own scratch folder, and path() joins a file name onto it.
class IFSFiles : public ::testing::Test {
protected:
    std::string folder = harness::makeScratchFolder("models_test");
    std::string path(const std::string& name) const { return folder + "/" + name; }

    // A saved model's bytes.
    std::string saved(const Model& m) {
        // Every call writes the same file, so each call replaces the bytes of the one before and
        // the returned string is the only copy kept.
        const std::string p = path("saved.ifs");
        IFSModel::save(p, m.name, m.index, m.vertex, m.texCoord);
        return modeltest::readFile(p);
    }
};

}  // namespace

// Both variants are written to the same t.ifs, the second overwriting the first, and each is
// loaded straight after its save.
TEST_F(IFSFiles, RoundTripKeepsEverything) {
    for (bool withTexCoords : {false, true}) {
        const Model original = tetrahedron(withTexCoords);
        IFSModel::save(path("t.ifs"), original.name, original.index, original.vertex, original.texCoord);
        const Model back = load(path("t.ifs"));
        EXPECT_EQ(back.name, original.name);
        EXPECT_EQ(back.index, original.index);
        EXPECT_EQ(back.vertex, original.vertex);
        EXPECT_EQ(back.texCoord, original.texCoord);
    }
}

// The expected bytes are the magic "IFS\0", a version float of 1.0, the name with its terminator,
// "VERTICES\0", a 32-bit count, three floats per vertex, "TRIANGLES\0", a count and three 32-bit
// indices per triangle. With one vertex and one triangle that is 4 + 4 + 2 + 9 + 4 + 12 + 10 + 4 +
// 12 = 61 bytes. An empty texCoord array adds no TEXTURECOORD section.
TEST_F(IFSFiles, LayoutIsTheDocumentedOne) {
    Model m;
    m.name = "a";
    m.vertex.append(Vector3(1, 2, 3));
    m.index.append(0, 0, 0);
    const std::string bytes = saved(m);
    std::string expected("IFS\0", 4);
    const float one = 1.0f;
    expected += std::string(reinterpret_cast<const char*>(&one), 4);
    expected += std::string("a\0VERTICES\0", 11) + std::string("\1\0\0\0", 4);
    for (float f : {1.0f, 2.0f, 3.0f}) expected += std::string(reinterpret_cast<const char*>(&f), 4);
    expected += std::string("TRIANGLES\0", 10) + std::string("\1\0\0\0", 4) + std::string(12, '\0');
    EXPECT_EQ(bytes, expected);
}

TEST_F(IFSFiles, EveryTruncationIsAnErrorExceptTheOptionalTail) {
    const std::string withoutTexCoords = saved(tetrahedron(false));
    const std::string full = saved(tetrahedron(true));
    // The file without texture coordinates must be a byte-for-byte prefix of the one with them;
    // otherwise the cut at its length below would not be a valid file.
    ASSERT_EQ(full.compare(0, withoutTexCoords.size(), withoutTexCoords), 0);
    // Every length from 0 up to one short of the full file is tried. Only the cut that ends
    // exactly before the texture section loads, and a cut partway into that section is still an
    // error.
    for (size_t n = 0; n < full.size(); ++n) {
        const std::string prefix = full.substr(0, n);
        if (n == withoutTexCoords.size()) {
            EXPECT_NO_THROW(loadBytes("t.ifs", prefix));
        } else {
            EXPECT_THROW(loadBytes("t.ifs", prefix), IFSModel::Error) << "prefix of " << n << " bytes";
        }
    }
}

TEST_F(IFSFiles, CorruptContentsAreErrors) {
    const std::string good = saved(tetrahedron(true));
    // Each offset is the tag's position plus the tag and its terminator: 8 + 1 for VERTICES, 10
    // for TRIANGLES plus its 4-byte count to reach the first index, 12 + 1 for TEXTURECOORD. The
    // model's name "tetra" contains none of these tags, so find lands on the tags themselves.
    const size_t vertexCountAt = good.find("VERTICES") + 9;
    const size_t firstIndexAt = good.find("TRIANGLES") + 10 + 4;
    const size_t texCountAt = good.find("TEXTURECOORD") + 13;
    struct Case {
        const char* what;
        size_t at;
        std::string bytes;
    };
    const float two = 2.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each case overwrites bytes at one offset. The 0xffffffff index would be -1 read as signed.
    // The texture count of 3 no longer matches the 4 vertices. vertexCountAt + 4 is the first
    // vertex's x.
    const Case cases[] = {
        {"wrong magic", 0, "IFX"},
        {"wrong version", 4, std::string(reinterpret_cast<const char*>(&two), 4)},
        {"vertex count past the end", vertexCountAt, std::string("\xff\xff\xff\x0f", 4)},
        {"index out of range", firstIndexAt, std::string("\x04\0\0\0", 4)},
        {"negative-looking index", firstIndexAt, std::string("\xff\xff\xff\xff", 4)},
        {"texture count differs", texCountAt, std::string("\x03\0\0\0", 4)},
        {"NaN vertex", vertexCountAt + 4, std::string(reinterpret_cast<const char*>(&nan), 4)},
    };
    // Each case edits a fresh copy of the good file, so only one fault is present at a time.
    for (const Case& c : cases) {
        std::string bytes = good;
        bytes.replace(c.at, c.bytes.size(), c.bytes);
        EXPECT_THROW(loadBytes("t.ifs", bytes), IFSModel::Error) << c.what;
    }
    // A complete file followed by a single extra byte is refused too.
    EXPECT_THROW(loadBytes("t.ifs", good + "x"), IFSModel::Error) << "trailing bytes";
}

TEST_F(IFSFiles, ErrorsNameTheFile) {
    // After the magic, the four bytes "junk" stand where the version float goes, and the file ends
    // there.
    modeltest::writeFile(path("bad.ifs"), std::string("IFS\0junk", 8));
    try {
        load(path("bad.ifs"));
        FAIL() << "no exception";
    } catch (const IFSModel::Error& e) {
        // The message must contain the file name, and filename() must return the exact path that
        // was passed to load.
        EXPECT_NE(std::string(e.what()).find("bad.ifs"), std::string::npos) << e.what();
        EXPECT_EQ(e.filename(), path("bad.ifs"));
    }
}

TEST_F(IFSFiles, MissingFileIsRefused) {
    // A missing file throws FileRefused rather than IFSModel::Error, for either ending.
    EXPECT_THROW(load(path("nothing-here.ifs")), FileRefused);
    EXPECT_THROW(load(path("nothing-here.ply2")), FileRefused);
}

TEST_F(IFSFiles, PLY2IsReadByItsEndingInAnyCase) {
    // PLY2 text gives the vertex count, the face count, x y z for each vertex, then each face as
    // its corner count followed by the indices. The last vertex is written in exponent form. The
    // ".PLY2" ending in upper case still selects this reader, and the format carries no name.
    const std::string text = "4\n2\n0 0 0\n1 0 0\n1 1 0\n0 1 -2.5e0\n3 0 1 2\n3 0 2 3\n";
    modeltest::writeFile(path("quad.PLY2"), text);
    const Model m = load(path("quad.PLY2"));
    EXPECT_EQ(m.name, "");
    ASSERT_EQ(m.vertex.size(), 4);
    EXPECT_EQ(m.vertex[3], Vector3(0, 1, -2.5f));
    Array<int> expected;
    expected.append(0, 1, 2);
    expected.append(0, 2, 3);
    EXPECT_EQ(m.index, expected);
    EXPECT_TRUE(m.texCoord.empty());
}

TEST_F(IFSFiles, CorruptPLY2IsAnError) {
    const char* cases[] = {
        "",                                   // no counts
        "3\n1\n0 0 0\n1 0 0\n",               // a vertex missing
        "3\n1\n0 0 0\n1 0 0\n0 1 0\n4 0 1 2 0\n",  // a quad
        "3\n1\n0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n",    // index out of range
        "3\n1\n0 0 0\n1 0 0\n0 1 0\n3 0 -1 2\n",   // negative index
        "-3\n1\n",                            // negative count
        "99999999\n1\n0 0 0\n",               // count beyond the file
        "3\n1\n0 0 0\n1 0 x\n0 1 0\n3 0 1 2\n",    // not a number
        "3\n1\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\nextra",  // trailing text
    };
    // The const char* becomes a std::string, so the first case passes zero bytes and every case
    // ends at its last character with no terminator.
    for (const char* text : cases) {
        EXPECT_THROW(loadBytes("m.ply2", text), IFSModel::Error) << "\"" << text << "\"";
    }
}

TEST_F(IFSFiles, FilesLargerThanTheirFormatHoldsAreRefusedUnread) {
    struct Case {
        const char* name;
        int64 limit;
        const char* limitText;
    };
    const Case cases[] = {
        {"huge.ifs", IFSModel::MAX_IFS_BYTES, "45 MB"},
        {"huge.PLY2", IFSModel::MAX_PLY2_BYTES, "265 MB"},
    };
    for (const Case& c : cases) {
        // Each size the helper yields for this limit becomes a sparse file. The size alone must be
        // enough for the refusal.
        for (long long size : testsupport::oversizesFor(c.limit)) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(size) + " bytes");
            const std::string file = testsupport::makeSparseFile(path(c.name), size);
            std::string message;
            // The load runs inside a measure of bytes read. The exception is caught as
            // std::exception, so only its message is checked.
            const long long read = testsupport::bytesReadWhile([&] {
                try {
                    load(file);
                } catch (const std::exception& e) {
                    message = e.what();
                }
            });
            // The message must match exactly. If nothing was thrown, message stays empty and this
            // check fails.
            EXPECT_EQ(message, std::string("File larger than ") + c.limitText + ": \"" + file + "\"");
            // Staying under the slack shows that the file was refused from its size and its
            // contents were never read.
            EXPECT_LT(read, testsupport::UNREAD_SLACK_BYTES);
        }
    }
}

TEST_F(IFSFiles, TheLargestModelIsReadAndOneVertexOrTriangleMoreIsAnError) {
    // Every count at its limit, with texture coordinates, every number zero
    // (holes of a sparse file), and a name that fills the file to its limit.
    const int64 V = IFSModel::MAX_VERTICES;
    // tagsAndCounts adds magic 4, version 4, the name's terminator 1, "VERTICES\0" 9, a count 4,
    // "TRIANGLES\0" 10, a count 4, "TEXTURECOORD\0" 13 and a count 4, which is 53 bytes. Each
    // vertex takes 12 bytes of position plus 8 of texture coordinate, and each triangle 12, so the
    // name's length makes the file exactly MAX_IFS_BYTES.
    const int64 T = IFSModel::MAX_TRIANGLES;
    const int64 tagsAndCounts = 4 + 4 + 1 + 9 + 4 + 10 + 4 + 13 + 4;
    const std::string name(size_t(IFSModel::MAX_IFS_BYTES - tagsAndCounts - 20 * V - 12 * T), 'n');
    {
        const float one = 1.0f;
        // Copies the first four bytes of the 64-bit value, which are its low 32 bits on a
        // little-endian host.
        auto u32 = [](int64 n) { return std::string(reinterpret_cast<const char*>(&n), 4); };
        std::ofstream f(path("largest.ifs"), std::ios::binary);
        f << std::string("IFS\0", 4) << std::string(reinterpret_cast<const char*>(&one), 4) << name << '\0';
        f << std::string("VERTICES\0", 9) << u32(V);
        // Seeking past the data writes nothing, so the vertex positions and indices stay
        // zero-filled holes.
        f.seekp(12 * V, std::ios::cur);
        f << std::string("TRIANGLES\0", 10) << u32(T);
        f.seekp(12 * T, std::ios::cur);
        f << std::string("TEXTURECOORD\0", 13) << u32(V);
    }
    // Extending the file to the limit supplies the 8 * V bytes of zero texture coordinates after
    // the last count.
    ASSERT_EQ(::truncate(path("largest.ifs").c_str(), IFSModel::MAX_IFS_BYTES), 0);
    const Model largest = load(path("largest.ifs"));
    EXPECT_EQ(largest.name, name);
    EXPECT_EQ(largest.vertex.size(), V);
    EXPECT_EQ(largest.texCoord.size(), V);
    EXPECT_EQ(largest.index.size(), 3 * T);

    const std::string good = saved(tetrahedron(false));
    const size_t vertexCountAt = good.find("VERTICES") + 9;
    const size_t triangleCountAt = good.find("TRIANGLES") + 10;
    // Writes n into the four count bytes, least significant byte first.
    auto withCount = [&](size_t at, uint32_t n) {
        std::string bytes = good;
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char((n >> (8 * i)) & 0xFF);
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::string problem;
    };
    const std::string over = " is above the limit of ";
    // In the first two cases one over the limit is refused by the limit check before any
    // comparison with the file's size. At exactly the limit, 1048576 vertices need 12 MB, which
    // the small tetrahedron file cannot hold. PLY2 names both counts in one message whichever of
    // them is too large.
    const Case cases[] = {
        {"t.ifs", withCount(vertexCountAt, IFSModel::MAX_VERTICES + 1),
         "vertex count 1048577 at byte " + std::to_string(vertexCountAt) + over + "1048576"},
        {"t.ifs", withCount(triangleCountAt, IFSModel::MAX_TRIANGLES + 1),
         "triangle count 2097153 at byte " + std::to_string(triangleCountAt) + over + "2097152"},
        // At the limit, a count is still checked against the file.
        {"t.ifs", withCount(vertexCountAt, IFSModel::MAX_VERTICES),
         "vertex count 1048576 at byte " + std::to_string(vertexCountAt) + " exceeds the file size"},
        {"m.ply2", "1048577 0\n", "vertex count 1048577 or face count 0" + over + "1048576 vertices and 2097152 faces"},
        {"m.ply2", "0 2097153\n", "vertex count 0 or face count 2097153" + over + "1048576 vertices and 2097152 faces"},
    };
    for (const Case& c : cases) {
        try {
            loadBytes(c.name, c.bytes);
            ADD_FAILURE() << c.problem << ": accepted";
        } catch (const IFSModel::Error& e) {
            // Every refusal shares the prefix that names the source and then gives the problem.
            EXPECT_EQ(std::string(e.what()), "Corrupt model file \"" + std::string(c.name) + "\": " + c.problem);
        }
    }
}
