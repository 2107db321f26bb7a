// A Quake 3 BSP file (version 46, "IBSP") held as its lumps, and its
// serialisation. Everything here is in the file's own frame: z up, file units
// (1 file unit = 0.03 world units in the game).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace levelgen {

// Lump numbers of a version-46 file.
enum Lump {
    LUMP_ENTITIES = 0,
    LUMP_TEXTURES,
    LUMP_PLANES,
    LUMP_NODES,
    LUMP_LEAVES,
    LUMP_LEAF_FACES,
    LUMP_LEAF_BRUSHES,
    LUMP_MODELS,
    LUMP_BRUSHES,
    LUMP_BRUSH_SIDES,
    LUMP_VERTICES,
    LUMP_MESH_VERTICES,
    LUMP_EFFECTS,
    LUMP_FACES,
    LUMP_LIGHT_MAPS,
    LUMP_LIGHT_GRID,
    LUMP_VISIBILITY,
    LUMP_COUNT
};

// Byte offset of lump i's directory entry (int32 offset, int32 length).
inline int lumpDirectoryOffset(int lump) { return 8 + 8 * lump; }

// Contents bit of solid brushes (the loader treats 0x2010003 as solid).
const int32_t CONTENTS_SOLID = 1;

const int LIGHT_MAP_SIZE = 128;
const int LIGHT_MAP_BYTES = LIGHT_MAP_SIZE * LIGHT_MAP_SIZE * 3;

#pragma pack(push, 1)
struct FileVertex {
    float position[3];
    float texCoord[2];
    float lightmapCoord[2];
    float normal[3];
    uint8_t color[4];
};
struct FileFace {
    int32_t texture;
    int32_t effect;
    int32_t type;  // 1 polygon, 2 patch, 3 mesh, 4 billboard
    int32_t firstVertex;
    int32_t numVertices;
    int32_t firstMeshVertex;
    int32_t numMeshVertices;
    int32_t lightmap;  // negative: none
    int32_t lightmapStart[2];
    int32_t lightmapSize[2];
    float lightmapOrigin[3];
    float lightmapVectors[2][3];
    float normal[3];
    int32_t patchSize[2];
};
struct FileTexture {
    char name[64];
    int32_t flags;
    int32_t contents;
};
struct FilePlane {
    float normal[3];
    float distance;
};
struct FileNode {
    int32_t plane;
    int32_t children[2];  // front, back; negative c is leaf -(c + 1)
    int32_t mins[3];
    int32_t maxs[3];
};
struct FileLeaf {
    int32_t cluster;
    int32_t area;
    int32_t mins[3];
    int32_t maxs[3];
    int32_t firstLeafFace;
    int32_t numLeafFaces;
    int32_t firstLeafBrush;
    int32_t numLeafBrushes;
};
struct FileModel {
    float mins[3];
    float maxs[3];
    int32_t firstFace;
    int32_t numFaces;
    int32_t firstBrush;
    int32_t numBrushes;
};
struct FileBrush {
    int32_t firstSide;
    int32_t numSides;
    int32_t texture;
};
struct FileBrushSide {
    int32_t plane;
    int32_t texture;
};
#pragma pack(pop)

static_assert(sizeof(FileVertex) == 44, "vertex record");
static_assert(sizeof(FileFace) == 104, "face record");
static_assert(sizeof(FileTexture) == 72, "texture record");
static_assert(sizeof(FileNode) == 36, "node record");
static_assert(sizeof(FileLeaf) == 48, "leaf record");
static_assert(sizeof(FileModel) == 40, "model record");

struct BspFile {
    std::string entities;  // written with a terminating zero byte
    std::vector<FileTexture> textures;
    std::vector<FilePlane> planes;
    std::vector<FileNode> nodes;
    std::vector<FileLeaf> leaves;
    std::vector<int32_t> leafFaces;
    std::vector<int32_t> leafBrushes;
    std::vector<FileModel> models;
    std::vector<FileBrush> brushes;
    std::vector<FileBrushSide> brushSides;
    std::vector<FileVertex> vertices;
    std::vector<int32_t> meshVertices;
    std::vector<FileFace> faces;
    std::vector<uint8_t> lightMaps;  // LIGHT_MAP_BYTES per light map
    std::vector<uint8_t> lightGrid;  // 8 bytes per cell
    // Visibility: written only when visRows is not empty.
    int32_t visClusters = 0;
    int32_t visBytesPerRow = 0;
    std::vector<uint8_t> visRows;

    // The whole file: header, lump directory, then the lumps in lump order,
    // each starting on a 4-byte boundary.
    std::vector<uint8_t> serialize() const;
};

// Sets a texture record's name (truncated to 63 characters, zero-padded).
void setTextureName(FileTexture& texture, const std::string& name);

}  // namespace levelgen
