// Load3DS: small files written chunk by chunk in the test, read back into
// objects, materials and keyframes; malformed files end the read with an
// error instead of reading out of bounds.
#include <gtest/gtest.h>

#include <unistd.h>

#include "G3D/Log.h"
#include "G3D/g3dmath.h"
#include "common/oversizefiles.h"
#include "harness/scratch_folder.h"
#include "model_test_support.h"
#include "vosk/articulatedmodel/articulatedmodel.h"
#include "vosk/articulatedmodel/load3ds.h"

using namespace G3D;
using modeltest::ChunkWriter;

namespace {

using modeltest::expectNear;

// A key header without optional floats.
void key(ChunkWriter& w) { w.u32(0).u16(0); }

void trackHeader(ChunkWriter& w, uint32_t keys) { w.u16(0).u32(0).u32(0).u32(keys); }

void positionTrack(ChunkWriter& w, float x, float y, float z) {
    w.begin(0xB020);
    trackHeader(w, 1);
    key(w);
    w.vec(x, y, z).end();
}

void nodeHeader(ChunkWriter& w, const std::string& name, uint16_t hierarchy) {
    w.begin(0xB010).str(name).u16(0).u16(0).u16(hierarchy).end();
}

// A triangle mesh object: vertices (file axes), faces (flags 7) and optional groups.
void meshObject(ChunkWriter& w, const std::string& name, const std::vector<Vector3>& vertices,
                const std::vector<int>& faces,
                const std::vector<std::pair<std::string, std::vector<int>>>& groups = {}) {
    modeltest::writeMeshObject(w, name, vertices, faces, groups, 7);
}

bool read(Load3DS& load, const ChunkWriter& w) {
    return load.load("test.3ds", w.bytes().data(), int64(w.size()));
}

// The file most tests start from: one material, one object, one keyframe node.
ChunkWriter sampleFile() {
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
    ASSERT_EQ(box.faceMatArray.size(), 2);
    EXPECT_EQ(box.faceMatArray[0].materialName, "Wood");
    ASSERT_EQ(box.faceMatArray[0].faceIndexArray.size(), 1);
    EXPECT_EQ(box.faceMatArray[0].faceIndexArray[0], 1);
    EXPECT_EQ(box.faceMatArray[1].materialName, "Stone");
    EXPECT_EQ(box.hierarchy, 65535);
    EXPECT_EQ(box.nodeID, 4);
    expectNear(box.keyframe.upper3x3().getColumn(0), Vector3(1, 0, 0));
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
    expectNear(r * Vector3(1, 0, 0), Vector3(0, 0, -1));
    EXPECT_NE(traces.text().find("Axis = "), std::string::npos);
}

TEST(Load3DS, UnknownAndPartlyReadChunksAreTracedAndSkipped) {
    modeltest::TraceRecorder traces;
    ChunkWriter w;
    w.begin(0x4D4D);
    w.begin(0x1234).u32(99).end();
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
        w.patch32(8, 5);
        cases.push_back({"length below 6", w});
    }
    {   // a sub-chunk longer than its parent
        ChunkWriter w;
        w.begin(0x4D4D).begin(0x3D3D).begin(0x4000).str("x").end().end().end();
        w.patch32(14, 100);
        cases.push_back({"past the parent", w});
    }
    {   // the main chunk claims more than the file holds
        ChunkWriter w;
        w.begin(0x4D4D).chunk16(0x0002, 3).end();
        w.patch32(2, 1000);
        cases.push_back({"past the file", w});
    }
    {   // a vertex count larger than its chunk
        ChunkWriter w;
        w.begin(0x4D4D).begin(0x4000).str("v").begin(0x4100);
        w.begin(0x4110).u16(1000).vec(0, 0, 0).end();
        w.end().end().end();
        cases.push_back({"vertex list overrun", w});
    }
    {
        ChunkWriter w;
        w.begin(0x4D4D);
        meshObject(w, "f", {Vector3(0, 0, 0), Vector3(1, 0, 0)}, {0, 1, 2});
        w.end();
        cases.push_back({"face names a missing vertex", w});
    }
    {
        ChunkWriter w;
        w.begin(0x4D4D);
        meshObject(w, "g", {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)}, {0, 1, 2},
                   {{"M", {0, 1}}});
        w.end();
        cases.push_back({"material group names a missing face", w});
    }
    {
        ChunkWriter w;
        w.begin(0x4D4D).begin(0x4000).u8('n').u8('o').end().end();
        cases.push_back({"unterminated name", w});
    }
    {
        ChunkWriter w;
        w.begin(0x4D4D);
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

    modeltest::AssertionRecorder asserts;
    for (const Case& c : cases) {
        Load3DS load;
        EXPECT_FALSE(read(load, c.file)) << c.what;
        EXPECT_NE(load.errorMessage(), "") << c.what;
    }
    EXPECT_TRUE(asserts.failures.empty());
    // A truncated copy of a good file fails at every cut.
    const ChunkWriter good = sampleFile();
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
    w.begin(0x4D4D).chunk16(0x0002, 3).begin(0x3E3D);
    const size_t skippedLengthAt = w.size() - 4;
    w.end().end();
    w.patch32(2, uint32_t(Load3DS::MAX_FILE_BYTES));
    w.patch32(skippedLengthAt, uint32_t(Load3DS::MAX_FILE_BYTES - int64(skippedLengthAt) + 2));
    modeltest::writeFile(path, w.bytes());
    ASSERT_EQ(::truncate(path.c_str(), Load3DS::MAX_FILE_BYTES), 0);
    Load3DS load;
    EXPECT_TRUE(load.load(path)) << load.errorMessage();
    EXPECT_EQ(load.fileVersion, 3);
}
