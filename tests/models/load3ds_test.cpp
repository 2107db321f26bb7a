// Load3DS: small files written chunk by chunk in the test, read back into
// objects, materials and keyframes; malformed files end the read with an
// error instead of reading out of bounds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

#include "G3D/GImage.h"
#include "G3D/Log.h"
#include "G3D/g3dmath.h"
#include "common/oversizefiles.h"
#include "harness/resident_memory.h"
#include "harness/scratch_folder.h"
#include "harness/worst_3ds.h"
#include "model_test_support.h"
#include "vosk/articulatedmodel/articulatedmodel.h"
#include "vosk/articulatedmodel/load3ds.h"

using namespace G3D;
using modeltest::ChunkWriter;

namespace {

using modeltest::expectNear;

// A key header without optional floats.
void key(ChunkWriter& w) { w.u32(0).u16(0); }

// A 16-bit field and two 32-bit fields, all written as zero, then the key count. The
// malformed-file test sets that count to 0xffffffff.
void trackHeader(ChunkWriter& w, uint32_t keys) { w.u16(0).u32(0).u32(0).u32(keys); }

// A position track chunk holding one key at (x, y, z) in file axes.
void positionTrack(ChunkWriter& w, float x, float y, float z) {
    w.begin(0xB020);
    trackHeader(w, 1);
    key(w);
    w.vec(x, y, z).end();
}

// The node header: name, two zero 16-bit fields, then the hierarchy value, which the reader stores
// on the object the node names (65535 and 10 + i in the tests below).
void nodeHeader(ChunkWriter& w, const std::string& name, uint16_t hierarchy) {
    w.begin(0xB010).str(name).u16(0).u16(0).u16(hierarchy).end();
}

// A triangle mesh object: vertices (file axes), faces (flags 7) and optional groups.
void meshObject(ChunkWriter& w, const std::string& name, const std::vector<Vector3>& vertices,
                const std::vector<int>& faces,
                const std::vector<std::pair<std::string, std::vector<int>>>& groups = {}) {
    // Every face is written with flags 7. groups pairs a material name with the indices of the
    // faces it covers.
    modeltest::writeMeshObject(w, name, vertices, faces, groups, 7);
}

bool read(Load3DS& load, const ChunkWriter& w) {
    return load.load("test.3ds", w.bytes().data(), int64(w.size()));
}

// name is the file name the reader puts in its error and log messages.
bool read(Load3DS& load, const std::string& bytes, const std::string& name = "test.3ds") {
    return load.load(name, reinterpret_cast<const uint8*>(bytes.data()), int64(bytes.size()));
}

// The most objects the reader takes from a file of bytes.
size_t maxObjects(size_t bytes) {
    // This is the same allowance RecordsAreHeldToTheFilesSize checks. With the 128 and 8192 named
    // in that test's message, 1 MB gives (1048576 + 8192) / 128 = 8256 objects.
    return size_t((int64(bytes) + Load3DS::RECORD_ALLOWANCE_BYTES) / Load3DS::OBJECT_OR_MATERIAL_BYTES);
}

// A seed of the reader's fuzz target (corpus/3ds/<name>).
std::string seed(const std::string& name) {
    // An empty result flags a seed that is absent or empty; the test carries on with it.
    const std::string bytes = modeltest::readFile(VELMARIN_TEST_SOURCE_DIR "/corpus/3ds/" + name);
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

// Occurrences of part in text.
int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    // The search restarts one character past each hit, so overlapping matches count too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// ArticulatedModel::fromFile reads only from a path, so the bytes go to a file first and that
// file's path is returned.
std::string write3DS(const std::string& folder, const std::string& name, const std::string& bytes) {
    const std::string path = folder + "/" + name;
    modeltest::writeFile(path, bytes);
    return path;
}

// The file most tests start from: one material, one object, one keyframe node.
ChunkWriter sampleFile() {
    // Main chunk 0x4D4D, then file version 0x0002 = 3, then the editor 0x3D3D holding mesh version
    // 0x3D3E = 3 and one material 0xAFFF. That material carries a name, a 24-bit diffuse, a float
    // specular, an integer-percent shininess, a float-percent transparency, the two-sided flag
    // 0xA081, and a texture map with file name and tiling.
    ChunkWriter w;
    w.begin(0x4D4D);
    w.chunk16(0x0002, 3);
    w.begin(0x3D3D);
    w.chunk16(0x3D3E, 3);
    w.begin(0xAFFF);
    w.begin(0xA000).str("Wood").end();
    w.begin(0xA020).begin(0x0011).u8(255).u8(128).u8(0).end().end();
    w.begin(0xA030).begin(0x0010).f32(0.5f).f32(0.25f).f32(1).end().end();
    w.begin(0xA040).begin(0x0030).u16(100).end().end();
    w.begin(0xA050).begin(0x0031).f32(0.75f).end().end();
    w.begin(0xA081).end();
    w.begin(0xA200).begin(0xA300).str("wood.gif").end().chunk16(0xA351, 3).end();
    w.end();  // material
    meshObject(w, "Box", {Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9), Vector3(0, 0, 1)},
               {0, 1, 2, 0, 2, 3}, {{"Wood", {1}}, {"Stone", {0}}});
    // The keyframer comes after the editor: frames 0..100 in 0xB008, then one node that names
    // "Box", gives it node id 4 in 0xB030 and one position key.
    w.end();  // editor
    w.begin(0xB000);
    w.begin(0xB008).u32(0).u32(100).end();
    w.begin(0xB002);
    nodeHeader(w, "Box", 65535);
    w.begin(0xB030).u16(4).end();
    positionTrack(w, 1, 2, 3);
    w.end();  // node
    w.end();  // keyframer
    w.end();  // main
    return w;
}

}  // namespace

