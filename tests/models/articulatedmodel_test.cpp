// ArticulatedModel: loading (IFS, PLY2, 3DS), the derived data of updateAll,
// materials, the profile, posing into posed models, and graphics data.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

#include "G3D/GImage.h"
#include "G3D/IFSModel.h"
#include "G3D/Matrix3.h"
#include "G3D/Texture.h"
#include "G3D/fileutils.h"
#include "G3D/g3dmath.h"
#include "common/specialfiles.h"
#include "harness/scratch_folder.h"
#include "model_test_support.h"
#include "vosk/articulatedmodel/articulatedmodel.h"
#include "vosk/articulatedmodel/articulatedmodel_pose.h"
#include "vosk/graphicsdata.h"
#include "vosk/q3mapmodel.h"

using namespace G3D;
using modeltest::ChunkWriter;

namespace {

using modeltest::expectNear;

// Fixture for the file-based tests. Each test gets a folder from
// harness::makeScratchFolder("models_test"). Every writer helper returns the full path it wrote,
// so the result can go straight to ArticulatedModel::fromFile.
class ModelFiles : public ::testing::Test {
protected:
    std::string folder = harness::makeScratchFolder("models_test");
    // Plain concatenation with "/", so a name may carry a subfolder. Nothing is normalised.
    std::string path(const std::string& name) const { return folder + "/" + name; }

    // A unit right triangle in the x-y plane, with texture coordinates if asked.
    std::string writeTriangleIFS(const std::string& name, bool texCoords) {
        Array<Vector3> v;
        v.append(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));
        Array<int> index;
        index.append(0, 1, 2);
        Array<Vector2> t;
        if (texCoords) t.append(Vector2(0, 0), Vector2(1, 0), Vector2(0, 1));
        // The IFS model name "triangle" is what fromFile later reports as the model name. With
        // texCoords false, t stays empty and the saved model has no texture coordinates.
        IFSModel::save(path(name), "triangle", index, v, t);
        return path(name);
    }

    // The ChunkWriter bytes go to disk unchanged. The caller's choice of name ending, such as
    // "ROBOT.3DS" or "boxes.3ds", is what lets fromFile pick the reader.
    std::string write3DS(const std::string& name, const ChunkWriter& w) {
        modeltest::writeFile(path(name), w.bytes());
        return path(name);
    }

    // Saves a blank 2 by 2 three-channel image under the fixture folder.
    void writePNG(const std::string& name) {
        GImage image(2, 2, 3);
        image.save(path(name));
    }
};

// A triangle mesh object: vertices (file axes), faces (flags 0) and optional groups.
void meshObject(ChunkWriter& w, const std::string& name, const std::vector<Vector3>& vertices,
                const std::vector<int>& faces,
                const std::vector<std::pair<std::string, std::vector<int>>>& groups = {}) {
    // With groups left empty, the reader puts all faces in one list, as
    // ThreeDSObjectsBecomeUniquelyNamedRootParts checks.
    modeltest::writeMeshObject(w, name, vertices, faces, groups, 0);
}

// Writes one nested material record: the name, a diffuse colour (0.5, 0.25, 1) that the material
// tests read back as diffuse.constant, an empty chunk written only when twoSided is set, and the
// texture file name when one is given. Each begin is closed by an end, and the final end closes
// the outer record.
void material(ChunkWriter& w, const std::string& name, const std::string& texture, bool twoSided) {
    w.begin(0xAFFF).begin(0xA000).str(name).end();
    w.begin(0xA020).begin(0x0010).f32(0.5f).f32(0.25f).f32(1).end().end();
    if (twoSided) w.begin(0xA081).end();
    if (!texture.empty()) w.begin(0xA200).begin(0xA300).str(texture).end().end();
    w.end();
}

// The triangle lies in the file's x-z plane, and callers pair it with the single face {0, 1, 2}.
const std::vector<Vector3> TRIANGLE = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1)};

