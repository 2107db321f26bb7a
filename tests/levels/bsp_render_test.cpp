// The level renderer under Xvfb: pixels read back from the generated levels.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "G3D/CoordinateFrame.h"
#include "G3D/GCamera.h"
#include "G3D/TextureFormat.h"
#include "gltest.h"
#include "G3D/GLight.h"
#include "G3D/Lighting.h"
#include "harness/resident_memory.h"
#include "harness/worst_level.h"
#include "Levels.h"
#include "levelfixtures.h"
#include "vosk/q3map.h"
#include "vosk/world.h"

using namespace levelstest;
using BSPMAP::Map;
using G3D::Color3;
using G3D::Color4;
using G3D::Vector3;

namespace {

const Color3 SKY(0.25f, 0.45f, 0.85f);

G3D::GCamera cameraAt(const Vector3& eye, const Vector3& target) {
    G3D::GCamera camera;
    camera.setCoordinateFrame(G3D::CoordinateFrame(eye));
    camera.lookAt(target);
    return camera;
}

G3D::TextureRef solidTexture(const Color4& c, int size = 4) {
    std::vector<G3D::uint8> texels(static_cast<size_t>(size) * size * 4);
    for (int i = 0; i < size * size; ++i) {
        texels[4 * i] = static_cast<G3D::uint8>(c.r * 255);
        texels[4 * i + 1] = static_cast<G3D::uint8>(c.g * 255);
        texels[4 * i + 2] = static_cast<G3D::uint8>(c.b * 255);
        texels[4 * i + 3] = static_cast<G3D::uint8>(c.a * 255);
    }
    return G3D::Texture::fromMemory("test", texels.data(), G3D::TextureFormat::RGBA8, size, size,
                                    G3D::TextureFormat::RGBA8, G3D::Texture::TILE, G3D::Texture::NO_INTERPOLATION,
                                    G3D::Texture::DIM_2D);
}

}  // namespace

class LevelRendering : public gltest::GLTest {
protected:
    // With VELMARIN_SAVE_SHOTS set to a folder, keeps a picture of the view.
    void saveShot(const std::string& name) {
        if (const char* folder = std::getenv("VELMARIN_SAVE_SHOTS")) {
            gltest::screenshot(rd()).save(std::string(folder) + "/" + name + ".png");
        }
    }
    void draw(Map& map, const G3D::GCamera& camera) {
        rd()->setColorClearValue(Color4(SKY, 1));
        rd()->clear();
        rd()->setProjectionAndCameraMatrix(camera);
        while (glGetError() != GL_NO_ERROR) {
        }
        map.render(rd(), camera);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
};

TEST_F(LevelRendering, SoccerFieldFromTheRaceStartShowsLitFloorUnderSky) {
    Map map;
    ASSERT_TRUE(map.load("test_maps/", "soccer.bsp"));
    const G3D::GCamera camera = cameraAt(Vector3(-12, 2, 0), Vector3(5, 0.5f, 0));
    draw(map, camera);

    saveShot("soccer_race_start");

    const Color4 floor = rd()->readPixel(128, 240);
    // Grass texture (brightened) times the doubled light map: clearly green.
    EXPECT_GT(floor.g, 0.45f) << gltest::describe(floor);
    EXPECT_GT(floor.g, 1.5f * floor.r) << gltest::describe(floor);
    EXPECT_GT(floor.g, 1.5f * floor.b) << gltest::describe(floor);
    EXPECT_TRUE(gltest::pixelNear(rd(), 128, 4, SKY)) << "no face above the walls";
    EXPECT_TRUE(gltest::pixelNear(rd(), 4, 4, SKY));

    // The light map multiplies the floor: a black light map makes it black.
    const std::vector<G3D::uint8> black(BSPMAP::LIGHTMAP_BYTES, 0);
    for (int i = 0; i < map.lightmaps.size(); ++i) {
        map.lightmaps[i] = G3D::Texture::fromMemory("black", black.data(), G3D::TextureFormat::RGB8, 128, 128,
                                                    G3D::TextureFormat::RGB8, G3D::Texture::CLAMP,
                                                    G3D::Texture::NO_INTERPOLATION, G3D::Texture::DIM_2D);
    }
    draw(map, camera);
    EXPECT_TRUE(gltest::pixelNear(rd(), 128, 240, Color3(0, 0, 0), 0.02f));
    EXPECT_TRUE(gltest::pixelNear(rd(), 128, 4, SKY));
}

TEST_F(LevelRendering, RenderingLeavesTheGLStateAsItWas) {
    Map map;
    ASSERT_TRUE(map.load("test_maps/", "soccer.bsp"));
    draw(map, cameraAt(Vector3(-12, 2, 0), Vector3(5, 0.5f, 0)));
    GLint value = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE0);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE0);
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_BACK);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glActiveTexture(GL_TEXTURE1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
    EXPECT_EQ(value, GL_MODULATE);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(rd()->stateStackDepth(), 0);
}