TEST(Load3DS, ReadsObjectsMaterialsAndKeyframes) {
    modeltest::TraceRecorder traces;
    Load3DS load;
    ASSERT_TRUE(read(load, sampleFile())) << load.errorMessage();
    EXPECT_EQ(load.fileVersion, 3);
    EXPECT_EQ(load.meshVersion, 3);
    EXPECT_EQ(load.startFrame, 0);
    EXPECT_EQ(load.endFrame, 100);

    ASSERT_EQ(load.objectArray.size(), 1);
    const Load3DS::Object& box = load.objectArray[0];
    EXPECT_EQ(box.name, "Box");
    ASSERT_EQ(box.vertexArray.size(), 4);
    // File axes (x, y, z) become (-x, z, y).
    EXPECT_EQ(box.vertexArray[0], Vector3(-1, 3, 2));
    Array<int> faces;
    faces.append(0, 1, 2);
    faces.append(0, 2, 3);
    EXPECT_EQ(box.indexArray, faces);
    // "Stone" is defined by no material, yet its group is kept under that name.
    ASSERT_EQ(box.faceMatArray.size(), 2);
    EXPECT_EQ(box.faceMatArray[0].materialName, "Wood");
    ASSERT_EQ(box.faceMatArray[0].faceIndexArray.size(), 1);
    EXPECT_EQ(box.faceMatArray[0].faceIndexArray[0], 1);
    EXPECT_EQ(box.faceMatArray[1].materialName, "Stone");
    EXPECT_EQ(box.hierarchy, 65535);
    EXPECT_EQ(box.nodeID, 4);
    expectNear(box.keyframe.upper3x3().getColumn(0), Vector3(1, 0, 0));
    // The position key (1, 2, 3) goes through the same axis change as the vertices, giving a
    // translation of (-1, 3, 2).
    EXPECT_EQ(box.keyframe[0][3], -1.0f);
    EXPECT_EQ(box.keyframe[1][3], 3.0f);
    EXPECT_EQ(box.keyframe[2][3], 2.0f);

    ASSERT_EQ(load.materialArray.size(), 1);
    const Load3DS::Material& wood = load.materialArray[0];
    EXPECT_EQ(wood.name, "Wood");
    EXPECT_EQ(load.materialNameToIndex["Wood"], 0);
    EXPECT_NEAR(wood.diffuse.r, 1.0f, 1e-6f);
    EXPECT_NEAR(wood.diffuse.g, 128 / 255.0f, 1e-6f);
    EXPECT_NEAR(wood.diffuse.b, 0.0f, 1e-6f);
    EXPECT_EQ(wood.specular, Color3(0.5f, 0.25f, 1));
    // A percent value of 100 read as a fraction of 65536.
    EXPECT_FLOAT_EQ(wood.shininess, 100 / 65536.0f);
    EXPECT_FLOAT_EQ(wood.transparency, 0.75f);
    EXPECT_TRUE(wood.twoSided);
    EXPECT_EQ(wood.texture1Map.filename, "wood.gif");
    EXPECT_EQ(wood.texture1Map.tiling, 3);
    EXPECT_EQ(wood.texture2Map.filename, "");

    EXPECT_NE(traces.text().find("\nStart frame = 0, end frame = 100\n\n"), std::string::npos);
    EXPECT_NE(traces.text().find("\n\"Box\", 65535\n\n"), std::string::npos);
    EXPECT_NE(traces.text().find("translation = "), std::string::npos);
}

TEST(Load3DS, MaterialNamesAndDefaults) {
    ChunkWriter w;
    w.begin(0x4D4D).begin(0x3D3D);
    // Two names for one material; then a second material taking the first name.
    w.begin(0xAFFF).begin(0xA000).str("A").end().begin(0xA000).str("B").end().end();
    w.begin(0xAFFF).begin(0xA000).str("A").end().end();
    w.end().end();
    Load3DS load;
    ASSERT_TRUE(read(load, w)) << load.errorMessage();
    EXPECT_EQ(load.materialNameToIndex["A"], 1);
    EXPECT_EQ(load.materialNameToIndex["B"], 0);
    // No diffuse chunk: white.
    EXPECT_EQ(load.materialArray[1].diffuse, Color3(1, 1, 1));
    EXPECT_FALSE(load.materialArray[1].twoSided);
}