// A model of parts without geometry, each with one triangle when filled.
ArticulatedModelRef treeModel() {
    // Builds a chain root -> arm -> hand. It is linked both ways, through subPartArray and through
    // parent. Each child frame moves (1, 0, 0) from its parent, so in model space the arm sits at
    // x = 1 and the hand at x = 2. The root holds no vertices, which is why posing yields only two
    // posed models.
    ArticulatedModelRef m = ArticulatedModel::createEmpty();
    m->name = "Tree";
    // All three parts are appended before any reference into partArray is taken. Growing the Array
    // afterwards could move its elements and leave the references dangling.
    for (int i = 0; i < 3; ++i) m->partArray.next();
    ArticulatedModel::Part& root = m->partArray[0];
    root.name = "root";
    root.subPartArray.append(1);
    for (int i = 1; i < 3; ++i) {
        ArticulatedModel::Part& p = m->partArray[i];
        p.name = i == 1 ? "arm" : "hand";
        // Gives arm parent 0 and hand parent 1. These must agree with the subPartArray entries, or
        // pose records the "Parent and child pointers do not match." assertion.
        p.parent = i - 1;
        p.cframe = CoordinateFrame(Vector3(1, 0, 0));
        p.geometry.vertexArray.append(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));
        ArticulatedModel::Part::TriList& list = p.triListArray.next();
        list.indexArray.append(0, 1, 2);
        // computeBounds reads the part's vertices through the list's indices, so both must already
        // be filled.
        list.computeBounds(p);
    }
    m->partArray[1].subPartArray.append(2);
    // updateAll then derives each part's joined index array, its normals and its vertex buffers
    // from the lists.
    m->updateAll();
    return m;
}

}  // namespace

TEST_F(ModelFiles, IFSBecomesOneRootPartWithOneList) {
    const ArticulatedModelRef m =
        ArticulatedModel::fromFile(writeTriangleIFS("t.ifs", true), Vector3(2, 1, 1));
    // The name comes from the name stored inside the IFS file, not from the file name "t.ifs".
    EXPECT_EQ(m->name, "triangle");
    ASSERT_EQ(m->partArray.size(), 1);
    const ArticulatedModel::Part& p = m->partArray[0];
    EXPECT_EQ(p.name, "root");
    EXPECT_EQ(p.parent, -1);
    EXPECT_EQ(p.cframe, CoordinateFrame());
    // Scale (2, 1, 1) doubles x.
    EXPECT_EQ(p.geometry.vertexArray[1], Vector3(2, 0, 0));
    ASSERT_EQ(p.triListArray.size(), 1);
    EXPECT_FALSE(p.triListArray[0].twoSided);
    EXPECT_TRUE(p.triListArray[0].material.similarTo(SuperShader::Material()));
    // After scaling, the vertices are (0,0,0), (2,0,0) and (0,1,0). The box therefore spans x 0..2
    // and y 0..1, with centre (1, 0.5, 0).
    EXPECT_EQ(p.triListArray[0].box.center(), Vector3(1, 0.5f, 0));
    // updateAll has run.
    EXPECT_EQ(p.indexArray.size(), 3);
    ASSERT_EQ(p.geometry.normalArray.size(), 3);
    expectNear(p.geometry.normalArray[0], Vector3(0, 0, 1));
    EXPECT_EQ(p.tangentArray.size(), 3);
    EXPECT_TRUE(p.pointVAR.valid());
    EXPECT_EQ(p.texCoord0VAR.size(), 3);
}