TEST_F(LevelRendering, FacesBehindTheCameraAreCulledAndEachFaceDrawnOnce) {
    Map map;
    ASSERT_TRUE(map.load("test_maps/", "soccer.bsp"));
    draw(map, cameraAt(Vector3(-12, 2, 0), Vector3(5, 0.5f, 0)));
    const int ahead = countBits(map.drawnFaces);
    EXPECT_GT(ahead, 0);
    EXPECT_LT(ahead, map.faceArray.size()) << "the leaves behind the camera are culled";

    // The wall at x = -30 is behind; the one at x = 30 ahead.
    auto faceOfWall = [&](float x) {
        for (int f = 0; f < map.faceArray.size(); ++f) {
            const BSPMAP::Mesh* mesh = static_cast<const BSPMAP::Mesh*>(map.faceArray[f]);
            bool all = mesh->numVertices > 0;
            for (int v = 0; v < mesh->numVertices; ++v) {
                all = all && std::fabs(map.vertices[mesh->firstVertex + v].position.x - x) < 1e-3f;
            }
            if (all) return f;
        }
        return -1;
    };
    ASSERT_GE(faceOfWall(30), 0);
    ASSERT_GE(faceOfWall(-30), 0);
    EXPECT_TRUE(map.drawnFaces.test(faceOfWall(30)));
    EXPECT_FALSE(map.drawnFaces.test(faceOfWall(-30)));

    // Looking straight down from high above: every leaf is in view, and the
    // floor (listed by all of them) is drawn once.
    draw(map, cameraAt(Vector3(0, 120, 0.01f), Vector3(0, 0, 0)));
    EXPECT_EQ(countBits(map.drawnFaces), map.faceArray.size());
}

TEST_F(LevelRendering, LightMappedFacesWithoutTheirTextureDrawOnWhite) {
    Map map;
    // The small level's textures do not exist under "nowhere/".
    const std::vector<uint8_t> bytes = levelgen::buildLevel(smallLevel()).serialize();
    ASSERT_TRUE(map.loadFromMemory(bytes.data(), bytes.size(), "nowhere/", "small"));
    ASSERT_TRUE(map.textures[0].isNull());
    // Whatever unit 0 held before must not tint the level.
    const G3D::TextureRef red = solidTexture(Color4(1, 0, 0, 1));
    rd()->setTexture(0, red);
    draw(map, cameraAt(Vector3(0, 6, 5), Vector3(0, 0, 0)));
    rd()->setTexture(0, nullptr);
    // The floor around the box: the light map alone, grey.
    const Color4 c = rd()->readPixel(128, 250);
    EXPECT_NEAR(c.r, c.g, 0.06f) << gltest::describe(c);
    EXPECT_NEAR(c.b, c.g, 0.08f) << gltest::describe(c);
    EXPECT_GT(c.g, 0.5f) << gltest::describe(c);
}