TEST(Load3DS, WrongColourOrPercentKindIsLoggedAndGivesTheDefault) {
    modeltest::AssertionRecorder asserts;
    modeltest::LogCapture log;
    ChunkWriter w;
    w.begin(0x4D4D).begin(0xAFFF);
    w.begin(0xA020).begin(0x0030).u16(5).end().end();
    w.begin(0xA040).begin(0x0011).u8(1).u8(2).u8(3).end().end();
    w.end().end();
    Load3DS load;
    ASSERT_TRUE(read(load, w)) << load.errorMessage();
    EXPECT_TRUE(asserts.failures.empty());
    // Byte 18 is the main header 6 + material header 6 + the 0xA020 header 6. The 0xA020 chunk is
    // 6 + 8 = 14 bytes long, so 0xA040 starts at 26 and its inner chunk at 32. Neither wrong kind
    // trips a debug assertion.
    EXPECT_EQ(log.text(),
              "3DS file \"test.3ds\": expected a colour chunk at byte 18, found chunk 0x30; white is used\n"
              "3DS file \"test.3ds\": expected a percent chunk at byte 32, found chunk 0x11; 0 is used\n");
    EXPECT_EQ(load.materialArray[0].diffuse, Color3(1, 1, 1));
    EXPECT_EQ(load.materialArray[0].shininess, 0.0f);
}

TEST(Load3DS, TextureCoordinatesFlipVAndMustMatchTheVertexCount) {
    for (int count : {2, 3}) {
        modeltest::LogCapture log;
        ChunkWriter w;
        w.begin(0x4D4D).begin(0x4000).str("T").begin(0x4100);
        w.begin(0x4110).u16(2).vec(0, 0, 0).vec(1, 0, 0).end();
        w.begin(0x4140).u16(uint16_t(count));
        for (int i = 0; i < count; ++i) w.f32(0.25f).f32(0.125f);
        w.end();
        w.end().end().end();
        Load3DS load;
        ASSERT_TRUE(read(load, w)) << load.errorMessage();
        const Load3DS::Object& t = load.objectArray[0];
        // v is flipped: 1 - 0.125 = 0.875. A count that differs from the two vertices drops every
        // texture coordinate and logs a line with no line break.
        if (count == 2) {
            ASSERT_EQ(t.texCoordArray.size(), 2);
            EXPECT_EQ(t.texCoordArray[1], Vector2(0.25f, 0.875f));
            EXPECT_EQ(log.text(), "");
        } else {
            EXPECT_TRUE(t.texCoordArray.empty());
            EXPECT_EQ(log.text(), "WARNING: encountered bad number of vertices in TRIUV chunk.");
        }
    }
}

TEST(Load3DS, DummyNodesAndUnnamedObjectsKeepTheIdentity) {
    ChunkWriter w;
    w.begin(0x4D4D);
    meshObject(w, "A", {Vector3(0, 0, 0)}, {});
    meshObject(w, "B", {Vector3(0, 0, 0)}, {});
    w.begin(0xB000);
    w.begin(0xB002);
    nodeHeader(w, "$$$DUMMY", 0);
    positionTrack(w, 5, 5, 5);
    w.end();
    w.begin(0xB002);
    nodeHeader(w, "B", 0);
    positionTrack(w, 1, 0, 0);
    // Scale track: x is negated back after the axis swap.
    w.begin(0xB022);
    trackHeader(w, 1);
    key(w);
    w.vec(2, 3, 4).end();
    w.end();
    w.end().end();
    Load3DS load;
    ASSERT_TRUE(read(load, w)) << load.errorMessage();
    // "A" is named by no node. The dummy node's position is applied to no object.
    EXPECT_EQ(load.objectArray[0].keyframe, Matrix4::identity());
    const Matrix4& k = load.objectArray[1].keyframe;
    // Scale (2, 4, 3) on the columns, translation (-1, 0, 0).
    EXPECT_FLOAT_EQ(k[0][0], 2);
    EXPECT_FLOAT_EQ(k[1][1], 4);
    EXPECT_FLOAT_EQ(k[2][2], 3);
    EXPECT_FLOAT_EQ(k[0][3], -1);
}

TEST(Load3DS, ATrackOfSeveralKeysIsLoggedAndItsLastKeyWins) {
    modeltest::AssertionRecorder asserts;
    modeltest::LogCapture log;
    ChunkWriter w;
    w.begin(0x4D4D);
    meshObject(w, "K", {Vector3(0, 0, 0)}, {});
    w.begin(0xB000).begin(0xB002);
    nodeHeader(w, "K", 0);
    w.begin(0xB020);
    trackHeader(w, 2);
    key(w);
    w.vec(7, 7, 7);
    key(w);
    w.vec(1, 0, 0).end();
    w.end().end().end();
    Load3DS load;
    ASSERT_TRUE(read(load, w)) << load.errorMessage();
    EXPECT_TRUE(asserts.failures.empty());
    // Only the second key, file x = 1, reaches the keyframe, as -1.
    EXPECT_FLOAT_EQ(load.objectArray[0].keyframe[0][3], -1);
    EXPECT_NE(log.text().find("3DS file \"test.3ds\": a track before byte "), std::string::npos) << log.text();
    EXPECT_NE(log.text().find(" has 2 keys; only one frame of animation is read, the last key is used\n"),
              std::string::npos)
        << log.text();
}

