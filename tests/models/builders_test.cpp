// Model builders: the ground plane's grid, the capped cylinder's table and
// the capsule's outline, plus the sample builders' behaviour when their files
// are missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "G3D/GImage.h"
#include "G3D/IFSModel.h"
#include "G3D/Matrix3.h"
#include "G3D/g3dmath.h"
#include "harness/scratch_folder.h"
#include "model_test_support.h"
#include "vosk/articulatedmodel/modelbuilders.h"

using namespace G3D;

namespace {

using modeltest::expectNear;

// Before each test, saves a blank 4 by 4 texture into the scratch folder for createGroundPlane to
// load.
class GroundPlane : public ::testing::Test {
protected:
    void SetUp() override {
        texture = harness::makeScratchFolder("models_test") + "/grid.png";
        GImage(4, 4, 3).save(texture);
    }
    std::string texture;
};

}  // namespace

TEST_F(GroundPlane, SizeFiftyIsAUnitGridFacingUp) {
    modeltest::LogCapture log;
    // The log line shows progress markers "1,", "2,", "3," before "done".
    const ArticulatedModelRef m = createGroundPlane(texture, 50, 1);
    EXPECT_EQ(log.text(), "Creating plane...1,\n2,\n3,\ndone\n");
    EXPECT_EQ(m->name, "Ground Plane");
    ASSERT_EQ(m->partArray.size(), 1);
    const ArticulatedModel::Part& p = m->partArray[0];
    EXPECT_EQ(p.name, "root");
    const Array<Vector3>& v = p.geometry.vertexArray;
    // Size 50 with scale 1 gives 50 cells a side, so 51 x 51 = 2601 vertices. They are stored row
    // by row: x steps first (v[1]), and z steps every 51 (v[51]).
    ASSERT_EQ(v.size(), 2601);
    EXPECT_EQ(v[0], Vector3(-25, 0, -25));
    EXPECT_EQ(v[1], Vector3(-24, 0, -25));
    EXPECT_EQ(v[51], Vector3(-25, 0, -24));
    EXPECT_EQ(v[2600], Vector3(25, 0, 25));
    // Texture coordinates equal the x and z positions here because the scale is 1.
    EXPECT_EQ(p.texCoordArray[0], Vector2(-25, -25));
    EXPECT_EQ(p.texCoordArray[2600], Vector2(25, 25));
    ASSERT_EQ(p.triListArray.size(), 1);
    const ArticulatedModel::Part::TriList& l = p.triListArray[0];
    // 50 x 50 cells, two triangles each, give 5000 triangles.
    EXPECT_EQ(l.indexArray.size(), 3 * 5000);
    EXPECT_EQ(p.indexArray.size(), 3 * 5000);
    // The first cell's two triangles.
    const int first[] = {0, 51, 52, 52, 1, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(l.indexArray[i], first[i]);
    for (const Vector3& n : p.geometry.normalArray) expectNear(n, Vector3(0, 1, 0));
    EXPECT_TRUE(l.twoSided);
    EXPECT_TRUE(l.material.diffuse.map.notNull());
    EXPECT_EQ(l.material.diffuse.constant, Color3(1, 1, 1));
    EXPECT_TRUE(l.material.specular.isBlack());
    EXPECT_TRUE(l.material.emit.isBlack());
    EXPECT_TRUE(l.material.reflect.isBlack());
    EXPECT_EQ(l.material.specularExponent.constant, Color3(60, 60, 60));
    EXPECT_EQ(l.material.diffuse.map->settings().maxAnisotropy, 8.0f);
    // The grid spans 50 in x and z and is flat in y.
    expectNear(l.box.extent(), Vector3(50, 0, 50));
    EXPECT_TRUE(p.pointVAR.valid());
}

TEST_F(GroundPlane, FractionalSizeRoundsTheCellCountUp) {
    // Size 2.5 rounds up to 3 cells a side, giving 4 x 4 = 16 vertices spaced 2.5 / 3 apart from
    // -1.25.
    const ArticulatedModelRef m = createGroundPlane(texture, 2.5f, 2);
    const ArticulatedModel::Part& p = m->partArray[0];
    ASSERT_EQ(p.geometry.vertexArray.size(), 16);
    expectNear(p.geometry.vertexArray[1], Vector3(-1.25f + 2.5f / 3, 0, -1.25f));
    expectNear(p.geometry.vertexArray[15], Vector3(1.25f, 0, 1.25f));
    // (u - n/2) / k with n/2 = 1.5.
    EXPECT_EQ(p.texCoordArray[0], Vector2(-0.75f, -0.75f));
    // 3 x 3 cells, two triangles each, give 18 triangles.
    EXPECT_EQ(p.triListArray[0].indexArray.size(), 3 * 18);
}

TEST_F(GroundPlane, DegenerateArgumentsDoNotDivideByZero) {
    const ArticulatedModelRef none = createGroundPlane(texture, 0, 1);
    // Size 0 still yields one part with one list, holding no vertices or indices.
    EXPECT_EQ(none->partArray[0].geometry.vertexArray.size(), 0);
    EXPECT_EQ(none->partArray[0].triListArray[0].indexArray.size(), 0);
    EXPECT_EQ(createGroundPlane(texture, -3, 1)->partArray[0].geometry.vertexArray.size(), 0);
    const ArticulatedModelRef unscaled = createGroundPlane(texture, 2, 0);
    for (const Vector2& t : unscaled->partArray[0].texCoordArray) {
        EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y));
    }
    // With size 2 (n = 2, n/2 = 1) the value -1 matches a scale of 1, although 0 was passed.
    EXPECT_EQ(unscaled->partArray[0].texCoordArray[0], Vector2(-1, -1));
}

