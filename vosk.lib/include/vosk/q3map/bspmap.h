// A Quake 3 BSP level in memory (BSPMAP::Map): the loader (bspmapload.cpp),
// the renderer (bspmaprender.cpp), the triangle export (bspmap.cpp) and the
// collision trace (bspmaptrace.cpp).
//
// Every position is in the game's frame: a file position (x, y, z) becomes
// (x, z, -y) * 0.03, a file direction (x, y, z) becomes (x, z, -y).
//
// The loader trusts nothing in the file: every lump, record count, index and
// range is checked before it is used, and a file that fails a check makes
// load() return false with one log line naming the file and the fault. The
// renderer, export and trace therefore never see an index outside its array.
// Node children must come after their parent and each node has one parent,
// so every walk down the tree ends.
//
// Version-30 files (no magic) are read with the version-46 record layouts as
// far as that is consistent: leaves are 44-byte records (their visibility
// offsets at bytes 4..7), list no faces (the file has no leaf-face lump) and
// the renderer draws every face of such a map; there are no mesh vertices,
// brushes or brush models, so a face that needs mesh vertices is refused.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "G3D/Array.h"
#include "G3D/Box.h"
#include "G3D/ReferenceCount.h"
// The map holds its textures by value.
#include "G3D/Texture.h"
#include "G3D/Vector2.h"
#include "G3D/Vector3.h"
#include "G3D/platform.h"

namespace G3D {
class GCamera;
class RenderDevice;
}  // namespace G3D

namespace BSPMAP {

using G3D::Array;
using G3D::TextureRef;
using G3D::Vector2;
using G3D::Vector3;

class Map;

// File units to world units.
const float MAP_SCALE = 0.03f;
// Tessellation level of Bezier patches.
const int PATCH_TESSELLATION = 5;
// Texel size of one light map record.
const int LIGHTMAP_SIZE = 128;
const int LIGHTMAP_BYTES = LIGHTMAP_SIZE * LIGHTMAP_SIZE * 3;

// The kinds of face, numbered as a face record's type field numbers them.
enum FaceType { FACE_POLYGON = 1, FACE_PATCH = 2, FACE_MESH = 3, FACE_BILLBOARD = 4 };

// One vertex, laid out exactly as the file's 44-byte record (the renderer
// draws straight from an array of these).
struct Vertex {
    Vector3 position;       // world units
    Vector2 textureCoord;   // base texture, in texture repeats
    Vector2 lightmapCoord;  // 0..1 within the face's light map
    Vector3 normal;         // unit, world frame
    G3D::uint8 color[4];    // RGBA, read but not used
};

struct Plane {
    Vector3 normal;
    float distance;  // world units; points p with normal . p == distance
};

struct Node {
    int plane;
    // A child >= 0 is a node index; a negative child c is the leaf -(c + 1).
    int front;
    int back;
};

struct Leaf {
    int cluster;  // negative: outside every cluster (never drawn)
    int area;
    G3D::Box box;
    int firstLeafFace;
    int numLeafFaces;
    int firstLeafBrush;
    int numLeafBrushes;
};

struct Brush {
    int firstBrushSide;
    int numBrushSides;
    int textureID;
};

struct BrushSide {
    int plane;
    int textureID;
};

// A brush model: bounds (world units, min <= max per axis) and its ranges.
struct Model {
    Vector3 min;
    Vector3 max;
    int firstFace;
    int numFaces;
    int firstBrush;
    int numBrushes;
};

// A fixed-size set of bits (one per face or per texture).
class BitSet {
public:
    BitSet() {}
    // Makes room for count bits, all cleared.
    void resize(int count);
    // Sets bit i; 0 <= i < the size given to resize (debug assertions).
    void set(int i);
    // Tests bit i; the same bounds as set.
    bool test(int i) const;
    // Clears every bit.
    void clear();

    // Number of 32-bit words.
    int size = 0;
    std::vector<G3D::uint32> bits;
};

// One block of the entity text.
class MapEntity {
public:
    // (inf, inf, inf) when the block has no "origin".
    Vector3 origin;
    // The class name, a blank and the block's index ("worldspawn 0").
    std::string name;
    int spawnflags = 0;
    std::string targetname;
    std::string target;
    // N - 1 for "*N"; -1 when there is no "model".
    int model = -1;
    // Every other line of the block, each followed by "\n".
    std::string otherText;

    MapEntity();
};

// Cluster visibility: bit c of row r (byte r * bytesPerCluster + c / 8, bit
// c % 8 from the least significant) says whether cluster r sees cluster c.
struct VisData {
    int clustersCount = 0;
    int bytesPerCluster = 0;
    // Empty: every cluster sees every cluster.
    std::vector<G3D::uint8> bitsets;
};

// A drawable face of the level. Owned by the map.
class FaceSet {
public:
    // Index into the map's textures (the base texture).
    int textureID = 0;
    // Index into the map's light maps; negative for none.
    int lightmapID = -1;
    // Distance along the look vector of a reference point (not used to sort).
    float sortKey = 0;