TEST(Load3DS, RotationTrackIsAnAxisAngle) {
    modeltest::TraceRecorder traces;
    ChunkWriter w;
    w.begin(0x4D4D);
    meshObject(w, "R", {Vector3(0, 0, 0)}, {});
    w.begin(0xB002);
    nodeHeader(w, "R", 0);
    w.begin(0xB021);
    trackHeader(w, 1);
    // A key header with tension and bias floats present (flags bits 0 and 2).
    w.u32(0).u16(5).f32(9).f32(9);
    // 90 degrees about file z, which is our y.
    w.f32(float(G3D::halfPi())).vec(0, 0, 1).end();
    w.end().end();
    Load3DS load;
    ASSERT_TRUE(read(load, w)) << load.errorMessage();
    const Matrix3 r = load.objectArray[0].keyframe.upper3x3();
    // The test checks that the rotation carries our x onto -z, and the trace shows the axis was
    // logged.
    expectNear(r * Vector3(1, 0, 0), Vector3(0, 0, -1));
    EXPECT_NE(traces.text().find("Axis = "), std::string::npos);
}

TEST(Load3DS, UnknownAndPartlyReadChunksAreTracedAndSkipped) {
    modeltest::TraceRecorder traces;
    ChunkWriter w;
    w.begin(0x4D4D);
    w.begin(0x1234).u32(99).end();
    // The reader takes the 2-byte version and skips the rest of this 10-byte chunk, then still
    // reads the chunk16 version chunk that follows.
    w.begin(0x0002).u16(3).u16(0).end();  // two bytes more than the version
    w.chunk16(0x0002, 3);
    w.end();
    Load3DS load;
    ASSERT_TRUE(read(load, w)) << load.errorMessage();
    EXPECT_NE(traces.text().find("Skipped unknown chunk 0x1234\n"), std::string::npos);
    EXPECT_NE(traces.text().find("Skipping 2 bytes of chunk 0x2\n"), std::string::npos);
}

TEST(Load3DS, UnsupportedVersionsAreReportedAndReadingGoesOn) {
    modeltest::AssertionRecorder asserts;
    modeltest::LogCapture log;
    ChunkWriter w;
    w.begin(0x4D4D).chunk16(0x0002, 2).begin(0x3D3D).chunk16(0x3D3E, 2).end();
    meshObject(w, "Still read", {Vector3(0, 0, 0)}, {});
    w.end();
    Load3DS load;
    EXPECT_TRUE(read(load, w)) << load.errorMessage();
    EXPECT_TRUE(asserts.failures.empty());
    // Byte 6 is where the version chunk sits, just after the main header. The mesh-version line
    // carries no file name, and the object after it is still read.
    EXPECT_EQ(log.text(),
              "3DS file \"test.3ds\": unsupported file version 2 (chunk at byte 6); reading on\n"
              "Unsupported 3DS mesh version (2)\n");
    EXPECT_EQ(load.objectArray.size(), 1);
}

TEST(Load3DS, NotA3DSFileIsAFailureNamingTheFile) {
    modeltest::AssertionRecorder asserts;
    ChunkWriter w;
    w.begin(0x4D4E).end();
    Load3DS load;
    EXPECT_FALSE(read(load, w));
    EXPECT_TRUE(asserts.failures.empty());
    // The chunk id appears in lower-case hex in the message.
    EXPECT_EQ(load.errorMessage(), "test.3ds: not a 3DS file (first chunk 0x4d4e)");
}

TEST(Load3DS, MalformedFilesEndTheReadWithAnError) {
    struct Case {
        const char* what;
        ChunkWriter file;
    };
    std::vector<Case> cases;

    {   // a chunk length below the header size
        ChunkWriter w;
        w.begin(0x4D4D).begin(0x3D3D).end().end();
        // The editor chunk starts at byte 6, so its length field is at 8; 5 is below the 6-byte
        // header.
        w.patch32(8, 5);
        cases.push_back({"length below 6", w});
    }
    {   // a sub-chunk longer than its parent
        ChunkWriter w;
        w.begin(0x4D4D).begin(0x3D3D).begin(0x4000).str("x").end().end().end();
        // The object chunk starts at byte 12 and its length field is at 14.
        w.patch32(14, 100);
        cases.push_back({"past the parent", w});
    }
    {   // the main chunk claims more than the file holds
        ChunkWriter w;
        w.begin(0x4D4D).chunk16(0x0002, 3).end();
        // The main chunk's length field is at byte 2.
        w.patch32(2, 1000);
        cases.push_back({"past the file", w});
    }
    {   // a vertex count larger than its chunk
        ChunkWriter w;
        w.begin(0x4D4D).begin(0x4000).str("v").begin(0x4100);
        // 1000 vertices are claimed but only one is present.
        w.begin(0x4110).u16(1000).vec(0, 0, 0).end();
        w.end().end().end();
        cases.push_back({"vertex list overrun", w});
    }
    {
        ChunkWriter w;
        w.begin(0x4D4D);
        // Index 2 names a vertex past the two that exist.
        meshObject(w, "f", {Vector3(0, 0, 0), Vector3(1, 0, 0)}, {0, 1, 2});
        w.end();
        cases.push_back({"face names a missing vertex", w});
    }
    {
        ChunkWriter w;
        w.begin(0x4D4D);
        // Face 1 does not exist; the object has only face 0.
        meshObject(w, "g", {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)}, {0, 1, 2},
                   {{"M", {0, 1}}});
        w.end();
        cases.push_back({"material group names a missing face", w});
    }
    {
        ChunkWriter w;
        // The name has no terminating zero before the chunk ends.
        w.begin(0x4D4D).begin(0x4000).u8('n').u8('o').end().end();
        cases.push_back({"unterminated name", w});
    }
    {
        ChunkWriter w;
        w.begin(0x4D4D);
        // 200 editor chunks nested one inside another.
        for (int i = 0; i < 200; ++i) w.begin(0x3D3D);
        for (int i = 0; i < 200; ++i) w.end();
        w.end();
        cases.push_back({"nesting too deep", w});
    }
    {
        ChunkWriter w;
        w.begin(0x4D4D).begin(0xB002);
        w.begin(0xB020);
        trackHeader(w, 0xffffffffu);
        w.end().end().end();
        cases.push_back({"track with more keys than bytes", w});
    }
    {   // one face named five times: five triangles of the model from 10 bytes
        ChunkWriter w;
        w.begin(0x4D4D);
        // Face 0 appears three times in M and twice in N, five in all.
        meshObject(w, "f", {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)}, {0, 1, 2},
                   {{"M", {0, 0, 0}}, {"N", {0, 0}}});
        w.end();
        cases.push_back({"groups naming a face more than four times", w});
    }

    // No malformed case may trip a debug assertion; each must end with a failed read and a
    // message.
    modeltest::AssertionRecorder asserts;
    for (const Case& c : cases) {
        Load3DS load;
        EXPECT_FALSE(read(load, c.file)) << c.what;
        EXPECT_NE(load.errorMessage(), "") << c.what;
    }
    EXPECT_TRUE(asserts.failures.empty());
    // A truncated copy of a good file fails at every cut.
    const ChunkWriter good = sampleFile();
    // Every strict prefix of the good file is refused, including 0 bytes.
    for (size_t n = 0; n < good.size(); ++n) {
        Load3DS load;
        EXPECT_FALSE(load.load("cut.3ds", good.bytes().data(), int64(n))) << n;
    }
}