TEST_F(LevelRendering, FacesWithoutLightMapUseTheDefaultOneFromTheFirstFaceOn) {
    levelgen::BspFile file = levelgen::buildLevel(smallLevel());
    for (auto& face : file.faces) face.lightmap = -1;
    const std::vector<uint8_t> bytes = file.serialize();
    Map map;
    ASSERT_TRUE(map.loadFromMemory(bytes.data(), bytes.size(), "nowhere/", "small"));
    map.textures[0] = solidTexture(Color4(0, 0.5f, 0, 1));
    map.textures[1] = solidTexture(Color4(0, 0.5f, 0, 1));
    // A texture left on unit 1 by earlier drawing must not stand in for the
    // light map.
    const G3D::TextureRef black = solidTexture(Color4(0, 0, 0, 1));
    rd()->setTexture(1, black);
    draw(map, cameraAt(Vector3(0, 6, 5), Vector3(0, 0, 0)));
    rd()->setTexture(1, nullptr);
    // The default light map (128 grey, doubled) leaves the texture as it is.
    EXPECT_TRUE(gltest::pixelNear(rd(), 128, 250, Color3(0, 0.5f, 0), 0.03f));
}

TEST_F(LevelRendering, TranslucentTexturesAreAlphaTestedInTheSecondPass) {
    Map map;
    const std::vector<uint8_t> bytes = levelgen::buildLevel(smallLevel()).serialize();
    ASSERT_TRUE(map.loadFromMemory(bytes.data(), bytes.size(), "nowhere/", "small"));
    // The floor opaque green, the box almost fully transparent blue.
    map.textures[0] = solidTexture(Color4(0, 0.5f, 0, 1));
    map.textures[1] = solidTexture(Color4(0, 0, 0.5f, 0.1f));
    const G3D::GCamera camera = cameraAt(Vector3(0, 6, 5), Vector3(0, 0, 0));
    draw(map, camera);
    // The middle of the view is the top of the box. Cut by the alpha test, it
    // lets the floor face below it show.
    const Color4 middle = rd()->readPixel(128, 128);
    EXPECT_LT(middle.b, 0.2f) << "the blue box is cut away: " << gltest::describe(middle);

    map.textures[1] = solidTexture(Color4(0, 0, 0.5f, 1.0f));
    draw(map, camera);
    const Color4 opaqueBox = rd()->readPixel(128, 128);
    EXPECT_GT(opaqueBox.b, 0.4f) << gltest::describe(opaqueBox);
}

TEST_F(LevelRendering, MapEntityDrawsThroughItsPosedModelWithTheWorldCamera) {
    vosk::World::destroyInstance();
    {
        const vosk::EntityRef ref = vosk::Q3Map::create("Map", "test_maps/", "soccer.bsp");
        const vosk::Q3Map* level = dynamic_cast<const vosk::Q3Map*>(ref.pointer());
        ASSERT_NE(level, nullptr);
        G3D::Array<G3D::PosedModelRef> posed;
        level->mapModel()->pose(posed, G3D::CoordinateFrame());
        ASSERT_EQ(posed.size(), 1);

        G3D::GCamera camera = cameraAt(Vector3(-12, 2, 0), Vector3(5, 0.5f, 0));
        rd()->setColorClearValue(Color4(SKY, 1));
        rd()->clear();
        rd()->setProjectionAndCameraMatrix(camera);
        // Without a World camera there is nothing to draw for.
        vosk::World::instance()->gcamera = nullptr;
        posed[0]->renderNonShadowed(rd(), G3D::LightingRef());
        EXPECT_TRUE(gltest::pixelNear(rd(), 128, 240, SKY));

        vosk::World::instance()->gcamera = &camera;
        posed[0]->renderNonShadowed(rd(), G3D::LightingRef());
        const Color4 floor = rd()->readPixel(128, 240);
        EXPECT_GT(floor.g, 1.5f * floor.r) << gltest::describe(floor);
        // The level takes no added light passes.
        rd()->clear();
        posed[0]->renderShadowedLightPass(rd(), G3D::GLight());
        EXPECT_TRUE(gltest::pixelNear(rd(), 128, 240, SKY));
        vosk::World::instance()->gcamera = nullptr;
    }
    vosk::World::destroyInstance();
}