TEST_F(ModelFiles, FileEndingPicksTheReader) {
    // PLY2 text form: the vertex count, the face count, one line per vertex, then each face as its
    // size followed by its indices. The mixed-case ending ".Ply2" is still recognised.
    modeltest::writeFile(path("quad.Ply2"), "3 1\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
    EXPECT_EQ(ArticulatedModel::fromFile(path("quad.Ply2"))->partArray.size(), 1);
    modeltest::writeFile(path("robot.obj"), "v 0 0 0\n");
    // An ending with no reader gives an empty model rather than an exception.
    EXPECT_EQ(ArticulatedModel::fromFile(path("robot.obj"))->partArray.size(), 0);
    ChunkWriter w;
    w.begin(0x4D4D);
    meshObject(w, "Hull", TRIANGLE, {0, 1, 2});
    w.end();
    EXPECT_EQ(ArticulatedModel::fromFile(write3DS("ROBOT.3DS", w))->partArray.size(), 1);
}

TEST_F(ModelFiles, MissingIFSThrows) {
    // A missing IFS file throws FileRefused. A malformed 3DS file is only logged, as
    // MalformedThreeDSIsLoggedAndGivesAnEmptyModel shows.
    EXPECT_THROW(ArticulatedModel::fromFile(path("absent.ifs")), FileRefused);
}

// The three objects share the name "Box". Later duplicates get "_#1", "_#2" in file order, and
// partNameToIndex is keyed by the renamed names. 3DS files leave the model name empty.
TEST_F(ModelFiles, ThreeDSObjectsBecomeUniquelyNamedRootParts) {
    ChunkWriter w;
    w.begin(0x4D4D);
    for (int i = 0; i < 3; ++i) meshObject(w, "Box", TRIANGLE, {0, 1, 2});
    w.end();
    const ArticulatedModelRef m = ArticulatedModel::fromFile(write3DS("boxes.3ds", w));
    ASSERT_EQ(m->partArray.size(), 3);
    EXPECT_EQ(m->partArray[0].name, "Box");
    EXPECT_EQ(m->partArray[1].name, "Box_#1");
    EXPECT_EQ(m->partArray[2].name, "Box_#2");
    EXPECT_EQ(m->partNameToIndex["Box_#2"], 2);
    EXPECT_EQ(m->name, "");
    for (const ArticulatedModel::Part& p : m->partArray) {
        EXPECT_EQ(p.parent, -1);
        // No face-material groups: one list with every triangle.
        ASSERT_EQ(p.triListArray.size(), 1);
        EXPECT_EQ(p.triListArray[0].indexArray.size(), 3);
    }
}

TEST_F(ModelFiles, ThreeDSMaterialsTexturesAndLogLines) {
    modeltest::LogCapture log;
    const std::string sub = folder + "/art";
    // Asserting 0 requires the subfolder not to exist yet. The texture is placed beside the model
    // rather than in the fixture folder, which checks that textures are searched next to the
    // model.
    ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
    GImage(2, 2, 3).save(sub + "/wood.png");

    ChunkWriter w;
    w.begin(0x4D4D).begin(0x3D3D);
    material(w, "Wood", "wood.gif", true);    // found next to the model as wood.png
    material(w, "Glass", "missing.png", false);
    meshObject(w, "Thing", {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 1)},
               {0, 1, 2, 1, 3, 2}, {{"Wood", {1}}, {"Glass", {0}}, {"Nowhere", {0, 1}}});
    w.end().end();
    modeltest::writeFile(sub + "/thing.3ds", w.bytes());

    const ArticulatedModelRef m = ArticulatedModel::fromFile(sub + "/thing.3ds");
    ASSERT_EQ(m->partArray.size(), 1);
    const ArticulatedModel::Part& p = m->partArray[0];
    ASSERT_EQ(p.triListArray.size(), 3);
    const ArticulatedModel::Part::TriList& wood = p.triListArray[0];
    Array<int> second;
    second.append(1, 3, 2);
    EXPECT_EQ(wood.indexArray, second);
    EXPECT_TRUE(wood.twoSided);
    // The constant diffuse colour survives alongside the texture map.
    EXPECT_EQ(wood.material.diffuse.constant, Color3(0.5f, 0.25f, 1));
    ASSERT_TRUE(wood.material.diffuse.map.notNull());
    EXPECT_EQ(wood.material.diffuse.map->width(), 2);

    const ArticulatedModel::Part::TriList& glass = p.triListArray[1];
    EXPECT_TRUE(glass.material.diffuse.map.isNull());
    // A missing texture still leaves the material's colour in place. Only the map stays null.
    EXPECT_EQ(glass.material.diffuse.constant, Color3(0.5f, 0.25f, 1));
    EXPECT_FALSE(glass.twoSided);

    const ArticulatedModel::Part::TriList& nowhere = p.triListArray[2];
    // The unknown material's group keeps both faces, 6 indices, under a default white material.
    EXPECT_EQ(nowhere.indexArray.size(), 6);
    EXPECT_EQ(nowhere.material.diffuse.constant, Color3(1, 1, 1));

    // The order follows reading: the texture failure is logged while materials are read, and the
    // unknown material while the mesh is read.
    EXPECT_EQ(log.text(), "Could not load texture 'missing.png'\n"
                          "Referenced unknown material 'Nowhere'\n");
}