TEST(Load3DS, MissingFileIsAFailure) {
    Load3DS load;
    EXPECT_FALSE(load.load(harness::makeScratchFolder("models_test") + "/none.3ds"));
    EXPECT_NE(load.errorMessage().find("none.3ds"), std::string::npos) << load.errorMessage();
}

TEST(Load3DS, FilesLargerThanAModelAreRefusedUnread) {
    const std::string path = harness::makeScratchFolder("models_test") + "/huge.3ds";
    for (long long size : testsupport::oversizesFor(Load3DS::MAX_FILE_BYTES)) {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        testsupport::makeSparseFile(path, size);
        modeltest::LogCapture log;
        // Load3DS::load's refusal logs nothing itself: the one log line expected below comes from
        // fromFile, which returns a model with no parts.
        const long long read = testsupport::bytesReadWhile([&] {
            Load3DS load;
            EXPECT_FALSE(load.load(path));
            EXPECT_EQ(load.errorMessage(), "File larger than 49 MB: \"" + path + "\"");
            // The model loader's line in the log.
            EXPECT_TRUE(ArticulatedModel::fromFile(path)->partArray.empty());
        });
        EXPECT_EQ(log.text(), "Could not read 3DS file '" + path + "': File larger than 49 MB: \"" + path + "\"\n");
        EXPECT_LT(read, testsupport::UNREAD_SLACK_BYTES);
    }

    // A file of the largest size, most of it one chunk the reader skips, is
    // read.
    ChunkWriter w;
    // The main header (6) and the version chunk (8) put the skipped chunk at byte 14, with its
    // length field at w.size() - 4 = 16.
    w.begin(0x4D4D).chunk16(0x0002, 3).begin(0x3E3D);
    const size_t skippedLengthAt = w.size() - 4;
    w.end().end();
    // These patches replace the lengths the writer computed. The main chunk claims the whole
    // limit, and the skipped chunk's length, MAX_FILE_BYTES - 14, runs from byte 14 to the end of
    // the file.
    w.patch32(2, uint32_t(Load3DS::MAX_FILE_BYTES));
    w.patch32(skippedLengthAt, uint32_t(Load3DS::MAX_FILE_BYTES - int64(skippedLengthAt) + 2));
    modeltest::writeFile(path, w.bytes());
    // Extending the file with zeros makes it exactly the largest size accepted.
    ASSERT_EQ(::truncate(path.c_str(), Load3DS::MAX_FILE_BYTES), 0);
    Load3DS load;
    EXPECT_TRUE(load.load(path)) << load.errorMessage();
    EXPECT_EQ(load.fileVersion, 3);
}