TEST_F(LevelRendering, RampsAndStairsLevelDrawsFromItsStart) {
    Map map;
    ASSERT_TRUE(map.load("test_maps/", "ramps_and_stairs.bsp"));
    EXPECT_LT((map.startPosition - Vector3(0, 0.99f, 0)).length(), 1e-4f);
    draw(map, cameraAt(map.startPosition + Vector3(6, 5, 6), Vector3(-16, 0, -4)));
    saveShot("ramps_and_stairs");
    // Ground below the horizon, sky above it.
    const Color4 ground = rd()->readPixel(128, 250);
    EXPECT_FALSE(gltest::colorsNear(ground, Color4(SKY, 1), 0.05f)) << gltest::describe(ground);
    EXPECT_TRUE(gltest::pixelNear(rd(), 128, 2, SKY));
}

TEST_F(LevelRendering, OpaqueFacesComeNearestFirstAndTranslucentOnesInFileOrder) {
    // Pillars along x: opaque ones at the ends, translucent ones between.
    using levelgen::Vec3;
    levelgen::LevelDescription d;
    d.textures = {{"textures/floor", levelgen::CONTENTS_SOLID, 1.0},
                  {"textures/opaque", levelgen::CONTENTS_SOLID, 1.0},
                  {"textures/glass", levelgen::CONTENTS_SOLID, 1.0}};
    d.addBox(Vec3(-8, -1, -2), Vec3(8, 0, 2), 0);
    const float pillarX[] = {-6, -2, 2, 6};
    const int pillarTexture[] = {1, 2, 2, 1};
    for (int i = 0; i < 4; ++i) {
        d.addBox(Vec3(pillarX[i] - 0.5, 0, -0.5), Vec3(pillarX[i] + 0.5, 2, 0.5), pillarTexture[i]);
    }
    d.treeDepth = 4;
    d.entities = {{{"classname", "worldspawn"}}};
    const std::vector<uint8_t> bytes = levelgen::buildLevel(d).serialize();
    Map map;
    ASSERT_TRUE(map.loadFromMemory(bytes.data(), bytes.size(), "nowhere/", "pillars"));
    // A format without alpha makes a texture opaque.
    const G3D::uint8 red[3] = {128, 0, 0};
    map.textures[1] = G3D::Texture::fromMemory("opaque", red, G3D::TextureFormat::RGB8, 1, 1,
                                               G3D::TextureFormat::RGB8, G3D::Texture::TILE,
                                               G3D::Texture::NO_INTERPOLATION, G3D::Texture::DIM_2D);
    map.textures[2] = solidTexture(Color4(0, 0, 0.5f, 0.5f));

    // The pillar a face belongs to (by the mean x of its corners), or -1.
    auto pillarOf = [&](const BSPMAP::FaceSet* set) {
        const BSPMAP::Mesh* mesh = static_cast<const BSPMAP::Mesh*>(set);
        if (mesh->numVertices == 0 || set->textureID == 0) return -1;
        float x = 0;
        for (int v = 0; v < mesh->numVertices; ++v) x += map.vertices[mesh->firstVertex + v].position.x;
        x /= mesh->numVertices;
        for (int i = 0; i < 4; ++i) {
            if (std::fabs(x - pillarX[i]) <= 0.5f) return i;
        }
        return -1;
    };
    // Pillars in the order their first opaque face is drawn.
    auto opaqueOrder = [&] {
        std::vector<int> order;
        for (int i = 0; i < map.opaqueFaces.size(); ++i) {
            const int p = pillarOf(map.opaqueFaces[i]);
            if (p >= 0 && std::find(order.begin(), order.end(), p) == order.end()) order.push_back(p);
        }
        return order;
    };
    draw(map, cameraAt(Vector3(-12, 1, 0.3f), Vector3(0, 1, 0)));
    EXPECT_EQ(std::vector<int>({0, 3}), opaqueOrder()) << "seen from -x";
    const G3D::Array<BSPMAP::FaceSet*> translucentFromLeft = map.translucentFaces;
    EXPECT_GT(translucentFromLeft.size(), 0);

    draw(map, cameraAt(Vector3(12, 1, 0.3f), Vector3(0, 1, 0)));
    EXPECT_EQ(std::vector<int>({3, 0}), opaqueOrder()) << "seen from +x";
    EXPECT_TRUE(translucentFromLeft == map.translucentFaces) << "the translucent faces keep one order";
}