    virtual ~FaceSet() {}
    // Draws the face with the texture state the map's renderer has set up.
    virtual void render(Map* map) = 0;
    virtual bool isMesh() const = 0;
    // A FaceType: FACE_PATCH, FACE_MESH (for polygon and mesh faces alike)
    // or FACE_BILLBOARD.
    virtual int type() const = 0;
    virtual void updateSortKey(Map* map, const Vector3& lookVector, const Vector3& cameraPosition) = 0;
};

// One 3 x 3 piece of a Bezier patch, tessellated into triangle strips.
class Bezier {
public:
    int level = 0;
    // (level + 1)^2 vertices, row-major.
    Array<Vertex> vertices;
    // level strips of 2 * (level + 1) indices each.
    Array<int> indices;
    Array<int> trianglesPerRow;
    // Offset into indices of each strip's first index. Offsets, not
    // pointers, so that a copied piece still refers to its own indices.
    Array<int> rowIndexes;
    // Control point of row l, column c at 3 * l + c.
    Vertex controls[9];

    // Builds vertices, indices, trianglesPerRow and rowIndexes for level L.
    void tessellate(int L);
};

class Patch : public FaceSet {
public:
    Array<Bezier> bezier;

    void render(Map* map) override;
    bool isMesh() const override { return false; }
    int type() const override { return FACE_PATCH; }
    void updateSortKey(Map* map, const Vector3& lookVector, const Vector3& cameraPosition) override;
};

// A polygon or triangle-mesh face: mesh-vertex indices relative to firstVertex.
class Mesh : public FaceSet {
public:
    int firstVertex = 0;
    int numVertices = 0;
    int firstMeshVertex = 0;
    int numMeshVertices = 0;

    void render(Map* map) override;
    bool isMesh() const override { return true; }
    int type() const override { return FACE_MESH; }
    void updateSortKey(Map* map, const Vector3& lookVector, const Vector3& cameraPosition) override;
};

class Billboard : public FaceSet {
public:
    void render(Map*) override {}
    bool isMesh() const override { return false; }
    int type() const override { return FACE_BILLBOARD; }
    void updateSortKey(Map*, const Vector3&, const Vector3&) override {}
};

// The result of sweeping a box through the level.
struct TraceResult {
    // 0..1: how far along the sweep the box got (1: nothing hit).
    float fraction = 1;
    Vector3 start;
    // After the trace: the position reached.
    Vector3 end;
    // Half size of the box (non-negative).
    Vector3 extents;
    // Normal of the plane hit; zero when nothing was hit.
    Vector3 normal;
    // True when the sweep starts and ends inside one solid brush.
    bool startSolid = false;
};

class Map {
public:
    // An empty map with its default light map.
    Map();
    // Deletes the face sets and everything the map holds.
    ~Map();
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    // Reads directory + "maps/" + fileName; textures are looked up under
    // directory. Returns false, writing nothing to the log, when the file is
    // missing (it does not exist) or its version does not match its magic
    // ("IBSP" and 46, or no magic and 30); returns false with one log line
    // when the file cannot be reached or read (the line is the refusal,
    // fileRefusalText: "Permission denied: \"<path>\"", ...) or is
    // malformed. A level texture that cannot be loaded is one warning
    // (GApp::reportWarning) naming its file, and the textures that one place
    // above them keeps out of reach (a folder that may not be searched, a
    // file where a folder should be: see G3D::lookUpStop) share one naming
    // that place; one that does not exist is a log line.
    // Call once per map.
    bool load(const std::string& directory, const std::string& fileName);

    // The same from bytes in memory (the caller keeps ownership); sourceName
    // names the data in log lines.
    bool loadFromMemory(const G3D::uint8* data, size_t size, const std::string& directory,
                        const std::string& sourceName);

    // Why the last load returned false, naming the file ("" after a load
    // that succeeded).
    const std::string& loadError() const { return m_loadError; }

    // When false, load() makes no texture objects (base textures stay empty,
    // light maps are kept only as bytes): parsing without drawing.
    bool makeTextures = true;

    // Draws the map for camera with raw OpenGL, in world coordinates with the
    // matrices the device holds; the camera gives the leaf, cluster and
    // frustum. Needs a current GL context.
    void render(G3D::RenderDevice* renderDevice, const G3D::GCamera& camera);

    // Index of the leaf holding position (world units); -1 for a map
    // without leaves.
    int findLeaf(const Vector3& position) const;

    // Whether cluster from sees cluster to. True without visibility rows or
    // when from is outside every cluster; false when to is outside them.
    bool isClusterVisible(int from, int to) const;

    // Exports every light-mapped face as triangles wound counter-clockwise
    // seen from the front (the reverse of the file). Positions, normals and
    // both coordinate arrays get one entry per map vertex, then the
    // tessellated patch vertices; each triangle adds 3 indices, one texture
    // index and one light-map index. Triangles without a plane (collinear or
    // repeated corners, non-finite coordinates) are left out: they draw
    // nothing and make the physics engine's contacts NaN. textureCoordIndices
    // is left untouched.
    void getTriangles(Array<Vector3>& positions, Array<Vector3>& normals, Array<int>& indices,
                      Array<Vector2>& textureCoords, Array<int>& textureIndices,
                      Array<Vector2>& lightmapCoords, Array<int>& lightmapIndices,
                      Array<int>& textureCoordIndices, Array<TextureRef>& outTextures,
                      Array<TextureRef>& outLightmaps) const;