// The costliest files of each kind (harness/worst_3ds.h) at the reader's fuzz
// size (the committed seeds) and at 1 MB: each once cost the reader out of
// proportion to its bytes. An empty material or object chunk of 6 or 7 bytes
// made a record of hundreds, so 1 MB made 100 MB; each keyframe node searched
// every object for its name; each mesh version or texture-coordinate fault
// wrote a log line. Each is now refused or read in proportion, and each fault
// is logged once.
TEST(Load3DS, TheCostliestFilesAreRefusedOrReadInProportionToTheirBytes) {
    const std::string tooMany = "more objects, materials, material names and face-material groups than its ";
    struct Case {
        const char* seed;
        std::function<std::string(size_t)> make;
        bool reads;
        std::string error;  // part of the refusal
        std::string log;    // the log's only line, up to its count
    };
    const std::vector<Case> cases = {
        {"empty_materials.3ds", harness::emptyMaterials3DS, false, tooMany, ""},
        {"empty_objects.3ds", harness::emptyObjects3DS, false, tooMany, ""},
        {"keyframe_names_of_no_object.3ds",
         [](size_t bytes) { return harness::unmatchedKeyframeNames3DS(bytes, maxObjects(bytes)); }, true, "", ""},
        {"mesh_version_chunks.3ds", harness::meshVersionChunks3DS, true, "", "Unsupported 3DS mesh version (2) ("},
        {"texcoord_count_mismatches.3ds", harness::texCoordCountMismatches3DS, true, "",
         "WARNING: encountered bad number of vertices in TRIUV chunk. ("},
    };
    const size_t bytes = 1 << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        // Each kind is read twice: from its committed seed and from a 1 MB file built by the
        // maker.
        for (const std::string& file : {seed(c.seed), c.make(bytes)}) {
            SCOPED_TRACE(std::to_string(file.size()) + " bytes");
            modeltest::LogCapture log;
            Load3DS load;
            bool ok = false;
            const long long grown = harness::peakResidentGrowthWhile([&] { ok = read(load, file); });
            // The empty-material and empty-object files must be refused with the too-many-records
            // message. The other three must read.
            EXPECT_EQ(ok, c.reads) << load.errorMessage();
            if (!c.reads) {
                EXPECT_NE(load.errorMessage().find(c.error), std::string::npos) << load.errorMessage();
            }
            // Keyframe nodes that name no object leave every object at identity with hierarchy -1.
            for (const Load3DS::Object& object : load.objectArray) {
                EXPECT_EQ(object.keyframe, Matrix4::identity());
                EXPECT_EQ(object.hierarchy, -1);
            }
            if (c.log.empty()) {
                EXPECT_EQ(log.text(), "");
            } else {
                // The log must start with this line, hold it once, and end it with a count of how
                // many times it came up.
                EXPECT_EQ(log.text().rfind(c.log, 0), 0u) << log.text();
                EXPECT_EQ(occurrences(log.text(), c.log), 1) << log.text();
                EXPECT_NE(log.text().find(" times)"), std::string::npos) << log.text();
            }
            // A copy of the input and what its records may rightly take come
            // to a few bytes a byte; the sanitizer build holds freed blocks
            // back for a while, so the bound leaves room. A record per empty
            // chunk took 70 bytes a byte.
            if (file.size() == bytes) {
                // Only the 1 MB files are held to the bound: 32 bytes of growth per byte of input.
                EXPECT_LT(grown, 32LL * bytes);
            }
        }
    }
}

TEST(Load3DS, RecordsAreHeldToTheFilesSize) {
    // As many objects as the file's size allows are read; one more is refused.
    for (int extra : {0, 1}) {
        ChunkWriter w;
        w.begin(0x4D4D);
        // objects comes from the spare allowance alone, while the expectation uses the full
        // formula with the file's real size. The check therefore holds the reader to that formula
        // at this size.
        const int objects = int(Load3DS::RECORD_ALLOWANCE_BYTES / Load3DS::OBJECT_OR_MATERIAL_BYTES) + extra;
        // Each object chunk with an empty name is 7 bytes: a 6-byte header and the terminator.
        for (int i = 0; i < objects; ++i) w.begin(0x4000).str("").end();
        w.end();
        // Every object also counts 7 of the file's bytes towards its allowance.
        const int64 allowed = (int64(w.size()) + Load3DS::RECORD_ALLOWANCE_BYTES) / Load3DS::OBJECT_OR_MATERIAL_BYTES;
        Load3DS load;
        EXPECT_EQ(read(load, w), objects <= allowed) << objects << " objects: " << load.errorMessage();
    }
    ChunkWriter w;
    w.begin(0x4D4D);
    // 200 empty material chunks of 6 bytes each make 6 + 1200 = 1206 bytes, the size the message
    // gives. The refusal comes at byte 450, partway through them.
    for (int i = 0; i < 200; ++i) w.begin(0xAFFF).end();
    w.end();
    Load3DS load;
    EXPECT_FALSE(read(load, w));
    EXPECT_EQ(load.errorMessage(),
              "test.3ds: at byte 450: more objects, materials, material names and face-material groups than its "
              "1206 bytes allow (128 bytes counted for each object or material, 32 for each name or group, with "
              "8192 to spare)");
    // A real model: a few objects and materials, far below.
    EXPECT_TRUE(read(load, sampleFile())) << load.errorMessage();
}

