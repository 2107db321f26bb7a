/*
 * Describes the two levels: each starts from the same four texture records, indexed by the
 * LevelTexture values, and a walled floor slab, then adds its own solids and entity blocks for
 * buildLevel.
 */
#include "Levels.h"

#include <cmath>

#include "G3D/g3dmath.h"

namespace levelgen {

namespace {

LevelDescription withTextures() {
    LevelDescription d;
    // The last value is world units per texture repeat: grass repeats every 4 units, wood every 1.
    d.textures = {{"textures/field", CONTENTS_SOLID, 4.0},
                  {"textures/wall", CONTENTS_SOLID, 2.0},
                  {"textures/concrete", CONTENTS_SOLID, 2.0},
                  {"textures/wood", CONTENTS_SOLID, 1.0}};
    return d;
}

// Floor slab under y = 0 and a wall of the given height around it.
void addWalledFloor(LevelDescription& d, double halfX, double halfZ, double wallHeight) {
    // Walls are 0.5 thick from y = -1; the x walls run 0.5 past each z end to close the corners,
    // e.g. x 30..30.5, z -24.5..24.5.
    const double t = 0.5;
    d.addBox(Vec3(-halfX, -1, -halfZ), Vec3(halfX, 0, halfZ), TEX_FIELD);
    d.addBox(Vec3(halfX, -1, -halfZ - t), Vec3(halfX + t, wallHeight, halfZ + t), TEX_WALL);
    d.addBox(Vec3(-halfX - t, -1, -halfZ - t), Vec3(-halfX, wallHeight, halfZ + t), TEX_WALL);
    d.addBox(Vec3(-halfX, -1, halfZ), Vec3(halfX, wallHeight, halfZ + t), TEX_WALL);
    d.addBox(Vec3(-halfX, -1, -halfZ - t), Vec3(halfX, wallHeight, -halfZ), TEX_WALL);
}

}  // namespace

LevelDescription soccerLevel() {
    LevelDescription d = withTextures();
    addWalledFloor(d, 30, 24, 1.5);
    // Origins are file units mapped to world (x, z, -y) * 0.03, so -800 0 106 becomes (-24, 3.18,
    // 0).
    d.entities = {
        {{"classname", "worldspawn"}, {"message", "Velmarin soccer field"}},
        {{"classname", "info_player_deathmatch"}, {"origin", "-333 0 33"}, {"angle", "0"}},
        {{"classname", "score__red"}, {"origin", "-800 0 106"}},
        {{"classname", "score__blue"}, {"origin", "800 0 106"}},
    };
    return d;
}

LevelDescription rampsAndStairsLevel() {
    LevelDescription d = withTextures();
    addWalledFloor(d, 30, 30, 2.0);
    const double run = 8;
    const double angles[3] = {10, 20, 30};
    for (int i = 0; i < 3; ++i) {
        const double z0 = -24 + 8 * i, z1 = z0 + 5;
        // Rise over a run of 8: about 1.41, 2.91 and 4.62 on lanes starting at z = -24, -16 and
        // -8.
        const double top = run * std::tan(G3D::toRadians(angles[i]));
        d.addRampX(-25, -25 + run, z0, z1, 0, top, TEX_CONCRETE);
        // A landing at the top and a ramp back down.
        d.addBox(Vec3(-25 + run, 0, z0), Vec3(-25 + run + 3, top, z1), TEX_CONCRETE);
        // A negative run from x = -6 to -14, so the descent peaks at the landing's far edge.
        d.addRampX(-25 + 2 * run + 3, -25 + run + 3, z0, z1, 0, top, TEX_CONCRETE);
    }
    const double steps[3] = {0.2, 0.4, 0.6};
    for (int i = 0; i < 3; ++i) {
        const double z0 = 6 + 7 * i, z1 = z0 + 5;
        d.addStairsX(-20, -8, z0, z1, 6, 1.0, steps[i], TEX_WOOD);
    }
    d.addBox(Vec3(8, 0, -20), Vec3(12, 0.9, -15), TEX_WOOD);
    d.entities = {
        {{"classname", "worldspawn"}, {"message", "Velmarin ramps and stairs"}},
        {{"classname", "info_player_deathmatch"}, {"origin", "0 0 33"}},
    };
    return d;
}

}  // namespace levelgen