    // Sweeps a box with half size extents from start to end (world units)
    // against the solid brushes.
    TraceResult trace(const Vector3& start, const Vector3& end, const Vector3& extents) const;

    // Slides the box by velocity (world units per call) when it is not zero.
    void move(Vector3& position, Vector3& velocity, const Vector3& extents) const;
    void slideMove(Vector3& position, Vector3& velocity, const Vector3& extents) const;
    // Slides along the planes hit, clipping the velocity against them.
    void slideMoveClip(Vector3& position, Vector3& velocity, const Vector3& extents) const;
    // Like slideMoveClip, stepping up onto ledges of at most 0.66.
    void stepSlideMove(Vector3& position, Vector3& velocity, const Vector3& extents) const;
    // out = velocity without its part along normal (times overbounce);
    // components below 0.1 in magnitude become 0.
    void clipVelocity(const Vector3& velocity, const Vector3& normal, Vector3& out, float overbounce) const;

    // Disables OpenGL lights 1 to 7 and resets light 0 to a point light.
    void resetLights() const;

    // The file's version: 46, 30, or 0 before a successful load.
    int version() const { return m_version; }

    // The level, read-only outside the loader.
    Array<Vertex> vertices;
    Array<int> meshVertices;
    Array<Node> nodes;
    Array<Leaf> leaves;
    Array<Plane> planes;
    Array<Brush> brushes;
    Array<BrushSide> brushSides;
    Array<int> leafFaces;
    Array<int> leafBrushes;
    Model staticModel;
    // Brush models 1 and up.
    Array<Model> models;
    // The faces of the brush models, each once (models may cover the same
    // faces), in model order: drawn every frame besides the visible leaves'.
    Array<int> brushModelFaces;
    Vector3 lightGridSize;
    int lightGridCellCount = 0;
    std::vector<G3D::uint8> lightGridCells;
    VisData visData;
    // One entry per face record; null for face types other than 1 to 4.
    Array<FaceSet*> faceArray;
    // One per texture record; null when the file is missing or failed.
    Array<TextureRef> textures;
    BitSet solidTextures;
    Array<TextureRef> lightmaps;
    // The brightened light-map texels, LIGHTMAP_BYTES per light map.
    std::vector<G3D::uint8> lightmapData;
    BitSet drawnFaces;
    // Scratch of gather(): leaves in drawing order, the tree walk's stack,
    // the leaves it reached.
    std::vector<int> visibleLeaves;
    std::vector<int> nodeStack;
    BitSet reachedLeaves;
    // Stays empty (faces without a base texture keep unit 0 as it was,
    // except that a light-mapped one is drawn on white, see whiteTexture).
    TextureRef defaultTexture;
    // 1 x 1 texel (128, 128, 128).
    TextureRef defaultLightmap;
    // 1 x 1 white, bound on unit 0 for light-mapped faces without a base
    // texture (made with the first render).
    TextureRef whiteTexture;
    // The face sets the last render() gathered, in drawing order: opaque
    // ones, then translucent ones (kept between frames to reuse their room).
    // Choice: opaque faces come nearest leaf first, so that the depth test
    // turns away most hidden pixels before they are textured; translucent
    // faces keep the leaves' file order, which their blending depends on.
    Array<FaceSet*> opaqueFaces;
    Array<FaceSet*> translucentFaces;
    Array<MapEntity> entityArray;
    // The last info_player_deathmatch origin; (0, 0, 0) without one.
    Vector3 startPosition;

private:
    friend class MapLoader;
    void clearAll();
    // Fills opaqueFaces and translucentFaces for camera.
    void gather(G3D::RenderDevice* renderDevice, const G3D::GCamera& camera);
    // Fills visibleLeaves with the leaves the camera can see, nearest first:
    // the tree walked with the eye's side of every plane first (leaves the
    // tree does not reach follow in file order).
    void gatherVisibleLeaves(const Vector3& eye, int cameraCluster, const Array<G3D::Plane>& clip);
    // Gathers the not yet drawn faces of the leaf whose translucency is
    // translucent.
    void gatherLeafFaces(int leaf, bool translucent);
    bool isTranslucent(const FaceSet& set) const;
    void addToGather(int faceIndex);
    void renderFaceArray(const Array<FaceSet*>& faces);
    void checkNode(TraceResult& result, int node, float startFraction, float endFraction, const Vector3& p1,
                   const Vector3& p2) const;
    void checkLeaf(TraceResult& result, int leaf) const;
    void checkBrush(TraceResult& result, const Brush& brush) const;

    int m_version = 0;
    std::string m_loadError;
};

}  // namespace BSPMAP
