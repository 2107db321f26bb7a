/*
 * Builds level files that load slowly or oddly under the level loader. Most start from a bare
 * version-46 level or the generated soccer level, serialize it once to measure what the base
 * costs, then spend what bytes remain on repeated records that all point at one shared range, and
 * zero-pad the result when it falls short. Some then rewrite a lump's directory entry so that lump
 * covers other bytes: the light maps over the file's start, the vertices over the faces.
 * version30LevelWithZeroLengthRuns writes its version-30 file by hand, lump by lump.
 */
#include "harness/worst_level.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "BspFile.h"
#include "LevelBuilder.h"
#include "Levels.h"

namespace harness {

namespace {

using levelgen::BspFile;

// Patch pieces the loader always allowed a level.
const long long OLD_PIECE_CAP = 1 << 16;
// Rows of one bit per leaf, one row per leaf: the most leaves whose
// version-30 table the loader unpacks (32 MB).
const long long MAX_LEAVES_30 = 16384;

// Little-endian; at + 4 must already lie inside bytes, as nothing is appended.
void putInt(std::string& bytes, size_t at, int32_t value) {
    const uint32_t u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(u >> (8 * i));
}

std::string toString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Zero bytes appended up to bytes (unread: no lump covers them).
std::string padded(std::string file, size_t bytes) {
    // A file already longer than bytes is returned unchanged.
    if (file.size() < bytes) file.resize(bytes, '\0');
    return file;
}

// What is left of bytes once the fixed part is paid for.
size_t beyond(size_t bytes, size_t fixed) { return bytes > fixed ? bytes - fixed : 0; }

// A vertex at height 0 whose texture repeats every 64 units, with a centred light-map coordinate,
// an upward normal and white colour.
levelgen::FileVertex vertexAt(float x, float y) {
    levelgen::FileVertex v{};
    v.position[0] = x;
    v.position[1] = y;
    v.texCoord[0] = x / 64;
    v.texCoord[1] = y / 64;
    v.lightmapCoord[0] = 0.5f;
    v.lightmapCoord[1] = 0.5f;
    v.normal[2] = 1;
    v.color[0] = v.color[1] = v.color[2] = v.color[3] = 255;
    return v;
}

// The least a version-46 level holds: a start, one solid texture, one
// plane splitting two leaves, the world model; no faces or vertices yet.
BspFile bareLevel() {
    BspFile f;
    f.entities = levelgen::entityText(
        {{{"classname", "worldspawn"}}, {{"classname", "info_player_deathmatch"}, {"origin", "32 32 64"}}});
    levelgen::FileTexture texture{};
    levelgen::setTextureName(texture, "textures/field");
    texture.contents = levelgen::CONTENTS_SOLID;
    f.textures.push_back(texture);
    f.planes.push_back(levelgen::FilePlane{{0, 0, 1}, 0});
    // Negative children name leaves, -1 for leaf 0 and -2 for leaf 1; the leaves and the model
    // share the node's bounds.
    f.nodes.push_back(levelgen::FileNode{0, {-1, -2}, {-1024, -1024, -64}, {1024, 1024, 64}});
    for (int i = 0; i < 2; ++i) {
        f.leaves.push_back(levelgen::FileLeaf{i, 0, {-1024, -1024, -64}, {1024, 1024, 64}, 0, 0, 0, 0});
    }
    f.models.push_back(levelgen::FileModel{{-1024, -1024, -64}, {1024, 1024, 64}, 0, 0, 0, 0});
    return f;
}

levelgen::FileFace faceOf(int type, int firstVertex, int numVertices, int lightmap) {
    levelgen::FileFace face{};
    face.type = type;
    face.firstVertex = firstVertex;
    face.numVertices = numVertices;
    face.lightmap = lightmap;
    face.normal[2] = 1;
    return face;
}

BspFile soccerFile() { return levelgen::buildLevel(levelgen::soccerLevel()); }

}  // namespace

// Every face points at the same mesh-vertex range, which repeats the triangle (0, 1, 2), so each
// face stands for all the triangles while the file stores them once. With lightMapOverRecords no
// light map is written and bytes is raised to at least LIGHT_MAP_BYTES, so that a light map read
// from the file's start stays inside it.
std::string levelSharingOneMeshRange(size_t bytes, bool lightMapOverRecords) {
    BspFile f = bareLevel();
    f.vertices = {vertexAt(0, 0), vertexAt(64, 0), vertexAt(0, 64)};
    if (lightMapOverRecords) {
        bytes = std::max<size_t>(bytes, levelgen::LIGHT_MAP_BYTES);
    } else {
        f.lightMaps.assign(levelgen::LIGHT_MAP_BYTES, 0x80);
    }
    // Measured before faces and triangles are added; half of what remains goes to faces and half
    // to indices. With rest 1200, 1200 / 2 / 12 = 50 triangles, or 150 indices.
    const size_t rest = beyond(bytes, f.serialize().size());
    const size_t faces = std::max<size_t>(1, rest / 2 / sizeof(levelgen::FileFace));
    const size_t triangles = std::max<size_t>(1, rest / 2 / (3 * sizeof(int32_t)));
    for (size_t t = 0; t < triangles; ++t) f.meshVertices.insert(f.meshVertices.end(), {0, 1, 2});
    levelgen::FileFace face = faceOf(3, 0, 3, 0);
    face.numMeshVertices = static_cast<int32_t>(f.meshVertices.size());
    f.faces.assign(faces, face);
    f.models[0].numFaces = static_cast<int32_t>(faces);
    std::string file = padded(toString(f.serialize()), bytes);
    if (lightMapOverRecords) {
        // The light-map entry is set to offset 0 and length LIGHT_MAP_BYTES, so the header and the
        // records are read as the light map.
        putInt(file, levelgen::lumpDirectoryOffset(levelgen::LUMP_LIGHT_MAPS), 0);
        putInt(file, levelgen::lumpDirectoryOffset(levelgen::LUMP_LIGHT_MAPS) + 4, levelgen::LIGHT_MAP_BYTES);
    }
    return file;
}

std::string levelSharingOnePatchGrid(size_t bytes, bool facesInsideVertices) {
    BspFile f = bareLevel();
    const size_t rest = beyond(bytes, f.serialize().size());
    const size_t faceBytes = sizeof(levelgen::FileFace), vertexBytes = sizeof(levelgen::FileVertex);
    // The grid of 2n + 1 control points a side (n x n pieces) and the face
    // count that make the most pieces.
    long long bestPieces = 0;
    int bestN = 1;
    size_t bestFaces = 1;
    // For each n, a grid of side 2n + 1 control points holds n × n pieces. The face count is
    // capped so faces × n × n stays within OLD_PIECE_CAP, and the n giving the most pieces wins; n
    // = 1 uses 9 vertices and up to 65,536 faces.
    for (int n = 1;; ++n) {
        const size_t side = 2 * static_cast<size_t>(n) + 1;
        const size_t gridBytes = side * side * vertexBytes;
        // Larger n only needs more vertices, so the first grid that no longer fits ends the
        // search.
        if (gridBytes > rest) break;
        // When the vertices overlay the faces, the faces can use all of rest.
        const size_t room = facesInsideVertices ? rest : rest - gridBytes;
        const size_t faces = std::min<size_t>(room / faceBytes, static_cast<size_t>(OLD_PIECE_CAP / (n * n)));
        if (faces == 0) continue;
        if (static_cast<long long>(faces) * n * n > bestPieces) {
            bestPieces = static_cast<long long>(faces) * n * n;
            bestN = n;
            bestFaces = faces;
        }
    }
    const int side = 2 * bestN + 1;
    // Each face is a patch over vertices 0 to side², with no light map.
    f.faces.assign(bestFaces, faceOf(2, 0, side * side, -1));
    for (levelgen::FileFace& face : f.faces) face.patchSize[0] = face.patchSize[1] = side;
    f.models[0].numFaces = static_cast<int32_t>(bestFaces);
    if (!facesInsideVertices) {
        for (int r = 0; r < side; ++r) {
            for (int c = 0; c < side; ++c) f.vertices.push_back(vertexAt(32.0f * c, 32.0f * r));
        }
        return padded(toString(f.serialize()), bytes);
    }
    // The faces are the last lump written: the vertex lump starts where they
    // do and runs on over the padding to the end of the file.
    std::string file = toString(f.serialize());
    const size_t facesAt = file.size() - bestFaces * faceBytes;
    // The file grows, if needed, until at least one whole grid fits between the faces' start and
    // its end.
    file = padded(file, std::max(bytes, facesAt + static_cast<size_t>(side * side) * vertexBytes));
    // Rounded down to whole vertices; a partial vertex at the end is not counted.
    const size_t vertexCount = (file.size() - facesAt) / vertexBytes;
    // The vertex lump now starts on the face records, so the same bytes are read as faces and as
    // vertices.
    putInt(file, levelgen::lumpDirectoryOffset(levelgen::LUMP_VERTICES), static_cast<int32_t>(facesAt));
    putInt(file, levelgen::lumpDirectoryOffset(levelgen::LUMP_VERTICES) + 4,
           static_cast<int32_t>(vertexCount * vertexBytes));
    return file;
}

std::string levelWithLeavesSharingOneFaceRange(size_t bytes) {
    BspFile f = bareLevel();
    // One light-mapped square face.
    f.vertices = {vertexAt(0, 0), vertexAt(64, 0), vertexAt(64, 64), vertexAt(0, 64)};
    f.meshVertices = {0, 1, 2, 0, 2, 3};
    f.faces.push_back(faceOf(1, 0, 4, 0));
    f.faces[0].numMeshVertices = 6;
    f.models[0].numFaces = 1;
    f.lightMaps.assign(levelgen::LIGHT_MAP_BYTES, 0x80);
    const size_t rest = beyond(bytes, f.serialize().size());
    // Leaves take half of what remains and the shared leaf-face list the other half, at least two
    // leaves and one entry; every entry names face 0.
    const size_t leaves = std::max<size_t>(2, rest / 2 / sizeof(levelgen::FileLeaf));
    const size_t listed = std::max<size_t>(1, rest / 2 / sizeof(int32_t));
    f.leafFaces.assign(listed, 0);
    // New leaves copy leaf 0; all of them list the same full range.
    f.leaves.resize(leaves, f.leaves[0]);
    for (levelgen::FileLeaf& leaf : f.leaves) leaf.numLeafFaces = static_cast<int32_t>(listed);
    return padded(toString(f.serialize()), bytes);
}

std::string soccerLevelWithOverlappingBrushModels(size_t bytes) {
    BspFile f = soccerFile();
    // Copies of the world model that each span every face with no brushes, so all the models claim
    // the same faces.
    levelgen::FileModel model = f.models[0];
    model.firstFace = 0;
    model.numFaces = static_cast<int32_t>(f.faces.size());
    model.numBrushes = 0;
    const size_t count = beyond(bytes, f.serialize().size()) / sizeof(levelgen::FileModel);
    f.models.insert(f.models.end(), count, model);
    return padded(toString(f.serialize()), bytes);
}

std::string soccerLevelWithTextureRecords(size_t bytes, const std::string& textureName) {
    BspFile f = soccerFile();
    levelgen::FileTexture texture{};
    levelgen::setTextureName(texture, textureName);
    texture.contents = levelgen::CONTENTS_SOLID;
    // Identical texture records under textureName, as many as fit whole in what remains.
    const size_t count = beyond(bytes, f.serialize().size()) / sizeof(levelgen::FileTexture);
    f.textures.insert(f.textures.end(), count, texture);
    return padded(toString(f.serialize()), bytes);
}

std::string soccerLevelWithGoallessScoreRecords(size_t bytes) {
    BspFile f = soccerFile();
    // Records repeated in the entity text, their count set by the record's length.
    const std::string record = levelgen::entityText({{{"classname", "trigger_score"}, {"model", "*99999"}}});
    const size_t count = beyond(bytes, f.serialize().size()) / record.size();
    for (size_t i = 0; i < count; ++i) f.entities += record;
    return padded(toString(f.serialize()), bytes);
}

std::string version30LevelWithZeroLengthRuns(size_t bytes) {
    // Lumps of a version-30 file that the loader reads; the others stay empty.
    enum { ENTITIES = 0, PLANES = 1, TEXTURES = 2, VISIBILITY = 4, NODES = 5, LEAVES = 10, MODELS = 14, COUNT = 15 };
    // Eleven 4-byte ints a leaf, as written below.
    const size_t leafBytes = 44;
    std::vector<std::string> lumps(COUNT);
    auto i32 = [&](int lump, int32_t v) {
        for (int i = 0; i < 4; ++i) lumps[lump].push_back(static_cast<char>(static_cast<uint32_t>(v) >> (8 * i)));
    };
    auto f32 = [&](int lump, float x) {
        int32_t v;
        std::memcpy(&v, &x, 4);
        i32(lump, v);
    };
    lumps[ENTITIES] = levelgen::entityText({{{"classname", "worldspawn"}}});
    f32(PLANES, 0), f32(PLANES, 0), f32(PLANES, 1), f32(PLANES, 0);
    // A 64-byte zero-filled name field, then two ints: flags 0 and solid contents.
    lumps[TEXTURES] = std::string(64, '\0').replace(0, 14, "textures/field");
    i32(TEXTURES, 0), i32(TEXTURES, levelgen::CONTENTS_SOLID);
    // One node over leaves 0 and 1, its 24 bytes of bounds.
    i32(NODES, 0), i32(NODES, -1), i32(NODES, -2);
    for (int k = 0; k < 6; ++k) i32(NODES, 0);
    // Model bounds, then four zero ints.
    for (float corner : {-1024.0f, -1024.0f, -64.0f, 1024.0f, 1024.0f, 64.0f}) f32(MODELS, corner);
    for (int k = 0; k < 4; ++k) i32(MODELS, 0);

    // Four bytes of version, then an offset and a length for each lump.
    size_t fixed = 4 + 8 * COUNT;
    for (const std::string& lump : lumps) fixed += lump.size();
    const size_t rest = beyond(bytes, fixed);
    // Leaves take half of what remains, between 2 and MAX_LEAVES_30; with rest 88,000 that is
    // 1,000 leaves, whose rows are 125 bytes each.
    const long long leaves = std::max(2LL, std::min(MAX_LEAVES_30, static_cast<long long>(rest / (2 * leafBytes))));
    const size_t rowBytes = static_cast<size_t>((leaves + 7) / 8);
    // Leaves: contents, visibility offset 0, corners, no faces, 4 bytes.
    for (long long l = 0; l < leaves; ++l) {
        i32(LEAVES, 0), i32(LEAVES, 0);
        for (int32_t v : {-1024, -1024, -64, 1024, 1024, 64, 0, 0, 0}) i32(LEAVES, v);
    }
    // Zero runs of length 0, two bytes each, then one row of every bit set.
    const size_t runBytes = beyond(beyond(rest, static_cast<size_t>(leaves) * leafBytes), rowBytes) / 2 * 2;
    lumps[VISIBILITY] = std::string(runBytes, '\0') + std::string(rowBytes, '\xFF');

    std::string file(4 + 8 * COUNT, '\0');
    putInt(file, 0, 30);
    // Lumps follow each other in order; each offset is the file's size just before that lump is
    // appended.
    for (int i = 0; i < COUNT; ++i) {
        putInt(file, 4 + 8 * i, static_cast<int32_t>(file.size()));
        putInt(file, 8 + 8 * i, static_cast<int32_t>(lumps[i].size()));
        file += lumps[i];
    }
    return padded(file, bytes);
}

}  // namespace harness