TEST_F(ModelFiles, ThreeDSTexturesOutOfReachAreWarningsWithTheSystemsReason) {
    const std::string sub = folder + "/art";
    ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((sub + "/locked").c_str(), 0755), 0);
    GImage(2, 2, 3).save(sub + "/locked/wood.png");
    // Mode 0 removes search permission, so opening locked/wood.png fails with "Permission denied".
    ASSERT_EQ(::chmod((sub + "/locked").c_str(), 0), 0);
    // A link named loop.png pointing to loop.png itself makes opening it fail with "Too many
    // levels of symbolic links".
    ASSERT_EQ(::symlink("loop.png", (sub + "/loop.png").c_str()), 0);

    ChunkWriter w;
    w.begin(0x4D4D).begin(0x3D3D);
    material(w, "Locked", "locked/wood.png", false);  // next to the model, in a folder that may not be searched
    material(w, "Loop", "loop.png", false);           // next to the model, a link to itself
    meshObject(w, "Thing", TRIANGLE, {0, 1, 2}, {{"Locked", {0}}, {"Loop", {0}}});
    w.end().end();
    modeltest::writeFile(sub + "/thing.3ds", w.bytes());

    // Untextured lists, stderr and the log.
    const std::string said = testsupport::inChildProcess([&] {
        modeltest::LogCapture log;
        ::testing::internal::CaptureStderr();
        const ArticulatedModelRef m = ArticulatedModel::fromFile(sub + "/thing.3ds");
        std::string text = ::testing::internal::GetCapturedStderr() + "--- log\n" + log.text();
        for (const ArticulatedModel::Part& p : m->partArray) {
            for (const ArticulatedModel::Part::TriList& list : p.triListArray) {
                if (list.material.diffuse.map.notNull()) text += "--- a list is textured\n";
            }
        }
        return text;
    });
    ::chmod((sub + "/locked").c_str(), 0755);
    const std::string warnings = "Warning: Cannot load the model texture: Permission denied: \"" + sub +
                                 "/locked/wood.png\"; the model is drawn without it\n"
                                 "Warning: Cannot load the model texture: Too many levels of symbolic links: \"" +
                                 sub + "/loop.png\"; the model is drawn without it\n";
    // Each warning appears once on stderr and once in the log, in material order. No marker line
    // is expected, so both lists are drawn untextured.
    EXPECT_EQ(said, warnings + "--- log\n" + warnings);
}

TEST_F(ModelFiles, ThreeDSPartFramePlacesTheVerticesBack) {
    ChunkWriter w;
    w.begin(0x4D4D);
    meshObject(w, "Moved", {Vector3(2, 0, 0), Vector3(3, 0, 0), Vector3(2, 0, 1)}, {0, 1, 2});
    w.begin(0xB000).begin(0xB002);
    w.begin(0xB010).str("Moved").u16(0).u16(0).u16(0).end();
    w.begin(0xB020).u16(0).u32(0).u32(0).u32(1).u32(0).u16(0).vec(2, 0, 0).end();
    w.end().end();
    w.end();
    // xform both turns (0.5 rad about y) and moves (0, 7, 0). The first check shows the part
    // frame's translation gets only the turned keyframe offset, with no share of the (0, 7, 0)
    // move.
    const CoordinateFrame xform(Matrix3::fromAxisAngle(Vector3::unitY(), 0.5f), Vector3(0, 7, 0));
    const ArticulatedModelRef m = ArticulatedModel::fromFile(write3DS("moved.3ds", w), xform);
    ASSERT_EQ(m->partArray.size(), 1);
    const ArticulatedModel::Part& p = m->partArray[0];
    // The keyframe translation (-2, 0, 0), turned by xform's rotation only.
    expectNear(p.cframe.translation, xform.rotation * Vector3(-2, 0, 0));
    // Placed by the part frame, each vertex is xform applied to the file vertex.
    expectNear(p.cframe.pointToWorldSpace(p.geometry.vertexArray[1]),
               xform.pointToWorldSpace(Vector3(-3, 0, 0)));
}