TEST_F(LevelRendering, BrushModelFacesAreGatheredEveryFrameAndUndrawableFacesNever) {
    levelgen::LevelDescription d = smallLevel();
    const int door = d.addBox(levelgen::Vec3(2, 0, 2), levelgen::Vec3(3, 2, 3.5), 1);
    d.solids[door].model = 1;
    levelgen::BspFile file = levelgen::buildLevel(d);
    const int lastWorldFace = file.models[1].firstFace - 1;
    // The last world face has neither a light map nor (below) a texture.
    file.faces[lastWorldFace].lightmap = -1;
    const std::vector<uint8_t> bytes = file.serialize();
    Map map;
    ASSERT_TRUE(map.loadFromMemory(bytes.data(), bytes.size(), "nowhere/", "small"));
    ASSERT_TRUE(map.textures[file.faces[lastWorldFace].texture].isNull());

    auto gathered = [&map](int f) {
        return map.opaqueFaces.contains(map.faceArray[f]) || map.translucentFaces.contains(map.faceArray[f]);
    };
    // Looking up into the sky: no leaf box is in view.
    draw(map, cameraAt(Vector3(0, 50, 0), Vector3(0, 100, 0.01f)));
    EXPECT_EQ(countBits(map.drawnFaces), 0);
    for (int f = 0; f < map.faceArray.size(); ++f) {
        const bool modelFace = f >= file.models[1].firstFace;
        EXPECT_EQ(gathered(f), modelFace) << "face " << f;
    }

    // Looking at everything: every face but the undrawable one is gathered.
    draw(map, cameraAt(Vector3(0, 30, 0.01f), Vector3(0, 0, 0)));
    for (int f = 0; f < map.faceArray.size(); ++f) {
        EXPECT_EQ(gathered(f), f != lastWorldFace) << "face " << f;
    }
}

TEST_F(LevelRendering, BrushModelsCoveringTheSameFacesDrawEachFaceOnceAsAModelFace) {
    // 1,000 brush models over every face of the game's level (25 faces).
    const std::string bytes = harness::soccerLevelWithOverlappingBrushModels(207728 + 1000 * 40);
    Map map;
    ASSERT_TRUE(map.loadFromMemory(reinterpret_cast<const G3D::uint8*>(bytes.data()), bytes.size(), "test_maps/",
                                   "models"));
    ASSERT_EQ(map.models.size(), 1000);
    // Looking at the whole field: each face is gathered from its leaf and
    // once more as a model face, not once for every model.
    draw(map, cameraAt(Vector3(0, 30, 0.01f), Vector3(0, 0, 0)));
    EXPECT_EQ(map.opaqueFaces.size() + map.translucentFaces.size(),
              countBits(map.drawnFaces) + map.faceArray.size());
}

TEST_F(LevelRendering, ATextureFileNamedByManyRecordsIsLoadedOnce) {
    // The game's level with 2,000 more records naming its field texture, and
    // two naming the same file spelt otherwise.
    levelgen::BspFile file = levelgen::buildLevel(levelgen::soccerLevel());
    const levelgen::FileTexture field = file.textures[levelgen::TEX_FIELD];
    file.textures.insert(file.textures.end(), 2000, field);
    for (const char* spelling : {"textures/./field", "textures//field"}) {
        file.textures.push_back(field);
        levelgen::setTextureName(file.textures.back(), spelling);
    }
    const std::vector<uint8_t> bytes = file.serialize();
    LogCapture log;
    Map map;
    // Each load took about 0.7 MB (1.4 GB in all).
    const long long grown = harness::peakResidentGrowthWhile([&] { ASSERT_TRUE(loadBytes(map, bytes, "test_maps/")); });
    EXPECT_LT(grown, 32LL << 20);
    EXPECT_EQ(log.text(), "");
    ASSERT_EQ(map.textures.size(), 4 + 2002);
    ASSERT_TRUE(map.textures[levelgen::TEX_FIELD].notNull());
    for (int i = 4; i < map.textures.size(); ++i) {
        ASSERT_EQ(map.textures[i].pointer(), map.textures[levelgen::TEX_FIELD].pointer()) << "record " << i;
    }
    for (int i = 1; i < 4; ++i) EXPECT_NE(map.textures[i].pointer(), map.textures[levelgen::TEX_FIELD].pointer());
}