TEST(Cylinder, TableOfVerticesListsAndIndices) {
    ArticulatedModel::Part part;
    // One existing vertex and texture coordinate, so the cylinder's indices must start at base =
    // 1.
    part.geometry.vertexArray.append(Vector3(9, 9, 9));
    part.texCoordArray.append(Vector2(0, 0));
    SuperShader::Material red;
    red.diffuse = Color3(1, 0, 0);
    // Axis +z: no turn, so the local layout is visible.
    addCylinder(Vector3(0, 0, 2), Vector2(1, 0.5f), Vector3(0, 0, 0), Vector2(0.25f, 0.25f),
                Vector3(0, 0, 1), red, part);
    const int base = 1;
    const Array<Vector3>& v = part.geometry.vertexArray;
    // There are 17 ring positions at 2 ends for the side (34 vertices), then 17 per cap (34 more):
    // 68 in all.
    ASSERT_EQ(v.size(), base + 68);
    ASSERT_EQ(part.texCoordArray.size(), base + 68);
    // Ring point 0 at angle -pi; end 1 then end 2; the ring closes at 16.
    expectNear(v[base + 0], Vector3(-1, 0, 2));
    expectNear(v[base + 1], Vector3(-0.25f, 0, 0));
    expectNear(v[base + 32], v[base + 0]);
    expectNear(v[base + 34], Vector3(-1, 0, 2));
    expectNear(v[base + 51], Vector3(-0.25f, 0, 0));
    // Ring point k lies at angle -pi + k*pi/8. Point 8 is at angle 0 with x radius 1, and point 4
    // is at -pi/2 with y radius 0.5.
    expectNear(v[base + 8 * 2], Vector3(1, 0, 2));
    expectNear(v[base + 4 * 2], Vector3(0, -0.5f, 2));
    EXPECT_EQ(part.texCoordArray[base + 1], Vector2(0, 1));
    EXPECT_EQ(part.texCoordArray[base + 34], Vector2(1, 0.25f));

    ASSERT_EQ(part.triListArray.size(), 3);
    // The side has 16 quads, two triangles each. Each cap is a fan of 17 points, making 15
    // triangles.
    EXPECT_EQ(part.triListArray[0].indexArray.size(), 3 * 32);
    EXPECT_EQ(part.triListArray[1].indexArray.size(), 3 * 15);
    EXPECT_EQ(part.triListArray[2].indexArray.size(), 3 * 15);
    EXPECT_EQ(part.indexArray.size(), 3 * 62);
    const int side[] = {base, base + 1, base + 3, base, base + 3, base + 2};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(part.triListArray[0].indexArray[i], side[i]);
    const int cap1[] = {base + 34, base + 35, base + 36};
    // The second cap's fan is wound in reverse to the first, so the two caps face opposite ways.
    const int cap2[] = {base + 51, base + 53, base + 52};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(part.triListArray[1].indexArray[i], cap1[i]);
        EXPECT_EQ(part.triListArray[2].indexArray[i], cap2[i]);
    }
    for (const ArticulatedModel::Part::TriList& l : part.triListArray) {
        EXPECT_FALSE(l.twoSided);
        EXPECT_EQ(l.material.diffuse.constant, Color3(1, 0, 0));
    }
    // A second cylinder numbers from the count so far.
    addCylinder(Vector3(0, 0, 1), Vector2(1, 1), Vector3(0, 0, 0), Vector2(1, 1), Vector3(0, 0, 1), red, part);
    EXPECT_EQ(part.triListArray.size(), 6);
    // The second cylinder's first index is base + 68, the vertex count before it was added.
    EXPECT_EQ(part.triListArray[3].indexArray[0], base + 68);
}