TEST_F(ModelFiles, MalformedThreeDSIsLoggedAndGivesAnEmptyModel) {
    modeltest::LogCapture log;
    ChunkWriter w;
    w.begin(0x4D4D);
    // Index 9 points past the three vertices, which makes the read fail.
    meshObject(w, "Bad", TRIANGLE, {0, 1, 9});
    w.end();
    const std::string file = write3DS("bad.3ds", w);
    const ArticulatedModelRef m = ArticulatedModel::fromFile(file);
    EXPECT_EQ(m->partArray.size(), 0);
    EXPECT_EQ(m->partNameToIndex.size(), 0);
    // rfind(..., 0) == 0 checks only that the log starts with this prefix. The reason text after
    // ": " is left open.
    EXPECT_EQ(log.text().rfind("Could not read 3DS file '" + file + "': ", 0), 0u) << log.text();
}

TEST(ArticulatedModel, UpdateAllDerivesAndReusesBuffers) {
    ArticulatedModelRef m = ArticulatedModel::createEmpty();
    EXPECT_EQ(m->partArray.size(), 0);
    EXPECT_EQ(m->name, "");
    m->partArray.next();  // a part without vertices
    ArticulatedModel::Part& p = m->partArray.next();
    p.geometry.vertexArray.append(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 0));
    p.triListArray.next().indexArray.append(0, 1, 2);
    p.triListArray.next().indexArray.append(1, 3, 2);
    m->updateAll();

    // updateAll skips the part without vertices and leaves its point buffer invalid.
    EXPECT_FALSE(m->partArray[0].pointVAR.valid());
    Array<int> joined;
    joined.append(0, 1, 2);
    joined.append(1, 3, 2);
    // The lists are joined in list order into the part's indexArray.
    EXPECT_EQ(p.indexArray, joined);
    EXPECT_EQ(p.geometry.normalArray.size(), 4);
    // Without texture coordinates no tangents.
    EXPECT_TRUE(p.tangentArray.empty());
    ASSERT_TRUE(p.pointVAR.valid());
    const VARAreaRef area = p.pointVAR.area();
    // Normals live in the same vertex area as the points.
    EXPECT_EQ(p.normalVAR.area(), area);

    // Moving a vertex rewrites the same buffers.
    p.geometry.vertexArray[3] = Vector3(2, 2, 0);
    m->updateAll();
    // Same vertex count: the buffers are refilled in place, so the area is unchanged.
    EXPECT_EQ(p.pointVAR.area(), area);
    // More vertices than the buffers hold: a new area.
    p.geometry.vertexArray.append(Vector3(5, 5, 5));
    m->updateAll();
    EXPECT_NE(p.pointVAR.area(), area);
    EXPECT_EQ(p.pointVAR.size(), 5);
}

TEST(ArticulatedModel, SetMaterialReachesEveryList) {
    ArticulatedModelRef m = treeModel();
    // Appends an empty list to the hand, so setMaterial must also reach a list with no triangles.
    m->partArray[2].triListArray.next();
    SuperShader::Material red;
    red.diffuse = Color3(1, 0, 0);
    m->setMaterial(red);
    for (const ArticulatedModel::Part& p : m->partArray) {
        for (const ArticulatedModel::Part::TriList& l : p.triListArray) {
            EXPECT_EQ(l.material.diffuse.constant, Color3(1, 0, 0));
        }
    }
}