TEST(Load3DS, KeyframeNodesFindTheFirstObjectOfTheirName) {
    ChunkWriter w;
    w.begin(0x4D4D);
    meshObject(w, "A", {Vector3(0, 0, 0)}, {});
    meshObject(w, "B", {Vector3(0, 0, 0)}, {});
    meshObject(w, "A", {Vector3(0, 0, 0)}, {});
    meshObject(w, "", {Vector3(0, 0, 0)}, {});
    meshObject(w, "Unnamed by any node", {Vector3(0, 0, 0)}, {});
    w.begin(0xB000);
    // Each x is the node's file x, and hierarchy is 10 + i. "" matches the unnamed object, while
    // "C" and "$$$DUMMY" match no object.
    const std::vector<std::pair<std::string, float>> nodes = {{"A", 1}, {"", 3}, {"C", 5}, {"$$$DUMMY", 6}, {"B", 2}};
    for (size_t i = 0; i < nodes.size(); ++i) {
        w.begin(0xB002);
        nodeHeader(w, nodes[i].first, uint16_t(10 + i));
        positionTrack(w, nodes[i].second, 0, 0);
        w.end();
    }
    w.end().end();
    Load3DS load;
    ASSERT_TRUE(read(load, w)) << load.errorMessage();
    ASSERT_EQ(load.objectArray.size(), 5);
    // File x becomes our -x.
    const float x[] = {-1, -2, 0, -3, 0};
    const int hierarchy[] = {10, 14, -1, 11, -1};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(load.objectArray[i].keyframe[0][3], x[i]);
        EXPECT_EQ(load.objectArray[i].hierarchy, hierarchy[i]);
    }
    EXPECT_EQ(load.objectArray[2].keyframe, Matrix4::identity());
}

