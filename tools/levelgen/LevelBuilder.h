// Builds a version-46 level from a compact description in the game's own
// frame (y up, world units): convex solids made of planes (boxes, ramps,
// stairs), textures by name, entity blocks. The builder cuts each solid's
// faces, bakes light maps (an ambient term plus a sun whose shadows the
// level's own solids cast), splits space into a small node/leaf tree and
// writes the entity text in the form the game's parser reads.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "BspFile.h"

namespace levelgen {

// World units per file unit; a file position (x, y, z) is the world
// position (x, z, -y) * WORLD_PER_FILE_UNIT.
const double WORLD_PER_FILE_UNIT = 0.03;

struct Vec3 {
    double x = 0, y = 0, z = 0;
    Vec3() = default;
    Vec3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
    double dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3 cross(const Vec3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    double length() const;
    Vec3 direction() const;
};

// One bounding plane of a solid: points p with normal . p == distance lie on
// it; the normal points out of the solid.
struct SolidPlane {
    Vec3 normal;
    double distance = 0;
};

struct Solid {
    std::vector<SolidPlane> planes;
    int texture = 0;
    // Faces get a light map (and so collide in the game) unless false.
    bool lightMapped = true;
    // 0: the world; k > 0: brush model k (its faces are not in any leaf).
    int model = 0;
};

struct LevelTextureInfo {
    std::string name;  // as stored in the file, without an ending
    int32_t contents = CONTENTS_SOLID;
    double worldUnitsPerRepeat = 2.0;
};

// One entity block: "key" "value" lines in order.
typedef std::vector<std::pair<std::string, std::string>> EntityBlock;

struct LevelDescription {
    std::vector<LevelTextureInfo> textures;
    std::vector<Solid> solids;
    std::vector<EntityBlock> entities;
    // Direction towards the sun (any length), sun and ambient light-map bytes
    // before the game's brightening (68 is about neutral: a sunlit floor
    // comes out near 68, a shadowed one near 36).
    Vec3 sunDirection{0.45, 0.8, 0.3};
    Vec3 sunLight{41, 40, 37};
    Vec3 ambientLight{35, 36, 38};
    // World units per light-map texel (grown for faces that would not fit).
    double luxelSize = 0.5;
    // Leaves of the tree: 2^treeDepth boxes from alternate x and z splits.
    int treeDepth = 4;
    // When true, a visibility table in which every cluster sees every other
    // one is written; otherwise the lump stays empty.
    bool writeVisibility = false;

    // Adds a box solid from corner lo to corner hi; returns its index.
    int addBox(const Vec3& lo, const Vec3& hi, int texture);
    // Adds a wedge standing on the plane y = baseY over x in [x0, x1], z in
    // [z0, z1], rising from baseY at x0 to baseY + height at x1 (a negative
    // run, x1 < x0, rises towards -x).
    int addRampX(double x0, double x1, double z0, double z1, double baseY, double height, int texture);
    // Adds count steps along +x starting at x0, each depth deep and
    // stepHeight higher than the last, the top slab reaching x1.
    void addStairsX(double x0, double x1, double z0, double z1, int count, double depth, double stepHeight,
                    int texture);
};

// The whole level as a file. Throws std::runtime_error on a description it
// cannot build (no solids, a solid without faces).
BspFile buildLevel(const LevelDescription& description);

// The entity text of the blocks: "{", one "\"key\" \"value\"" line per pair,
// "}", each followed by "\n".
std::string entityText(const std::vector<EntityBlock>& blocks);

}  // namespace levelgen