TEST(ArticulatedModel, ProfileIsAlwaysFixedFunction) {
    EXPECT_EQ(ArticulatedModel::profile(), ArticulatedModel::FIXED_FUNCTION);
    // FIXED_FUNCTION has the value 1, matching "Fixed Function" at index 1 of the names below.
    EXPECT_EQ(int(ArticulatedModel::profile()), 1);
    const char* names[] = {"Unknown", "Fixed Function", "PS 1.4", "PS 2.0", "Error!"};
    for (int p = 0; p < 5; ++p) EXPECT_EQ(ArticulatedModel::profileToString(p), names[p]);
    // Index 4 and any value outside 0..4, such as 7 or -1, all give "Error!".
    EXPECT_EQ(ArticulatedModel::profileToString(7), "Error!");
    EXPECT_EQ(ArticulatedModel::profileToString(-1), "Error!");
}

TEST(ArticulatedModelPose, OnePosedModelPerListAlongTheFrameChain) {
    ArticulatedModelRef m = treeModel();
    Array<PosedModelRef> posed;
    // Posed names read "<model>: <part>". The arm sits at 1 + 0 on x and 10 on y, and the hand
    // adds one more unit of x.
    m->pose(posed, CoordinateFrame(Vector3(0, 10, 0)));
    // The root has no vertices: only its descendants appear.
    ASSERT_EQ(posed.size(), 2);
    EXPECT_EQ(posed[0]->name(), "Tree: arm");
    EXPECT_EQ(posed[1]->name(), "Tree: hand");
    EXPECT_EQ(posed[0]->coordinateFrame().translation, Vector3(1, 10, 0));
    EXPECT_EQ(posed[1]->coordinateFrame().translation, Vector3(2, 10, 0));

    // A pose entry turns its part and, through the chain, the children.
    ArticulatedModel::Pose pose;
    // The entry is keyed by part name and applied inside the arm's own frame. The arm stays at (1,
    // 0, 0), while the quarter turn about z maps the hand's (1, 0, 0) offset to (0, 1, 0), giving
    // (1, 1, 0).
    pose.cframe.set("arm", CoordinateFrame(Matrix3::fromAxisAngle(Vector3::unitZ(), float(pi() / 2)),
                                           Vector3::zero()));
    // pose appends to the array, so it is cleared between calls.
    posed.clear();
    m->pose(posed, CoordinateFrame(), pose);
    expectNear(posed[0]->coordinateFrame().translation, Vector3(1, 0, 0));
    expectNear(posed[1]->coordinateFrame().translation, Vector3(1, 1, 0));

    // No model name.
    m->name = "";
    posed.clear();
    m->pose(posed);
    // With an empty model name the posed name still keeps the ": " separator.
    EXPECT_EQ(posed[0]->name(), ": arm");
}

TEST(ArticulatedModelPose, MismatchedParentIsAnAssertionAndStillPosed) {
    modeltest::AssertionRecorder asserts;
    ArticulatedModelRef m = treeModel();
    // The hand now names the root as parent while it is still listed under the arm.
    m->partArray[2].parent = 0;
    Array<PosedModelRef> posed;
    m->pose(posed);
    // Posing goes on after the assertion and still yields both posed models.
    EXPECT_EQ(posed.size(), 2);
    ASSERT_EQ(asserts.failures.size(), 1u);
    EXPECT_EQ(asserts.failures[0].message, "Parent and child pointers do not match.");
    EXPECT_EQ(asserts.failures[0].expression, "model->partArray[p].parent == partIndex");
}