TEST(Load3DS, EachKindOfFaultIsLoggedOnceWithItsCount) {
    struct Case {
        const char* what;
        std::function<void(ChunkWriter&)> body;
        std::string log;
    };
    const std::vector<Case> cases = {
        {"one fault: its line as ever", [](ChunkWriter& w) { w.chunk16(0x3D3E, 2); },
         "Unsupported 3DS mesh version (2)\n"},
        {"one fault again and again",
         [](ChunkWriter& w) {
             for (int i = 0; i < 3; ++i) w.chunk16(0x3D3E, 2);
         },
         "Unsupported 3DS mesh version (2) (3 times)\n"},
        {"one kind, told apart by its details: the first is shown",
         [](ChunkWriter& w) {
             // Versions 2, 4 and 2 are one kind of fault. The first one's details are shown, and
             // the other two are counted as like it.
             w.chunk16(0x3D3E, 2).chunk16(0x3D3E, 4).chunk16(0x3D3E, 2);
         },
         "Unsupported 3DS mesh version (2) (and 2 more like it)\n"},
        {"faults naming the byte",
         [](ChunkWriter& w) {
             w.begin(0xAFFF);
             w.begin(0xA020).begin(0x0030).u16(5).end().end();
             w.begin(0xA030).begin(0x0030).u16(5).end().end();
             w.end();
         },
         "3DS file \"test.3ds\": expected a colour chunk at byte 18, found chunk 0x30; white is used "
         "(and 1 more like it)\n"},
        {"the texture-coordinate warning keeps its lack of a line break",
         [](ChunkWriter& w) {
             w.begin(0x4000).str("T").begin(0x4100);
             w.begin(0x4110).u16(1).vec(0, 0, 0).end();
             // Two bad counts against one vertex give one line counted twice, still without a line
             // break.
             w.begin(0x4140).u16(2).end().begin(0x4140).u16(3).end();
             w.end().end();
         },
         "WARNING: encountered bad number of vertices in TRIUV chunk. (2 times)"},
        {"every kind is named, in the order they came up",
         [](ChunkWriter& w) {
             // The two kinds interleave, yet each gets one line, in the order its first occurrence
             // came up.
             w.chunk16(0x0002, 2).chunk16(0x3D3E, 2).chunk16(0x0002, 2).chunk16(0x3D3E, 2);
         },
         "3DS file \"test.3ds\": unsupported file version 2 (chunk at byte 6); reading on (and 1 more like it)\n"
         "Unsupported 3DS mesh version (2) (2 times)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChunkWriter w;
        w.begin(0x4D4D);
        c.body(w);
        w.end();
        modeltest::LogCapture log;
        Load3DS load;
        EXPECT_TRUE(read(load, w)) << load.errorMessage();
        EXPECT_EQ(log.text(), c.log);
    }
    // A failed read logs what came up before it too.
    ChunkWriter w;
    // The unterminated name fails the read. The two mesh-version faults before it are still
    // logged, as one counted line.
    w.begin(0x4D4D).chunk16(0x3D3E, 2).chunk16(0x3D3E, 2).begin(0x4000).u8('x').end().end();
    modeltest::LogCapture log;
    Load3DS load;
    EXPECT_FALSE(read(load, w));
    EXPECT_EQ(log.text(), "Unsupported 3DS mesh version (2) (2 times)\n");
}

// The model built from a 3DS file: its parts, lists and log lines stay in
// proportion to the file's records.
TEST(Load3DS, AModelOfManyRecordsLogsEachFaultOnceWithItsCount) {
    const std::string folder = harness::makeScratchFolder("models_test");
    struct Case {
        const char* what;
        std::string file;
        std::string line;  // before its count
    };
    const size_t bytes = 1 << 20;
    const std::vector<Case> cases = {
        {"groups under a material the file does not define", harness::unknownMaterialGroups3DS(bytes),
         "Referenced unknown material 'no-such-material-here'"},
        {"groups under a material whose texture is nowhere", harness::missingTextureGroups3DS(bytes),
         "Could not load texture 'no-such-texture-file.png'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load3DS load;
        ASSERT_TRUE(read(load, c.file)) << load.errorMessage();
        int groups = 0;
        for (const Load3DS::Object& object : load.objectArray) groups += object.faceMatArray.size();
        // More than 20000 groups, so the single counted line stands in for that many faults.
        ASSERT_GT(groups, 20000);
        modeltest::LogCapture log;
        const ArticulatedModelRef m = ArticulatedModel::fromFile(write3DS(folder, "groups.3ds", c.file));
        EXPECT_EQ(m->partArray.size(), load.objectArray.size());
        // fromFile logs one line per kind, whose count equals the number of groups.
        EXPECT_EQ(log.text(), c.line + " (" + std::to_string(groups) + " times)\n");
    }

    // Distinct faults are each named.
    ChunkWriter w;
    w.begin(0x4D4D);
    // M1 covers two groups and M2 one. The single fault has no count suffix.
    meshObject(w, "T", {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)}, {0, 1, 2, 0, 2, 1, 1, 2, 0},
               {{"M1", {0}}, {"M2", {1}}, {"M1", {2}}});
    w.end();
    modeltest::LogCapture log;
    ArticulatedModel::fromFile(write3DS(folder, "distinct.3ds",
                                        std::string(w.bytes().begin(), w.bytes().end())));
    EXPECT_EQ(log.text(), "Referenced unknown material 'M1' (2 times)\n"
                          "Referenced unknown material 'M2'\n");
}

TEST(Load3DS, AModelNamesPartsOfOneNameInTurn) {
    const std::string folder = harness::makeScratchFolder("models_test");
    // Thousands of objects of one name: a_#1, a_#2, ... in turn (each part
    // once tried every earlier suffix, the square of the count).
    const size_t bytes = 1 << 20;
    const ArticulatedModelRef many =
        ArticulatedModel::fromFile(write3DS(folder, "many.3ds", harness::sameNameObjects3DS(bytes, maxObjects(bytes))));
    ASSERT_GT(many->partArray.size(), 8000);
    EXPECT_EQ(many->partArray[0].name, "a");
    for (int p = 1; p < many->partArray.size(); ++p) {
        ASSERT_EQ(many->partArray[p].name, "a_#" + std::to_string(p));
    }
    // One map entry per part shows that no two parts share a name.
    EXPECT_EQ(many->partNameToIndex.size(), many->partArray.size());

    // A suffix an object's own name took is passed over.
    ChunkWriter w;
    w.begin(0x4D4D);
    for (const char* name : {"a", "a_#2", "a", "a", "a_#1"}) meshObject(w, name, {Vector3(0, 0, 0)}, {});
    w.end();
    const ArticulatedModelRef m =
        ArticulatedModel::fromFile(write3DS(folder, "taken.3ds", std::string(w.bytes().begin(), w.bytes().end())));
    ASSERT_EQ(m->partArray.size(), 5);
    // Third "a" takes a_#1, which is free at that point. The fourth skips a_#2, which object 1
    // holds, and takes a_#3. The fifth, "a_#1", finds its own name taken and becomes a_#1_#1.
    const char* expected[] = {"a", "a_#2", "a_#1", "a_#3", "a_#1_#1"};
    for (int p = 0; p < 5; ++p) {
        EXPECT_EQ(m->partArray[p].name, expected[p]);
        EXPECT_EQ(m->partNameToIndex[expected[p]], p);
    }
}

TEST(Load3DS, AModelLoadsATextureSpeltInManyWaysOnce) {
    const std::string folder = harness::makeScratchFolder("models_test");
    // wood.png is written beside the 3DS file. No wood.gif exists.
    GImage(2, 2, 3).save(folder + "/wood.png");
    ChunkWriter w;
    w.begin(0x4D4D).begin(0x3D3D);
    const std::vector<std::string> spellings = {"wood.png", "./wood.png", ".//wood.png", "wood.gif"};
    std::vector<std::pair<std::string, std::vector<int>>> groups;
    for (size_t i = 0; i < spellings.size(); ++i) {
        const std::string material = "M" + std::to_string(i);
        w.begin(0xAFFF).begin(0xA000).str(material).end();
        w.begin(0xA200).begin(0xA300).str(spellings[i]).end().end().end();
        groups.push_back({material, {0}});
    }
    meshObject(w, "T", {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)}, {0, 1, 2}, groups);
    w.end().end();
    modeltest::LogCapture log;
    const ArticulatedModelRef m =
        ArticulatedModel::fromFile(write3DS(folder, "wood.3ds", std::string(w.bytes().begin(), w.bytes().end())));
    ASSERT_EQ(m->partArray.size(), 1);
    const Array<ArticulatedModel::Part::TriList>& lists = m->partArray[0].triListArray;
    // One list per material group, so four lists.
    ASSERT_EQ(lists.size(), int(spellings.size()));
    ASSERT_TRUE(lists[0].material.diffuse.map.notNull());
    for (const ArticulatedModel::Part::TriList& list : lists) {
        // All four spellings, the .gif one included, end with the very same texture object, and
        // the log stays empty.
        EXPECT_EQ(list.material.diffuse.map, lists[0].material.diffuse.map);
    }
    EXPECT_EQ(log.text(), "");
}
