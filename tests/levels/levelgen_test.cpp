// The level generator: baked light with shadows, deterministic output, and
// the rules the game relies on (checked through the loader).
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "Levels.h"
#include "levelfixtures.h"

using namespace levelstest;
using BSPMAP::Map;
using G3D::Vector3;

namespace {

// The light-map byte (before brightening, red channel) at world point p of
// the upward floor face at y = 0, found through the face's vertex
// coordinates (the light-map coordinates are affine in x and z there).
int floorLight(const levelgen::BspFile& file, float x, float z) {
    for (const levelgen::FileFace& f : file.faces) {
        if (f.numVertices != 4 || f.normal[2] < 0.99f) continue;
        const levelgen::FileVertex* v = &file.vertices[f.firstVertex];
        if (std::fabs(v[0].position[2]) > 1e-3f) continue;
        // World x = file x * 0.03, world z = -file y * 0.03.
        float x0 = 1e9f, x1 = -1e9f, z0 = 1e9f, z1 = -1e9f, u0 = 0, u1 = 0, t0 = 0, t1 = 0;
        for (int i = 0; i < 4; ++i) {
            const float wx = v[i].position[0] * 0.03f, wz = -v[i].position[1] * 0.03f;
            if (wx < x0) x0 = wx, u0 = v[i].lightmapCoord[0];
            if (wx > x1) x1 = wx, u1 = v[i].lightmapCoord[0];
            if (wz < z0) z0 = wz, t0 = v[i].lightmapCoord[1];
            if (wz > z1) z1 = wz, t1 = v[i].lightmapCoord[1];
        }
        if (x < x0 || x > x1 || z < z0 || z > z1) continue;
        const float u = u0 + (u1 - u0) * (x - x0) / (x1 - x0);
        const float t = t0 + (t1 - t0) * (z - z0) / (z1 - z0);
        const int tx = static_cast<int>(u * 128), ty = static_cast<int>(t * 128);
        return file.lightMaps[static_cast<size_t>(f.lightmap) * levelgen::LIGHT_MAP_BYTES + (ty * 128 + tx) * 3];
    }
    return -1;
}

}  // namespace

TEST(LevelGenerator, FloorIsSunlitWithShadowsBehindTheWalls) {
    const levelgen::BspFile file = levelgen::buildLevel(levelgen::soccerLevel());
    const int open = floorLight(file, 0, 0);
    const int shadow = floorLight(file, 29.6f, 0);  // the sun stands towards +x, the wall at x = 30 shades
    const int lit = floorLight(file, -29.6f, 0);
    EXPECT_NEAR(open, 68, 4) << "about neutral after the game's brightening";
    EXPECT_NEAR(lit, open, 3);
    EXPECT_LT(shadow, open - 20);
}

TEST(LevelGenerator, OutputIsDeterministicAndFollowsTheGameRules) {
    for (const levelgen::LevelDescription& d : {levelgen::soccerLevel(), levelgen::rampsAndStairsLevel()}) {
        const levelgen::BspFile file = levelgen::buildLevel(d);
        EXPECT_EQ(file.serialize(), levelgen::buildLevel(d).serialize());
        EXPECT_TRUE(file.visRows.empty());
        for (const levelgen::FileLeaf& l : file.leaves) EXPECT_GE(l.cluster, 0);
        for (const levelgen::FileFace& f : file.faces) {
            EXPECT_GE(f.lightmap, 0);
            EXPECT_EQ(f.numMeshVertices % 3, 0);
        }
        EXPECT_EQ(file.models.size(), 1u) << "faces are listed by leaves only";
        // Every face is listed by some leaf.
        std::vector<bool> listed(file.faces.size(), false);
        for (int32_t f : file.leafFaces) listed[static_cast<size_t>(f)] = true;
        for (size_t f = 0; f < listed.size(); ++f) EXPECT_TRUE(listed[f]) << f;
    }
}

TEST(LevelGenerator, RefusesDescriptionsItCannotBuild) {
    levelgen::LevelDescription empty;
    EXPECT_THROW(levelgen::buildLevel(empty), std::runtime_error);
    levelgen::LevelDescription badTexture = smallLevel();
    badTexture.solids[0].texture = 9;
    EXPECT_THROW(levelgen::buildLevel(badTexture), std::runtime_error);
}