TEST(ArticulatedModelPose, PosedModelAnswersFromItsList) {
    ArticulatedModelRef m = treeModel();
    // Only the arm gains texture coordinates, and updateAll runs again so they reach the derived
    // data.
    m->partArray[1].texCoordArray.append(Vector2(0, 0), Vector2(1, 0), Vector2(0, 1));
    m->updateAll();
    Array<PosedModelRef> posed;
    m->pose(posed, CoordinateFrame(Vector3(0, 0, 5)));
    const PosedModelRef& arm = posed[0];
    EXPECT_FALSE(arm->hasTransparency());
    EXPECT_TRUE(arm->hasTexCoords());
    EXPECT_FALSE(posed[1]->hasTexCoords());
    EXPECT_EQ(arm->texCoords().size(), 3);
    EXPECT_EQ(arm->triangleIndices().size(), 3);
    EXPECT_EQ(arm->objectSpaceGeometry().vertexArray.size(), 3);
    // The arm triangle's box centre is (0.5, 0.5, 0). The arm frame adds (1, 0, 0) and the pose
    // adds (0, 0, 5), giving (1.5, 0.5, 5).
    expectNear(arm->worldSpaceBoundingSphere().center, Vector3(1.5f, 0.5f, 5));
    expectNear(arm->worldSpaceBoundingBox().center(), Vector3(1.5f, 0.5f, 5));

    // Base operations over the model's own answers.
    Array<Vector3> normals;
    arm->getWorldSpaceFaceNormals(normals);
    ASSERT_EQ(normals.size(), 1);
    expectNear(normals[0], Vector3(0, 0, 1));
    MeshAlg::Geometry world;
    arm->getWorldSpaceGeometry(world);
    expectNear(world.vertexArray[0], Vector3(1, 0, 5));

    // The material is changed after posing, and the posed model reports the new transparency. It
    // therefore reads the list's material at call time.
    m->partArray[1].triListArray[0].material.transmit = Color3(0.5f, 0.5f, 0.5f);
    EXPECT_TRUE(arm->hasTransparency());

    modeltest::AssertionRecorder asserts;
    // Each of these seven queries returns empty and records one assertion.
    EXPECT_EQ(arm->faces().size(), 0);
    EXPECT_EQ(arm->edges().size(), 0);
    EXPECT_EQ(arm->vertices().size(), 0);
    EXPECT_EQ(arm->weldedFaces().size(), 0);
    EXPECT_EQ(arm->weldedEdges().size(), 0);
    EXPECT_EQ(arm->objectSpaceFaceNormals().size(), 0);
    EXPECT_EQ(arm->numBoundaryEdges(), 0);
    EXPECT_EQ(asserts.failures.size(), 7u);
    // weldedVertices and numWeldedBoundaryEdges return empty without recording anything, so the
    // count stays 7.
    EXPECT_EQ(arm->weldedVertices().size(), 0);
    EXPECT_EQ(arm->numWeldedBoundaryEdges(), 0);
    EXPECT_EQ(asserts.failures.size(), 7u);
}

TEST(ArticulatedModelPose, PosedModelsKeepTheirModelAlive) {
    Array<PosedModelRef> posed;
    {
        ArticulatedModelRef m = treeModel();
        m->pose(posed);
    }
    // The model reference has gone out of scope, but the posed models keep the model and its lists
    // alive.
    EXPECT_EQ(posed[1]->name(), "Tree: hand");
    EXPECT_EQ(posed[1]->triangleIndices().size(), 3);
}

TEST(PosedModelSort, OpaqueFrontToBackTransparentBackToFront) {
    ArticulatedModelRef m = ArticulatedModel::createEmpty();
    // Five single-triangle parts at depths along -z (the look vector).
    const float depth[] = {3, 1, 2, 1, 5};
    const bool transparent[] = {false, false, true, false, true};
    // Part i sits at z = -depth[i]. Parts 0, 1 and 3 are opaque; parts 2 and 4 transmit light.
    for (int i = 0; i < 5; ++i) {
        ArticulatedModel::Part& p = m->partArray.next();
        p.name = std::to_string(i);
        p.cframe = CoordinateFrame(Vector3(0, 0, -depth[i]));
        p.geometry.vertexArray.append(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));
        ArticulatedModel::Part::TriList& l = p.triListArray.next();
        l.indexArray.append(0, 1, 2);
        if (transparent[i]) l.material.transmit = Color3(0.5f, 0.5f, 0.5f);
        l.computeBounds(p);
    }
    m->name = "m";
    Array<PosedModelRef> posed, opaque, see;
    m->pose(posed);
    PosedModel::sort(posed, Vector3(0, 0, -1), opaque, see);
    ASSERT_EQ(opaque.size(), 3);
    ASSERT_EQ(see.size(), 2);
    // Parts 1 and 3 tie at depth 1 and keep their order.
    EXPECT_EQ(opaque[0]->name(), "m: 1");
    EXPECT_EQ(opaque[1]->name(), "m: 3");
    // Opaque depths 1, 1, 3 give the order 1, 3, 0.
    EXPECT_EQ(opaque[2]->name(), "m: 0");
    EXPECT_EQ(see[0]->name(), "m: 4");
    // Transparent depths 5 and 2 are sorted farthest first, giving 4 then 2.
    EXPECT_EQ(see[1]->name(), "m: 2");
}