TEST(Cylinder, TurnsOntoTheNormalisedAxisWithAProperRotation) {
    struct Case {
        Vector3 axis;
        Vector3 expectedX;  // where local x ends up
    } cases[] = {
        {Vector3(1, 0, 0), Vector3(0, -1, 0)},
        {Vector3(-1, 0, 0), Vector3(0, -1, 0)},
        {Vector3(0, 1, 0), Vector3(1, 0, 0)},
        {Vector3(0, -3, 0), Vector3(1, 0, 0)},  // not unit: normalised
    };
    for (const Case& c : cases) {
        ArticulatedModel::Part part;
        // End 1 at local z = 2 with radius 1: vertex 16 (angle 0) is local (1, 0, 2).
        addCylinder(Vector3(0, 0, 2), Vector2(1, 1), Vector3(0, 0, 0), Vector2(1, 1), c.axis,
                    SuperShader::Material(), part);
        const Vector3 Z = c.axis.direction();
        expectNear(part.geometry.vertexArray[16], c.expectedX + Z * 2);
        // A proper rotation keeps lengths and handedness: local y = Z x X.
        expectNear(part.geometry.vertexArray[8], Z.cross(c.expectedX) * -1 + Z * 2);
        // Bounds after the turn: the side list reaches 2 along the axis.
        const Box& box = part.triListArray[0].box;
        // The local side box spans (-1,-1,0) to (1,1,2), centre (0,0,1). After the turn this is Z.
        expectNear(box.center(), Z);
        const Sphere& sphere = part.triListArray[0].sphere;
        expectNear(sphere.center, Z);
        // From the centre (0,0,1), the ring point (1,0,2) is sqrt(1 + 1) away. The sphere
        // therefore comes from the ring, not from the box corners, which would give sqrt(3).
        EXPECT_NEAR(sphere.radius, std::sqrt(2.0f), 1e-5f);
    }
}

TEST(Cylinder, ZeroAxisIsAnAssertionAndAddsNothing) {
    modeltest::AssertionRecorder asserts;
    ArticulatedModel::Part part;
    addCylinder(Vector3(0, 0, 1), Vector2(1, 1), Vector3(0, 0, 0), Vector2(1, 1), Vector3(0, 0, 0),
                SuperShader::Material(), part);
    // The assertion leaves the part untouched: no vertices and no lists.
    EXPECT_EQ(part.geometry.vertexArray.size(), 0);
    EXPECT_EQ(part.triListArray.size(), 0);
    ASSERT_EQ(asserts.failures.size(), 1u);
    EXPECT_EQ(asserts.failures[0].message, "addCylinder needs a non-zero, finite axis.");
}

TEST(Cylinder, NormalsAndTangentsStayFiniteDespiteDegenerateFans) {
    ArticulatedModelRef m = ArticulatedModel::createEmpty();
    addCylinder(Vector3(0, 0, 1), Vector2(0.5f, 0.5f), Vector3(0, 0, 0), Vector2(0.5f, 0.5f),
                Vector3(0, 1, 0), SuperShader::Material(), m->partArray.next());
    m->updateAll();
    const ArticulatedModel::Part& p = m->partArray[0];
    ASSERT_EQ(p.geometry.normalArray.size(), 68);
    ASSERT_EQ(p.tangentArray.size(), 68);
    for (int i = 0; i < 68; ++i) {
        EXPECT_TRUE(p.geometry.normalArray[i].isFinite()) << i;
        EXPECT_TRUE(p.tangentArray[i].isFinite()) << i;
    }
    // Cap 1 sits at the far end (+y) and faces away from the body.
    EXPECT_GT(p.geometry.normalArray[34 + 1].y, 0.99f);
}

TEST(SampleBuilders, MissingFilesAreLoggedAndGiveEmptyModels) {
    modeltest::LogCapture log;
    const std::string folder = harness::makeScratchFolder("models_test") + "/";
    // A missing file gives an empty model and a log line naming the file, without an exception.
    EXPECT_EQ(createSpaceFighter(folder)->partArray.size(), 0);
    EXPECT_EQ(createColoredModel(folder + "none.ifs", Color3(1, 0, 0), CoordinateFrame())->partArray.size(), 0);
    const ArticulatedModelRef figure = createStickFigure(SuperShader::Material());
    EXPECT_EQ(figure->partArray.size(), 0);
    // The stick figure keeps its name even though its first part file, stickfigure/pelvis.ifs, is
    // missing.
    EXPECT_EQ(figure->name, "Stick Figure");
    EXPECT_NE(log.text().find("SpaceFighter01.3ds"), std::string::npos);
    EXPECT_NE(log.text().find("none.ifs"), std::string::npos);
    EXPECT_NE(log.text().find("stickfigure/pelvis.ifs"), std::string::npos);
}

