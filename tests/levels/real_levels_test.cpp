// Real version-46 levels (Debian's openarena-081-maps, unpacked into the
// build tree by CMake): each loads, exports its triangles and draws from its
// start position without a GL error; visibility and the frustum cut the
// faces drawn. Skipped when the package is not installed.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "G3D/CoordinateFrame.h"
#include "G3D/GCamera.h"
#include "G3D/Matrix3.h"
#include "G3D/g3dmath.h"
#include "gltest.h"
#include "levelfixtures.h"
#include "openarena.h"

using BSPMAP::Map;
using G3D::Vector3;

namespace {

std::string levelFolder() { return levelstest::openArenaFolder(); }
std::vector<std::string> realLevels() { return levelstest::openArenaLevels(); }

G3D::GCamera startCamera(const Map& map, float yawDegrees) {
    G3D::GCamera camera;
    const G3D::Matrix3 yaw = G3D::Matrix3::fromAxisAngle(Vector3::unitY(), float(G3D::toRadians(yawDegrees)));
    camera.setCoordinateFrame(G3D::CoordinateFrame(yaw, map.startPosition + Vector3(0, 1.2f, 0)));
    return camera;
}

}  // namespace

class RealLevels : public gltest::GLTest {};

TEST_F(RealLevels, EveryLevelLoadsExportsAndDraws) {
    const std::vector<std::string> names = realLevels();
    if (names.empty()) GTEST_SKIP() << "openarena-081-maps is not installed";
    levelstest::LogCapture log;  // missing textures are logged, not fatal
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Map map;
        levelstest::AssertionRecorder asserts;
        ASSERT_TRUE(map.load(levelFolder(), name)) << log.text();
        // One level has a flat brush model, which the loader reports.
        for (const auto& a : asserts.failures) {
            EXPECT_TRUE(std::string(a.expression) == "curr.max.y > curr.min.y" ||
                        std::string(a.expression) == "curr.max.z > curr.min.z")
                << a.expression;
        }
        EXPECT_EQ(map.version(), 46);
        EXPECT_GT(map.leaves.size(), 0);

        G3D::Array<Vector3> positions, normals;
        G3D::Array<int> indices, textureIndices, lightmapIndices, texCoordIndices;
        G3D::Array<G3D::Vector2> textureCoords, lightmapCoords;
        G3D::Array<G3D::TextureRef> textures, lightmaps;
        map.getTriangles(positions, normals, indices, textureCoords, textureIndices, lightmapCoords, lightmapIndices,
                         texCoordIndices, textures, lightmaps);
        // Levels whose light maps live outside the file export no triangles.
        if (map.lightmaps.size() > 0) {
            EXPECT_GT(indices.size(), 0);
        }
        EXPECT_EQ(indices.size(), 3 * lightmapIndices.size());
        const auto bounds = std::minmax_element(indices.begin(), indices.end());
        if (indices.size() > 0) {
            EXPECT_GE(*bounds.first, 0);
            EXPECT_LT(*bounds.second, positions.size());
        }

        rd()->clear();
        const G3D::GCamera camera = startCamera(map, 0);
        rd()->setProjectionAndCameraMatrix(camera);
        while (glGetError() != GL_NO_ERROR) {
        }
        map.render(rd(), camera);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_GT(levelstest::countBits(map.drawnFaces), 0);
        // With VELMARIN_SAVE_SHOTS set to a folder, keeps a picture of the view.
        if (const char* folder = std::getenv("VELMARIN_SAVE_SHOTS")) {
            gltest::screenshot(rd()).save(std::string(folder) + "/" + name + ".png");
        }
    }
}

TEST_F(RealLevels, VisibilityAndFrustumCutTheFacesDrawn) {
    const std::vector<std::string> names = realLevels();
    if (names.empty()) GTEST_SKIP() << "openarena-081-maps is not installed";
    levelstest::LogCapture log;
    int levelsWithVisibility = 0, levelsWherePvsCuts = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Map map;
        levelstest::AssertionRecorder asserts;
        map.makeTextures = false;
        ASSERT_TRUE(map.load(levelFolder(), name));
        if (map.visData.bitsets.empty()) continue;
        ++levelsWithVisibility;
        const G3D::GCamera camera = startCamera(map, 0);
        rd()->setProjectionAndCameraMatrix(camera);

        // Faces the camera's cluster can see, before the frustum.
        const int cameraLeaf = map.findLeaf(camera.getCoordinateFrame().translation);
        ASSERT_GE(cameraLeaf, 0);
        const int cluster = map.leaves[cameraLeaf].cluster;
        std::vector<bool> potentially(map.faceArray.size(), false), inAnyLeaf(map.faceArray.size(), false);
        for (const BSPMAP::Leaf& leaf : map.leaves) {
            for (int k = 0; k < leaf.numLeafFaces; ++k) {
                const int f = map.leafFaces[leaf.firstLeafFace + k];
                if (leaf.cluster >= 0) inAnyLeaf[f] = true;
                if (leaf.cluster >= 0 && map.isClusterVisible(cluster, leaf.cluster)) potentially[f] = true;
            }
        }
        const int visible = static_cast<int>(std::count(potentially.begin(), potentially.end(), true));
        const int all = static_cast<int>(std::count(inAnyLeaf.begin(), inAnyLeaf.end(), true));

        map.render(rd(), camera);
        const int drawn = levelstest::countBits(map.drawnFaces);
        EXPECT_LE(drawn, visible);
        EXPECT_LT(drawn, all) << "visibility and the frustum leave faces out";
        if (visible < all) ++levelsWherePvsCuts;

        // Turning round changes the faces in the frustum.
        map.render(rd(), startCamera(map, 180));
        EXPECT_LE(levelstest::countBits(map.drawnFaces), visible);
    }
    EXPECT_GT(levelsWithVisibility, 0);
    // Open arenas see everything from their start; most levels do not.
    EXPECT_GT(levelsWherePvsCuts, levelsWithVisibility / 2);
}