TEST(GraphicsData, PosesTheModelAtPartFrameTimesOffset) {
    ArticulatedModelRef m = treeModel();
    vosk::GraphicsData g(m);
    EXPECT_EQ(g.type, vosk::GraphicsData::ARTICULATED_MODEL);
    // A new GraphicsData starts with an identity offset.
    EXPECT_EQ(g.offset, CoordinateFrame());
    g.offset = CoordinateFrame(Vector3(0, 0.5f, 0));
    Array<PosedModelRef> posed;
    // The arm's world x is 1 from the argument plus 1 from the model. The offset adds y 0.5,
    // giving (2, 0.5, 0).
    g.pose(posed, CoordinateFrame(Vector3(1, 0, 0)));
    ASSERT_EQ(posed.size(), 2);
    // The arm sits at (1, 0, 0) in the model.
    expectNear(posed[0]->coordinateFrame().translation, Vector3(2, 0.5f, 0));
    // Following the part.
    g.pose(posed, CoordinateFrame(Vector3(3, 0, 0)));
    // pose appends, so the second call adds two more entries. The first new entry is the arm at 3
    // + 1 = 4.
    ASSERT_EQ(posed.size(), 4);
    expectNear(posed[2]->coordinateFrame().translation, Vector3(4, 0.5f, 0));
}

TEST(GraphicsData, OtherKindsReportUnsupportedModelType) {
    modeltest::AssertionRecorder asserts;
    // The MD2 form is built from null references, yet it still holds one texture slot in
    // md2Materials[0].
    vosk::GraphicsData md2{MD2ModelRef(), TextureRef(), MD2ModelRef(), TextureRef()};
    EXPECT_EQ(md2.type, vosk::GraphicsData::MD2_MODEL);
    EXPECT_EQ(md2.md2Materials[0].texture.size(), 1);
    Array<PosedModelRef> posed;
    md2.pose(posed, CoordinateFrame());
    vosk::GraphicsData odd(treeModel());
    odd.type = 7;
    // The MD2 form and the type value 7 each record "Unsupported model type" and append nothing.
    odd.pose(posed, CoordinateFrame());
    EXPECT_EQ(posed.size(), 0);
    ASSERT_EQ(asserts.failures.size(), 2u);
    EXPECT_EQ(asserts.failures[0].message, "Unsupported model type");
    EXPECT_EQ(asserts.failures[1].message, "Unsupported model type");
}

TEST(GraphicsData, MapModelAppendsItsOnePosedModel) {
    modeltest::AssertionRecorder asserts;  // the level file is missing on purpose
    const vosk::Q3MapModelRef map = vosk::Q3MapModel::create(harness::makeScratchFolder("models_test") + "/", "none.bsp");
    vosk::GraphicsData g(map);
    EXPECT_EQ(g.type, vosk::GraphicsData::Q3MAP_MODEL);
    Array<PosedModelRef> posed;
    // Two poses with different frames.
    g.pose(posed, CoordinateFrame(Vector3(5, 0, 0)));
    g.pose(posed, CoordinateFrame());
    ASSERT_EQ(posed.size(), 2);
    // Both entries are the same posed model object, whatever frame is passed.
    EXPECT_EQ(posed[0], posed[1]);
    EXPECT_EQ(posed[0]->name(), "Q3 BSP Map");
}