TEST(SampleBuilders, ColouredModelAndSampleMaterial) {
    const std::string file = harness::makeScratchFolder("models_test") + "/tri.ifs";
    Array<Vector3> v;
    v.append(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));
    Array<int> index;
    index.append(0, 1, 2);
    IFSModel::save(file, "tri", index, v, Array<Vector2>());
    const ArticulatedModelRef m = createColoredModel(file, Color3(0, 1, 0), CoordinateFrame(Vector3(0, 0, 3)));
    const SuperShader::Material& mat = m->partArray[0].triListArray[0].material;
    EXPECT_EQ(mat.diffuse.constant, Color3(0, 1, 0));
    EXPECT_EQ(mat.specular.constant, Color3(0.05f, 0.05f, 0.05f));
    EXPECT_EQ(mat.specularExponent.constant, Color3(10, 10, 10));
    // The frame is applied to the vertices themselves: (0, 0, 0) becomes (0, 0, 3).
    EXPECT_EQ(m->partArray[0].geometry.vertexArray[0], Vector3(0, 0, 3));

    const SuperShader::Material s = createSampleMaterial();
    EXPECT_EQ(s.diffuse.constant, Color3(0.5f, 0.25f, 0));
    EXPECT_EQ(s.specular.constant, Color3(1, 1, 1));
    EXPECT_EQ(s.reflect.constant, Color3(0.3f, 0.3f, 0));
    EXPECT_TRUE(s.emit.isBlack());
}

TEST(Capsule, OutlineIsTheCapsuleAndEveryTriangleFacesOutward) {
    const Vector3 axes[] = {Vector3(0, -1, 0), Vector3(1, 0, 0), Vector3(1, 2, -2)};
    for (const Vector3& axis : axes) {
        ArticulatedModelRef m = ArticulatedModel::createEmpty();
        ArticulatedModel::Part& part = m->partArray.next();
        // From local z = 0.25 down to 0 with radius 0.06, turned onto axis.
        addCapsule(Vector3(0, 0, 0.25f), 0.06f, Vector3::zero(), 0.06f, axis, SuperShader::Material(), part);
        m->updateAll();
        const Vector3 end = axis.direction() * 0.25f;
        const Array<Vector3>& v = part.geometry.vertexArray;
        // The side and the flat caps of the cylinder, then two half spheres.
        ASSERT_EQ(part.triListArray.size(), 5);
        // The cylinder's 68 vertices come first, then 85 for each half sphere.
        ASSERT_EQ(v.size(), 68 + 2 * 85);
        float farthest = 0, reach = -1;
        for (int i = 0; i < v.size(); ++i) {
            // Clamps the projection onto the segment from the origin to end to t in [0, 1], so
            // each distance is to the nearest point of the segment.
            const float t = std::max(0.0f, std::min(1.0f, v[i].dot(end) / end.squaredLength()));
            EXPECT_LE((v[i] - end * t).length(), 0.06f + 1e-5f) << i;
            farthest = std::max(farthest, (v[i] - end * t).length());
            reach = std::max(reach, v[i].dot(axis.direction()));
        }
        EXPECT_NEAR(farthest, 0.06f, 1e-5f);
        // The segment's length 0.25 plus the radius 0.06 gives 0.31.
        EXPECT_NEAR(reach, 0.31f, 1e-5f);  // the pole of the far half sphere
        for (int l = 3; l < 5; ++l) {
            const Array<int>& idx = part.triListArray[l].indexArray;
            for (int k = 0; k < idx.size(); k += 3) {
                const Vector3 a = v[idx[k]], b = v[idx[k + 1]], c = v[idx[k + 2]];
                const Vector3 n = (b - a).cross(c - a);
                if (n.length() < 1e-9f) continue;  // the fan at a pole
                const Vector3 centroid = (a + b + c) / 3;
                // List 3 is the half sphere around end and list 4 the one around the origin. Each
                // triangle's normal must point away from its own centre.
                const Vector3 centre = l == 3 ? end : Vector3::zero();
                EXPECT_GT(n.dot(centroid - centre), 0) << "list " << l << " triangle " << k / 3;
            }
        }
        for (int i = 0; i < part.geometry.normalArray.size(); ++i) {
            EXPECT_TRUE(part.geometry.normalArray[i].isFinite()) << i;
        }
    }
}

TEST(Capsule, ZeroAxisIsAnAssertionAndAddsNothing) {
    modeltest::AssertionRecorder asserts;
    ArticulatedModel::Part part;
    addCapsule(Vector3(0, 0, 1), 1, Vector3(0, 0, 0), 1, Vector3(0, 0, 0), SuperShader::Material(), part);
    EXPECT_EQ(part.geometry.vertexArray.size(), 0);
    ASSERT_EQ(asserts.failures.size(), 1u);
    // The capsule checks its axis itself and adds no vertices when the check fails.
    EXPECT_EQ(asserts.failures[0].message, "addCapsule needs a non-zero, finite axis.");
}
