// Reading a Quake 3 BSP file into a BSPMAP::Map, with every offset, count,
// index and range checked before use.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "G3D/BinaryInput.h"
#include "G3D/GApp.h"
#include "G3D/GImage.h"
#include "G3D/Log.h"
#include "G3D/LogTally.h"
#include "G3D/Texture.h"
#include "G3D/TextureFormat.h"
#include "G3D/debugAssert.h"
#include "G3D/fileutils.h"
#include "G3D/stringutils.h"
#include "bspfilerecords.h"
#include "vosk/q3map/bspmap.h"

using namespace G3D;

namespace BSPMAP {

namespace {

// Bits of a texture's contents value that make its brushes solid.
const int32 SOLID_CONTENTS = 0x2010003;
// Bounds on what a file may make the loader allocate.
const long long MAX_PATCH_PIECES = 1 << 16;
// The triangles a level's faces make (each triangle of a polygon or mesh
// face, PATCH_TRIANGLES for each patch piece) may number at most
// LEVEL_TRIANGLE_ALLOWANCE plus one for every LEVEL_BYTES_PER_TRIANGLE bytes
// of its file. Faces may share one range of mesh vertices and patches one
// grid of control points, so without a bound a few bytes could make any
// number (and the map entity's physics mesh takes about 155 bytes for each).
// The 50 levels of openarena-081-maps make at most 53,140 (oa_dm5), and at
// most one for every 24 bytes of their file (oa_ctf2, whose light maps are
// kept outside it): a level may make twelve times as many for its size.
const long long LEVEL_TRIANGLE_ALLOWANCE = 1000;
const long long LEVEL_BYTES_PER_TRIANGLE = 2;
const long long PATCH_TRIANGLES = 2LL * PATCH_TESSELLATION * PATCH_TESSELLATION;
// The faces the leaves' ranges of leaf faces list in all may number at
// most MAX_LEAF_FACE_LISTINGS_PER_ENTRY times the leaf faces there are, plus
// LEAF_FACE_LISTING_ALLOWANCE: every frame walks the ranges of the visible
// leaves, so ranges that overlap would multiply that walk. In the 50 levels
// of openarena-081-maps no two ranges overlap (each leaf face is listed by
// one leaf).
const long long MAX_LEAF_FACE_LISTINGS_PER_ENTRY = 4;
const long long LEAF_FACE_LISTING_ALLOWANCE = 4096;
const int MAX_CLUSTERS_30 = 100000;
// Largest version-30 visibility table (rows of one bit per cluster, one row
// per cluster) a level may unpack to: four times that of the format's largest
// levels (8192 leaves, 8 MB). A few bytes of run-length data can describe any
// table, so the leaf count alone does not bound it.
const long long MAX_VISIBILITY_BYTES_30 = 32LL << 20;
// Offsets and lengths in the file are int32: larger files cannot be valid,
// and are refused from their size, unread.
const int64 MAX_LEVEL_BYTES = MAX_32_BIT_FILE_BYTES;

// Lump numbers.
enum Lump46 {
    L46_ENTITIES, L46_TEXTURES, L46_PLANES, L46_NODES, L46_LEAVES, L46_LEAF_FACES, L46_LEAF_BRUSHES,
    L46_MODELS, L46_BRUSHES, L46_BRUSH_SIDES, L46_VERTICES, L46_MESH_VERTICES, L46_EFFECTS, L46_FACES,
    L46_LIGHTMAPS, L46_LIGHT_GRID, L46_VISIBILITY, L46_COUNT
};
enum Lump30 {
    L30_ENTITIES = 0, L30_PLANES = 1, L30_TEXTURES = 2, L30_VERTICES = 3, L30_VISIBILITY = 4, L30_NODES = 5,
    L30_FACES = 7, L30_LIGHTMAPS = 8, L30_LEAVES = 10, L30_MODELS = 14, L30_COUNT = 15
};

// A fault in the file: the text of its one log line.
struct Malformed {
    std::string what;
};

Malformed malformed(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

Malformed malformed(const char* fmt, ...) {
    char buffer[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof(buffer), fmt, args);
    va_end(args);
    return Malformed{buffer};
}

// File position (x, y, z) to the game frame, scaled.
Vector3 convertPosition(float x, float y, float z) { return Vector3(x, z, -y) * MAP_SCALE; }
Vector3 convertPosition(const float (&p)[3]) { return convertPosition(p[0], p[1], p[2]); }
Vector3 convertPosition(const int32 (&p)[3]) {
    return convertPosition(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
}
Vector3 convertDirection(const float (&d)[3]) { return Vector3(d[0], d[2], -d[1]); }

// The box of two integer corners, in the game frame.
G3D::Box boxOf(const int32 (&mins)[3], const int32 (&maxs)[3]) {
    const Vector3 a = convertPosition(mins);
    const Vector3 b = convertPosition(maxs);
    return G3D::Box(b.min(a), b.max(a));
}

// strtol clamped to int (atoi's overflow is undefined).
int toInt(const char* s) {
    const long v = std::strtol(s, nullptr, 10);
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Splits text at sep: a piece ends before the next separator found at least
// one character after its start; nothing follows a separator that ends the
// text.
std::vector<std::string> splitPieces(const std::string& text, char sep) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < text.size()) {
        const size_t at = text.find(sep, start + 1);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    return pieces;
}

bool rangeInside(long long first, long long count, long long size) {
    return first >= 0 && count >= 0 && first + count <= size;
}

}  // namespace

// Reads one file image; friend of Map so it can fill it.
class MapLoader {
public:
    MapLoader(Map& map, const uint8* data, size_t size, const std::string& directory, const std::string& sourceName)
        : m_map(map), m_data(data), m_size(size), m_directory(directory), m_sourceName(sourceName) {}

    // Returns 0 on success, 1 for a version mismatch (no log line); throws
    // Malformed for a damaged file.
    int run();

private:
    struct LumpRange {
        long long offset = 0;
        long long length = 0;
    };

    int32 int32At(long long at) const {
        uint32 v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | m_data[at + i];
        return static_cast<int32>(v);
    }

    // Reads and checks the lump directory.
    void readDirectory(long long at, int count);
    long long recordCount(int lump, int width) const { return m_lumps[lump].length / width; }
    long long recordAt(int lump, int width, long long i) const { return m_lumps[lump].offset + i * width; }
    template <typename Record>
    long long recordCount(int lump) const {
        return recordCount(lump, Record::BYTES);
    }
    // Record i of the lump, which the caller keeps below recordCount.
    template <typename Record>
    Record record(int lump, long long i) const {
        return file::readRecord<Record>(m_data + recordAt(lump, Record::BYTES, i));
    }

    void readEntities(int lump);
    void parseEntities(const std::string& text);
    void readVertices(int lump);
    void readIntArray(int lump, Array<int>& out);
    void readFaces(int lump);
    void readTextureRecords(int lump);
    void readPlanes(int lump);
    void readNodes(int lump);
    void readLeaves46(int lump);
    void readLeaves30(int lump);
    void readBrushes(int lump);
    void readBrushSides(int lump);
    void readModels(int lump, bool withArray);
    void readLightGrid(int lump);
    void readVisibility46(int lump);
    void readVisibility30(int visLump, int leafLump);
    void readLightmapBytes(int lump);

    void validate() const;
    void buildFaceSets();
    void listBrushModelFaces();
    void loadTextures();
    // A path on the way to a texture (the level's directory, then part of a
    // texture's name) for the log, the part from the level file escaped.
    std::string loggedPath(const std::string& path) const {
        if (path.size() <= m_directory.size()) return path;
        return m_directory + messageText(path.substr(m_directory.size()));
    }
    void makeLightmaps();

    Map& m_map;
    const uint8* m_data;
    size_t m_size;
    std::string m_directory;
    std::string m_sourceName;
    std::vector<LumpRange> m_lumps;
    int m_version = 0;

    // Face records as read, turned into face sets after validation.
    struct FaceRecord {
        int texture, type, firstVertex, numVertices, firstMeshVertex, numMeshVertices, lightmap;
        int patchWidth, patchHeight;
    };
    std::vector<FaceRecord> m_faces;
    std::vector<std::string> m_textureNames;
    std::vector<int32> m_textureContents;
    int m_lightmapCount = 0;
};

int MapLoader::run() {
    if (m_size < 8) throw malformed("the file has %d bytes, too few for a header", static_cast<int>(m_size));
    const bool magic = std::memcmp(m_data, "IBSP", 4) == 0;
    if (magic) {
        if (int32At(4) != 46) return 1;
        m_version = 46;
        readDirectory(8, L46_COUNT);
    } else {
        if (int32At(0) != 30) return 1;
        m_version = 30;
        readDirectory(4, L30_COUNT);
    }

    if (m_version == 46) {
        readEntities(L46_ENTITIES);
        readVertices(L46_VERTICES);
        readIntArray(L46_MESH_VERTICES, m_map.meshVertices);
        readFaces(L46_FACES);
        readTextureRecords(L46_TEXTURES);
        readLightmapBytes(L46_LIGHTMAPS);
        readNodes(L46_NODES);
        readLeaves46(L46_LEAVES);
        readIntArray(L46_LEAF_FACES, m_map.leafFaces);
        readBrushes(L46_BRUSHES);
        readBrushSides(L46_BRUSH_SIDES);
        readIntArray(L46_LEAF_BRUSHES, m_map.leafBrushes);
        readPlanes(L46_PLANES);
        readModels(L46_MODELS, true);
        readLightGrid(L46_LIGHT_GRID);
        readVisibility46(L46_VISIBILITY);
    } else {
        readPlanes(L30_PLANES);
        readLeaves30(L30_LEAVES);
        readVertices(L30_VERTICES);
        readNodes(L30_NODES);
        readFaces(L30_FACES);
        readModels(L30_MODELS, false);
        readEntities(L30_ENTITIES);
        readTextureRecords(L30_TEXTURES);
        readLightmapBytes(L30_LIGHTMAPS);
        readVisibility30(L30_VISIBILITY, L30_LEAVES);
    }

    validate();
    buildFaceSets();
    listBrushModelFaces();
    loadTextures();
    makeLightmaps();
    m_map.drawnFaces.resize(m_map.faceArray.size());
    m_map.m_version = m_version;
    return 0;
}

void MapLoader::readDirectory(long long at, int count) {
    const long long needed = at + static_cast<long long>(file::DirEntry::BYTES) * count;
    if (static_cast<long long>(m_size) < needed) {
        throw malformed("the lump directory needs %lld bytes, the file has %lld", needed,
                        static_cast<long long>(m_size));
    }
    m_lumps.resize(count);
    for (int i = 0; i < count; ++i) {
        LumpRange& r = m_lumps[i];
        const file::DirEntry entry = file::readRecord<file::DirEntry>(m_data + at + file::DirEntry::BYTES * i);
        r.offset = entry.offset;
        r.length = entry.length;
        if (r.offset < 0 || r.length < 0 || r.offset + r.length > static_cast<long long>(m_size)) {
            throw malformed("lump %d (offset %lld, length %lld) lies outside the file of %lld bytes", i, r.offset,
                            r.length, static_cast<long long>(m_size));
        }
    }
}

void MapLoader::readEntities(int lump) {
    const LumpRange& r = m_lumps[lump];
    const char* text = reinterpret_cast<const char*>(m_data + r.offset);
    const size_t n = strnlen(text, static_cast<size_t>(r.length));
    parseEntities(std::string(text, n));
}

void MapLoader::parseEntities(const std::string& text) {
    m_map.entityArray.clear();
    m_map.startPosition = Vector3::zero();
    if (text.empty()) return;

    // A value that does not parse keeps its default; the first one is
    // logged, with how many there were.
    std::string firstOdd;
    int oddCount = 0;
    const std::vector<std::string> blocks = splitPieces(text, '}');
    for (size_t i = 0; i < blocks.size(); ++i) {
        MapEntity entity;
        std::string className;
        const std::vector<std::string> lines = splitPieces(blocks[i], '\n');
        for (size_t li = 0; li < lines.size(); ++li) {
            const std::string& line = lines[li];
            auto odd = [&](const char* why) {
                if (oddCount++ == 0) {
                    firstOdd = format("entity %d, line \"%s\": %s", static_cast<int>(i), messageText(line).c_str(), why);
                }
            };
            // The value of each key starts at a fixed distance from the key;
            // npos when the line ends before it.
            auto valueStart = [&](size_t keyAt, size_t distance) {
                const size_t start = keyAt + distance;
                if (start > line.size()) {
                    odd("the line ends before its value");
                    return std::string::npos;
                }
                return start;
            };
            // A token from start, ending at a quote or tab.
            auto token = [&](size_t start, bool skipLeading) {
                if (skipLeading) {
                    while (start < line.size() && (line[start] == '"' || line[start] == '\t')) ++start;
                }
                size_t end = start;
                while (end < line.size() && line[end] != '"' && line[end] != '\t') ++end;
                return line.substr(start, end - start);
            };
            size_t at, p;
            if ((at = line.find("\"classname\"")) != std::string::npos) {
                if ((p = valueStart(at, 13)) == std::string::npos) continue;
                className = token(p, true);
                char index[24];
                std::snprintf(index, sizeof(index), " %d", static_cast<int>(i));
                entity.name = className + index;
            } else if ((at = line.find("\"origin\"")) != std::string::npos) {
                if ((p = valueStart(at, 10)) == std::string::npos) continue;
                int v[3];
                bool complete = true;
                for (int k = 0; k < 3 && complete; ++k) {
                    if (k > 0) {
                        p = line.find(' ', p);
                        complete = p != std::string::npos;
                        ++p;
                    }
                    if (complete) v[k] = toInt(line.c_str() + p);
                }
                if (!complete) {
                    odd("the origin has fewer than three numbers");
                    continue;
                }
                entity.origin =
                    convertPosition(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
            } else if ((at = line.find("\"spawnflags\"")) != std::string::npos) {
                if ((p = valueStart(at, 13)) == std::string::npos) continue;
                entity.spawnflags = toInt(token(p, true).c_str());
            } else if ((at = line.find("\"targetname\"")) != std::string::npos) {
                if ((p = valueStart(at, 14)) == std::string::npos) continue;
                entity.targetname = token(p, false);
            } else if ((at = line.find("\"model\"")) != std::string::npos) {
                if ((p = valueStart(at, 10)) == std::string::npos) continue;
                const int n = toInt(line.c_str() + p);
                entity.model = n == std::numeric_limits<int>::min() ? n : n - 1;
            } else if ((at = line.find("\"target\"")) != std::string::npos) {
                if ((p = valueStart(at, 10)) == std::string::npos) continue;
                entity.target = token(p, false);
            } else if (line != "{" && line != "\n{" && line != "\n") {
                entity.otherText += line + "\n";
            }
        }
        if (entity.name.empty()) continue;
        if (className.find("info_player_deathmatch") != std::string::npos) {
            m_map.startPosition = entity.origin.isFinite() ? entity.origin : Vector3::zero();
        }
        m_map.entityArray.append(entity);
    }
    if (oddCount > 0) {
        Log::common()->printf("Level \"%s\": %s; %d entity value%s kept %s default\n", m_sourceName.c_str(),
                              firstOdd.c_str(), oddCount, oddCount == 1 ? "" : "s", oddCount == 1 ? "its" : "their");
    }
}

void MapLoader::readVertices(int lump) {
    const long long n = recordCount<file::Vertex>(lump);
    m_map.vertices.resize(static_cast<int>(n));
    for (long long i = 0; i < n; ++i) {
        const file::Vertex r = record<file::Vertex>(lump, i);
        Vertex& v = m_map.vertices[static_cast<int>(i)];
        v.position = convertPosition(r.position);
        v.textureCoord = Vector2(r.texcoord[0][0], r.texcoord[0][1]);
        v.lightmapCoord = Vector2(r.texcoord[1][0], r.texcoord[1][1]);
        v.normal = convertDirection(r.normal);
        std::memcpy(v.color, r.color, 4);
    }
}

void MapLoader::readIntArray(int lump, Array<int>& out) {
    const long long n = recordCount(lump, 4);
    out.resize(static_cast<int>(n));
    for (long long i = 0; i < n; ++i) out[static_cast<int>(i)] = int32At(recordAt(lump, 4, i));
}

void MapLoader::readFaces(int lump) {
    const long long n = recordCount<file::Face>(lump);
    m_faces.resize(static_cast<size_t>(n));
    for (long long i = 0; i < n; ++i) {
        const file::Face r = record<file::Face>(lump, i);
        FaceRecord& f = m_faces[static_cast<size_t>(i)];
        f.texture = r.texture;
        f.type = r.type;
        f.firstVertex = r.vertex;
        f.numVertices = r.n_vertexes;
        f.firstMeshVertex = r.meshvert;
        f.numMeshVertices = r.n_meshverts;
        f.lightmap = r.lm_index;
        f.patchWidth = r.size[0];
        f.patchHeight = r.size[1];
    }
}

void MapLoader::readTextureRecords(int lump) {
    const long long n = recordCount<file::Texture>(lump);
    m_textureNames.resize(static_cast<size_t>(n));
    m_textureContents.resize(static_cast<size_t>(n));
    m_map.solidTextures.resize(static_cast<int>(n));
    for (long long i = 0; i < n; ++i) {
        const file::Texture r = record<file::Texture>(lump, i);
        const size_t len = strnlen(r.name, sizeof(r.name));
        if (len == sizeof(r.name)) throw malformed("texture %lld: its 64-byte name has no terminating zero", i);
        m_textureNames[static_cast<size_t>(i)] = std::string(r.name, len);
        m_textureContents[static_cast<size_t>(i)] = r.contents;
        if (m_textureContents[static_cast<size_t>(i)] & SOLID_CONTENTS) m_map.solidTextures.set(static_cast<int>(i));
    }
}

void MapLoader::readLightmapBytes(int lump) {
    m_lightmapCount = static_cast<int>(recordCount(lump, LIGHTMAP_BYTES));
    // Brightening table: i * 1.5 + 25, truncated and clamped to 0..255.
    uint8 table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8>(std::min(255, static_cast<int>(i * 1.5 + 25)));
    const size_t bytes = static_cast<size_t>(m_lightmapCount) * LIGHTMAP_BYTES;
    m_map.lightmapData.resize(bytes);
    const uint8* src = m_data + m_lumps[lump].offset;
    for (size_t i = 0; i < bytes; ++i) m_map.lightmapData[i] = table[src[i]];
}

void MapLoader::readPlanes(int lump) {
    const long long n = recordCount<file::Plane>(lump);
    m_map.planes.resize(static_cast<int>(n));
    for (long long i = 0; i < n; ++i) {
        const file::Plane r = record<file::Plane>(lump, i);
        Plane& p = m_map.planes[static_cast<int>(i)];
        p.normal = convertDirection(r.normal);
        p.distance = r.dist * MAP_SCALE;
    }
}

void MapLoader::readNodes(int lump) {
    const long long n = recordCount<file::Node>(lump);
    m_map.nodes.resize(static_cast<int>(n));
    for (long long i = 0; i < n; ++i) {
        const file::Node r = record<file::Node>(lump, i);
        Node& node = m_map.nodes[static_cast<int>(i)];
        node.plane = r.plane;
        node.front = r.children[0];
        node.back = r.children[1];
    }
}

void MapLoader::readLeaves46(int lump) {
    const long long n = recordCount<file::Leaf>(lump);
    m_map.leaves.resize(static_cast<int>(n));
    for (long long i = 0; i < n; ++i) {
        const file::Leaf r = record<file::Leaf>(lump, i);
        Leaf& leaf = m_map.leaves[static_cast<int>(i)];
        leaf.cluster = r.cluster;
        leaf.area = r.area;
        leaf.box = boxOf(r.mins, r.maxs);
        leaf.firstLeafFace = r.leafface;
        leaf.numLeafFaces = r.n_leaffaces;
        leaf.firstLeafBrush = r.leafbrush;
        leaf.numLeafBrushes = r.n_leafbrushes;
    }
}

void MapLoader::readLeaves30(int lump) {
    const long long n = recordCount<file::Leaf30>(lump);
    m_map.leaves.resize(static_cast<int>(n));
    for (long long i = 0; i < n; ++i) {
        const file::Leaf30 r = record<file::Leaf30>(lump, i);
        Leaf& leaf = m_map.leaves[static_cast<int>(i)];
        leaf.cluster = static_cast<int>(i);
        leaf.area = 0;
        leaf.box = boxOf(r.mins, r.maxs);
        // Choice: a version-30 file has no leaf-face lump, so its leaves list
        // no faces (the renderer draws every face of such a map).
        leaf.firstLeafFace = 0;
        leaf.numLeafFaces = 0;
        leaf.firstLeafBrush = 0;
        leaf.numLeafBrushes = 0;
    }
}

void MapLoader::readBrushes(int lump) {
    const long long n = recordCount<file::Brush>(lump);
    m_map.brushes.resize(static_cast<int>(n));
    for (long long i = 0; i < n; ++i) {
        const file::Brush r = record<file::Brush>(lump, i);
        Brush& b = m_map.brushes[static_cast<int>(i)];
        b.firstBrushSide = r.brushside;
        b.numBrushSides = r.n_brushsides;
        b.textureID = r.texture;
    }
}

void MapLoader::readBrushSides(int lump) {
    const long long n = recordCount<file::BrushSide>(lump);
    m_map.brushSides.resize(static_cast<int>(n));
    for (long long i = 0; i < n; ++i) {
        const file::BrushSide r = record<file::BrushSide>(lump, i);
        m_map.brushSides[static_cast<int>(i)].plane = r.plane;
        m_map.brushSides[static_cast<int>(i)].textureID = r.texture;
    }
}

void MapLoader::readModels(int lump, bool withArray) {
    const long long n = recordCount<file::Model>(lump);
    if (n < 1) throw malformed("the models lump holds no model (the world model is missing)");
    auto readModel = [&](long long i) {
        const file::Model r = record<file::Model>(lump, i);
        const Vector3 a = convertPosition(r.mins);
        const Vector3 b = convertPosition(r.maxs);
        if (!a.isFinite() || !b.isFinite()) {
            throw malformed("model %lld: its bounds are not finite numbers", i);
        }
        Model m;
        m.min = b.min(a);
        m.max = b.max(a);
        m.firstFace = r.face;
        m.numFaces = r.n_faces;
        m.firstBrush = r.brush;
        m.numBrushes = r.n_brushes;
        return m;
    };
    m_map.staticModel = readModel(0);
    m_map.models.clear();
    if (!withArray || n < 2) return;
    for (long long i = 1; i < n; ++i) m_map.models.append(readModel(i));
}

void MapLoader::readLightGrid(int lump) {
    const Vector3& lo = m_map.staticModel.min;
    const Vector3& hi = m_map.staticModel.max;
    m_map.lightGridSize = Vector3(std::floor(hi.x / 64) - std::ceil(lo.x / 64) + 1,
                                  std::floor(hi.y / 128) - std::ceil(lo.y / 128) + 1,
                                  std::floor(hi.z / 64) - std::ceil(lo.z / 64) + 1);
    m_map.lightGridCellCount = static_cast<int>(recordCount<file::LightVol>(lump));
    const uint8* src = m_data + m_lumps[lump].offset;
    m_map.lightGridCells.assign(src, src + static_cast<size_t>(m_map.lightGridCellCount) * file::LightVol::BYTES);
}

void MapLoader::readVisibility46(int lump) {
    VisData& vis = m_map.visData;
    vis = VisData();
    const LumpRange& r = m_lumps[lump];
    if (r.length == 0) return;
    const long long headerBytes = file::VisDataHeader::BYTES;
    if (r.length < headerBytes) {
        throw malformed("the visibility lump has %lld bytes, too few for its header", r.length);
    }
    const file::VisDataHeader header = file::readRecord<file::VisDataHeader>(m_data + r.offset);
    const long long clusters = header.n_vecs;
    const long long bytesPerCluster = header.sz_vecs;
    const long long size = clusters * bytesPerCluster;
    // A table of no clusters: the level loads without visibility data.
    if (clusters == 0) return;
    if (clusters < 0 || bytesPerCluster < 0 || size < 1) {
        throw malformed("the visibility table of %lld clusters by %lld bytes is empty or negative", clusters,
                        bytesPerCluster);
    }
    if (bytesPerCluster * 8 < clusters) {
        throw malformed("visibility rows of %lld bytes cannot hold %lld clusters", bytesPerCluster, clusters);
    }
    if (size > r.length - headerBytes) {
        throw malformed("the visibility table needs %lld bytes, its lump holds %lld", size, r.length - headerBytes);
    }
    vis.clustersCount = static_cast<int>(clusters);
    vis.bytesPerCluster = static_cast<int>(bytesPerCluster);
    const uint8* rows = m_data + r.offset + headerBytes;
    vis.bitsets.assign(rows, rows + size);
}

void MapLoader::readVisibility30(int visLump, int leafLump) {
    VisData& vis = m_map.visData;
    vis = VisData();
    const LumpRange& r = m_lumps[visLump];
    if (r.length == 0) return;
    const long long clusters = recordCount<file::Leaf30>(leafLump);
    // No leaves, no clusters: the level loads without visibility data.
    if (clusters == 0) return;
    if (clusters >= MAX_CLUSTERS_30) {
        throw malformed("a visibility lump with %lld leaves (expected at most %d)", clusters, MAX_CLUSTERS_30 - 1);
    }
    const long long bytesPerCluster = (clusters + 7) / 8;
    if (clusters * bytesPerCluster > MAX_VISIBILITY_BYTES_30) {
        throw malformed("the visibility table of %lld leaves would take %lld bytes, more than %lld", clusters,
                        clusters * bytesPerCluster, MAX_VISIBILITY_BYTES_30);
    }
    vis.clustersCount = static_cast<int>(clusters);
    vis.bytesPerCluster = static_cast<int>(bytesPerCluster);
    // Room for the whole table, filled (and so made resident) a row at a
    // time as the rows are read: a file refused at its first rows costs
    // nothing for the rest.
    vis.bitsets.reserve(static_cast<size_t>(clusters) * vis.bytesPerCluster);
    const uint8* data = m_data + r.offset;
    for (long long i = 0; i < clusters; ++i) {
        long long v = record<file::Leaf30>(leafLump, i).visofs;
        if (v < 0 || v >= r.length) {
            throw malformed("leaf %lld: visibility offset %lld lies outside the lump of %lld bytes", i, v, r.length);
        }
        vis.bitsets.resize(static_cast<size_t>(i + 1) * vis.bytesPerCluster, 0);
        uint8* row = &vis.bitsets[static_cast<size_t>(i) * vis.bytesPerCluster];
        // A byte holds eight clusters and a zero run eight per count, so k
        // stays a multiple of 8 and each step ends a row's byte or more.
        long long k = 0;
        while (k < clusters) {
            if (v >= r.length) throw malformed("leaf %lld: its visibility runs past the end of the lump", i);
            if (data[v] != 0) {
                // Bits past the last cluster are not kept.
                const int kept = static_cast<int>(std::min<long long>(8, clusters - k));
                row[k >> 3] = static_cast<uint8>(data[v] & ((1 << kept) - 1));
                k += 8;
            } else {
                ++v;
                if (v >= r.length) throw malformed("leaf %lld: its visibility runs past the end of the lump", i);
                // A run of no bytes would leave the row where it is (every
                // leaf could then read on through the whole lump); no
                // compressor writes one.
                if (data[v] == 0) {
                    throw malformed("leaf %lld: its visibility row holds a zero run of length 0 at byte %lld", i,
                                    v - 1);
                }
                k += 8LL * data[v];
            }
            ++v;
        }
    }
}

void MapLoader::validate() const {
    const long long numVertices = m_map.vertices.size();
    const long long numMeshVertices = m_map.meshVertices.size();
    const long long numTextures = static_cast<long long>(m_textureNames.size());
    const long long numFaces = static_cast<long long>(m_faces.size());
    const long long numPlanes = m_map.planes.size();
    const long long numNodes = m_map.nodes.size();
    const long long numLeaves = m_map.leaves.size();
    const long long numBrushes = m_map.brushes.size();

    // The faces' own fields and what they make come first: the walk over
    // their mesh vertices below costs what they make.
    long long pieces = 0, triangles = 0;
    for (long long i = 0; i < numFaces; ++i) {
        const FaceRecord& f = m_faces[static_cast<size_t>(i)];
        if (f.type < FACE_POLYGON || f.type > FACE_BILLBOARD) continue;
        if (f.texture < 0 || f.texture >= numTextures) {
            throw malformed("face %lld: texture %d is not one of the %lld textures", i, f.texture, numTextures);
        }
        if (f.lightmap >= m_lightmapCount) {
            throw malformed("face %lld: light map %d is not one of the %d light maps", i, f.lightmap, m_lightmapCount);
        }
        if (f.type == FACE_POLYGON || f.type == FACE_MESH) {
            if (!rangeInside(f.firstVertex, f.numVertices, numVertices)) {
                throw malformed("face %lld: vertices %d (+%d) lie outside the %lld vertices", i, f.firstVertex,
                                f.numVertices, numVertices);
            }
            if (!rangeInside(f.firstMeshVertex, f.numMeshVertices, numMeshVertices)) {
                throw malformed("face %lld: mesh vertices %d (+%d) lie outside the %lld mesh vertices", i,
                                f.firstMeshVertex, f.numMeshVertices, numMeshVertices);
            }
            triangles += f.numMeshVertices / 3;
        } else if (f.type == FACE_PATCH) {
            if (f.patchWidth < 0 || f.patchHeight < 0 ||
                !rangeInside(f.firstVertex, static_cast<long long>(f.patchWidth) * f.patchHeight, numVertices)) {
                throw malformed("face %lld: a %d x %d patch from vertex %d lies outside the %lld vertices", i,
                                f.patchWidth, f.patchHeight, f.firstVertex, numVertices);
            }
            const long long facePieces = static_cast<long long>((f.patchWidth - 1) / 2) * ((f.patchHeight - 1) / 2);
            pieces += facePieces;
            if (pieces > MAX_PATCH_PIECES) {
                throw malformed("the patches need more than %lld pieces", MAX_PATCH_PIECES);
            }
            triangles += facePieces * PATCH_TRIANGLES;
        }
    }
    const long long fileBytes = static_cast<long long>(m_size);
    const long long allowedTriangles = LEVEL_TRIANGLE_ALLOWANCE + fileBytes / LEVEL_BYTES_PER_TRIANGLE;
    if (triangles > allowedTriangles) {
        throw malformed("its faces make %lld triangles, more than the %lld a level of %lld bytes may make", triangles,
                        allowedTriangles, fileBytes);
    }
    for (long long i = 0; i < numFaces; ++i) {
        const FaceRecord& f = m_faces[static_cast<size_t>(i)];
        if (f.type != FACE_POLYGON && f.type != FACE_MESH) continue;
        for (int k = 0; k < f.numMeshVertices; ++k) {
            const long long m = m_map.meshVertices[f.firstMeshVertex + k];
            if (m < 0 || f.firstVertex + m >= numVertices) {
                throw malformed("face %lld: mesh vertex %lld points outside the %lld vertices", i, m, numVertices);
            }
        }
    }

    if (numNodes < 1) throw malformed("the node lump is empty");
    // A tree: each node but the root has exactly one parent (a shared child
    // would make the trace's walk grow exponentially).
    std::vector<bool> hasParent(static_cast<size_t>(numNodes), false);
    for (long long i = 0; i < numNodes; ++i) {
        const Node& n = m_map.nodes[static_cast<int>(i)];
        if (n.plane < 0 || n.plane >= numPlanes) {
            throw malformed("node %lld: plane %d is not one of the %lld planes", i, n.plane, numPlanes);
        }
        for (int child : {n.front, n.back}) {
            // Children come after their parent, so every walk down ends.
            if (child >= 0 ? (child <= i || child >= numNodes) : (-(static_cast<long long>(child) + 1) >= numLeaves)) {
                throw malformed("node %lld: child %d is neither a later node nor one of the %lld leaves", i, child,
                                numLeaves);
            }
            if (child >= 0) {
                if (hasParent[static_cast<size_t>(child)]) {
                    throw malformed("node %d is the child of more than one node", child);
                }
                hasParent[static_cast<size_t>(child)] = true;
            }
        }
    }

    long long leafFaceListings = 0;
    for (long long i = 0; i < numLeaves; ++i) {
        const Leaf& l = m_map.leaves[static_cast<int>(i)];
        if (!rangeInside(l.firstLeafFace, l.numLeafFaces, m_map.leafFaces.size())) {
            throw malformed("leaf %lld: leaf faces %d (+%d) lie outside the %d leaf faces", i, l.firstLeafFace,
                            l.numLeafFaces, m_map.leafFaces.size());
        }
        if (!rangeInside(l.firstLeafBrush, l.numLeafBrushes, m_map.leafBrushes.size())) {
            throw malformed("leaf %lld: leaf brushes %d (+%d) lie outside the %d leaf brushes", i, l.firstLeafBrush,
                            l.numLeafBrushes, m_map.leafBrushes.size());
        }
        leafFaceListings += l.numLeafFaces;
    }
    const long long allowedListings =
        LEAF_FACE_LISTING_ALLOWANCE + MAX_LEAF_FACE_LISTINGS_PER_ENTRY * m_map.leafFaces.size();
    if (leafFaceListings > allowedListings) {
        throw malformed("the leaves list %lld leaf faces in all, more than the %lld allowed for the %d there are",
                        leafFaceListings, allowedListings, m_map.leafFaces.size());
    }
    for (int i = 0; i < m_map.leafFaces.size(); ++i) {
        if (m_map.leafFaces[i] < 0 || m_map.leafFaces[i] >= numFaces) {
            throw malformed("leaf face %d: face %d is not one of the %lld faces", i, m_map.leafFaces[i], numFaces);
        }
    }
    for (int i = 0; i < m_map.leafBrushes.size(); ++i) {
        if (m_map.leafBrushes[i] < 0 || m_map.leafBrushes[i] >= numBrushes) {
            throw malformed("leaf brush %d: brush %d is not one of the %lld brushes", i, m_map.leafBrushes[i],
                            numBrushes);
        }
    }
    for (long long i = 0; i < numBrushes; ++i) {
        const Brush& b = m_map.brushes[static_cast<int>(i)];
        if (!rangeInside(b.firstBrushSide, b.numBrushSides, m_map.brushSides.size())) {
            throw malformed("brush %lld: sides %d (+%d) lie outside the %d brush sides", i, b.firstBrushSide,
                            b.numBrushSides, m_map.brushSides.size());
        }
        if (b.textureID < 0 || b.textureID >= numTextures) {
            throw malformed("brush %lld: texture %d is not one of the %lld textures", i, b.textureID, numTextures);
        }
    }
    for (int i = 0; i < m_map.brushSides.size(); ++i) {
        const int p = m_map.brushSides[i].plane;
        if (p < 0 || p >= numPlanes) {
            throw malformed("brush side %d: plane %d is not one of the %lld planes", i, p, numPlanes);
        }
    }
    for (int i = 0; i < m_map.models.size(); ++i) {
        const Model& m = m_map.models[i];
        if (!rangeInside(m.firstFace, m.numFaces, numFaces) || !rangeInside(m.firstBrush, m.numBrushes, numBrushes)) {
            throw malformed("model %d: faces %d (+%d) or brushes %d (+%d) lie outside the %lld faces and %lld brushes",
                            i + 1, m.firstFace, m.numFaces, m.firstBrush, m.numBrushes, numFaces, numBrushes);
        }
    }
}

void MapLoader::buildFaceSets() {
    m_map.faceArray.resize(static_cast<int>(m_faces.size()));
    for (size_t i = 0; i < m_faces.size(); ++i) {
        const FaceRecord& f = m_faces[i];
        FaceSet* set = nullptr;
        if (f.type == FACE_PATCH) {
            Patch* patch = new Patch();
            const int w = f.patchWidth, h = f.patchHeight;
            const int n = (w - 1) / 2, m = (h - 1) / 2;
            if (n > 0 && m > 0) {
                patch->bezier.resize(n * m);
                for (int j = 0; j < m; ++j) {
                    for (int k = 0; k < n; ++k) {
                        Bezier& piece = patch->bezier[k + n * j];
                        for (int l = 0; l < 3; ++l) {
                            for (int c = 0; c < 3; ++c) {
                                piece.controls[3 * l + c] =
                                    m_map.vertices[f.firstVertex + 2 * j * w + 2 * k + l * w + c];
                            }
                        }
                        piece.tessellate(PATCH_TESSELLATION);
                    }
                }
            }
            set = patch;
        } else if (f.type == FACE_BILLBOARD) {
            set = new Billboard();
        } else if (f.type == FACE_POLYGON || f.type == FACE_MESH) {
            Mesh* mesh = new Mesh();
            mesh->firstVertex = f.firstVertex;
            mesh->numVertices = f.numVertices;
            mesh->firstMeshVertex = f.firstMeshVertex;
            mesh->numMeshVertices = f.numMeshVertices;
            set = mesh;
        }
        if (set) {
            set->textureID = f.texture;
            set->lightmapID = f.lightmap;
        }
        m_map.faceArray[static_cast<int>(i)] = set;
    }
}

void MapLoader::listBrushModelFaces() {
    // Brush models may cover the same faces: each face is listed once, at
    // the first model that covers it. next[f] leads to the first face from f
    // on not yet listed (shortened as it is followed), so the models' ranges
    // are walked in time linear in the models and faces, however they
    // overlap.
    std::vector<int> next(m_faces.size() + 1);
    for (size_t f = 0; f < next.size(); ++f) next[f] = static_cast<int>(f);
    const auto firstUnlisted = [&next](int f) {
        int root = f;
        while (next[root] != root) root = next[root];
        while (next[f] != root) {
            const int after = next[f];
            next[f] = root;
            f = after;
        }
        return root;
    };
    m_map.brushModelFaces.clear();
    for (const Model& model : m_map.models) {
        const int end = model.firstFace + model.numFaces;
        for (int f = firstUnlisted(model.firstFace); f < end; f = firstUnlisted(f + 1)) {
            m_map.brushModelFaces.append(f);
            next[f] = f + 1;
        }
    }
}

void MapLoader::loadTextures() {
    m_map.textures.resize(static_cast<int>(m_textureNames.size()));
    if (!m_map.makeTextures) return;
    // Each place that keeps textures from loading is reported once for each
    // reason, by where the look-up of a texture stops: its own file (however
    // many records name it), or a place above it that stops every texture
    // below (a folder that may not be searched, a file where a folder should
    // be). Keys: (place, reason).
    std::set<std::pair<std::string, std::string>> reported;
    // Records that name one texture share what its first record found (one
    // look-up, one load, one log line, which says how many records name a
    // missing one); names that lead to one file (through links, or spelt
    // differently) share its load: a level cannot make a file be read again
    // and again. Values: the first record of a name, the texture made from a
    // file or why it could not be.
    std::map<std::string, int> firstRecord, records;
    std::map<FileIdentity, std::pair<TextureRef, std::string>> loadedFiles;
    for (const std::string& name : m_textureNames) ++records[name];
    // A texture with no file is noted where its first record stands, with
    // how many records name it: its records are counted above.
    LogTally missing([](const LogTally::Kind& kind) {
        return kind.count == 1 ? kind.line : kind.line + format(" (named by %d texture records)", kind.count);
    });
    for (size_t i = 0; i < m_textureNames.size(); ++i) {
        const auto first = firstRecord.emplace(m_textureNames[i], static_cast<int>(i));
        if (!first.second) {
            m_map.textures[static_cast<int>(i)] = m_map.textures[first.first->second];
            continue;
        }
        const std::string base = m_directory + m_textureNames[i];
        // A file there that cannot be reached is the one found: it is not
        // missing, and the ".tga" is not tried in its place.
        std::string extension;
        std::string reason;
        FileLookup found = FileLookup::MISSING;
        for (const char* candidate : {".jpg", ".tga"}) {
            found = lookUpFile(base + candidate, reason);
            if (found != FileLookup::MISSING) {
                extension = candidate;
                break;
            }
        }
        if (found == FileLookup::MISSING) {
            missing.add(base, "Texture missing: \"" + loggedPath(base) + "\"", records[m_textureNames[i]]);
            missing.writeEach([](const std::string& line) { Log::common()->printf("%s\n", line.c_str()); });
            continue;
        }
        const std::string path = base + extension;
        std::string stop = path;
        if (found == FileLookup::UNREACHABLE) {
            stop = lookUpStop(path);
        } else {
            FileIdentity file;
            const bool known = fileIdentity(path, file);
            const auto loaded = known ? loadedFiles.find(file) : loadedFiles.end();
            if (loaded != loadedFiles.end()) {
                m_map.textures[static_cast<int>(i)] = loaded->second.first;
                if (loaded->second.first.notNull()) continue;
                reason = loaded->second.second;
            } else {
                try {
                    m_map.textures[static_cast<int>(i)] = Texture::fromFile(
                        path, TextureFormat::AUTO, Texture::TILE, Texture::TRILINEAR_MIPMAP, Texture::DIM_2D, 2.0);
                } catch (const GImage::Error& e) {
                    reason = e.reason;
                } catch (const std::exception& e) {
                    reason = e.what();
                }
                if (known) loadedFiles[file] = {m_map.textures[static_cast<int>(i)], reason};
                if (m_map.textures[static_cast<int>(i)].notNull()) continue;
            }
        }
        if (!reported.insert({stop, reason}).second) continue;
        // Play goes on without the textures, so this is a warning.
        if (stop == path) {
            GApp::reportWarning("Cannot load the level texture: " +
                                fileRefusalText(reason, loggedPath(base) + extension) +
                                "; the level is drawn without it");
        } else {
            GApp::reportWarning("Cannot load the level textures below: " + fileRefusalText(reason, loggedPath(stop)) +
                                "; the level is drawn without them");
        }
    }
}

void MapLoader::makeLightmaps() {
    m_map.lightmaps.resize(m_lightmapCount);
    if (!m_map.makeTextures) return;
    for (int i = 0; i < m_lightmapCount; ++i) {
        m_map.lightmaps[i] = Texture::fromMemory("Light map", &m_map.lightmapData[static_cast<size_t>(i) * LIGHTMAP_BYTES],
                                                 TextureFormat::RGB8, LIGHTMAP_SIZE, LIGHTMAP_SIZE, TextureFormat::RGB8,
                                                 Texture::CLAMP, Texture::TRILINEAR_MIPMAP, Texture::DIM_2D);
    }
}

namespace {
// Logs why the level is refused (the whole message) and keeps it in
// loadError; false.
bool refuse(std::string& loadError, const std::string& message) {
    Log::common()->printf("%s\n", message.c_str());
    loadError = message;
    return false;
}

// A level whose content is refused: the file and the fault.
std::string levelRefusal(const std::string& sourceName, const std::string& fault) {
    return "Level \"" + sourceName + "\" refused: " + fault;
}
}  // namespace

bool Map::load(const std::string& directory, const std::string& fileName) {
    const std::string path = directory + "maps/" + fileName;
    std::string reason;
    if (lookUpFile(path, reason) == FileLookup::MISSING) {
        m_loadError = "Level \"" + path + "\" is missing";
        return false;
    }
    // A file that is there but cannot be reached or read is refused by the
    // reader, with the system's reason.
    std::unique_ptr<BinaryInput> input;
    try {
        input.reset(new BinaryInput(path, G3D_LITTLE_ENDIAN, false, MAX_LEVEL_BYTES));
    } catch (const FileRefused& e) {
        clearAll();  // as loadFromMemory leaves a map it refuses
        return refuse(m_loadError, e.what());
    } catch (const std::exception& e) {
        return refuse(m_loadError, levelRefusal(path, e.what()));
    }
    return loadFromMemory(input->getCArray(), static_cast<size_t>(input->getLength()), directory, path);
}

bool Map::loadFromMemory(const uint8* data, size_t size, const std::string& directory, const std::string& sourceName) {
    clearAll();
    m_loadError.clear();
    if (data == nullptr) size = 0;
    if (size > static_cast<size_t>(MAX_LEVEL_BYTES)) {
        return refuse(m_loadError, fileRefusalText(tooLargeReason(MAX_LEVEL_BYTES), sourceName));
    }
    MapLoader loader(*this, data, size, directory, sourceName);
    try {
        if (loader.run() != 0) {
            clearAll();
            m_loadError = levelRefusal(sourceName, "it is neither version 46 with \"IBSP\" nor version 30 without it");
            return false;
        }
    } catch (const Malformed& m) {
        clearAll();
        return refuse(m_loadError, levelRefusal(sourceName, m.what));
    }
    return true;
}

}  // namespace BSPMAP
