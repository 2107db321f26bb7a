// BSPMAP::Map: construction, the tree walk, cluster visibility, Bezier
// tessellation and the triangle export.
#include "vosk/q3map/bspmap.h"

#include <algorithm>
#include <limits>

#include "G3D/Texture.h"
#include "G3D/TextureFormat.h"
#include "G3D/debugAssert.h"

using namespace G3D;

namespace BSPMAP {

// The existing message states the requirement: the in-memory vertex must be exactly 44 bytes.
static_assert(sizeof(Vertex) == 44, "BSPMAP::Vertex must match the file's 44-byte vertex record");

void BitSet::resize(int count) {
    // size counts 32-bit words, rounded up: 33 bits need 2 words, and zero or a negative count
    // needs none. Every word starts cleared.
    size = count > 0 ? (count + 31) / 32 : 0;
    bits.assign(static_cast<size_t>(size), 0u);
}

// Bit i lives in word i>>5 at position i&31; for i = 37 that is word 1, bit 5. An index out of
// range asserts in debug builds and is ignored in release.
void BitSet::set(int i) {
    debugAssert(i >= 0);
    debugAssert((int)(i >> 5) < (int)size);
    if (i < 0 || (i >> 5) >= size) return;
    bits[static_cast<size_t>(i >> 5)] |= 1u << (i & 31);
}

// Uses the same mapping as set; an index out of range reads as not set.
bool BitSet::test(int i) const {
    debugAssert(i >= 0);
    debugAssert((i >> 5) < (int)size);
    if (i < 0 || (i >> 5) >= size) return false;
    return (bits[static_cast<size_t>(i >> 5)] & (1u << (i & 31))) != 0;
}

// Clears every bit and keeps the word count.
void BitSet::clear() { std::fill(bits.begin(), bits.end(), 0u); }

MapEntity::MapEntity() : origin(Vector3::inf()) {}

Map::Map() {
    // A 1×1 mid-grey RGB texture, unfiltered and clamped. clearAll does not touch it, so it lasts
    // as long as the map.
    const uint8 grey[3] = {128, 128, 128};
    defaultLightmap = Texture::fromMemory("Default Light Map", grey, TextureFormat::RGB8, 1, 1, TextureFormat::RGB8,
                                          Texture::CLAMP, Texture::NO_INTERPOLATION, Texture::DIM_2D);
    staticModel = Model{Vector3(), Vector3(), 0, 0, 0, 0};
}

Map::~Map() { clearAll(); }

void Map::clearAll() {
    // faceArray owns its FaceSets and deletes them. opaqueFaces and translucentFaces are only
    // emptied.
    for (int i = 0; i < faceArray.size(); ++i) delete faceArray[i];
    faceArray.clear();
    opaqueFaces.clear();
    translucentFaces.clear();
    vertices.clear();
    meshVertices.clear();
    nodes.clear();
    leaves.clear();
    planes.clear();
    brushes.clear();
    brushSides.clear();
    leafFaces.clear();
    leafBrushes.clear();
    staticModel = Model{Vector3(), Vector3(), 0, 0, 0, 0};
    models.clear();
    brushModelFaces.clear();
    lightGridSize = Vector3();
    lightGridCellCount = 0;
    lightGridCells.clear();
    visData = VisData();
    textures.clear();
    solidTextures.resize(0);
    lightmaps.clear();
    lightmapData.clear();
    drawnFaces.resize(0);
    entityArray.clear();
    startPosition = Vector3::zero();
    m_version = 0;
}

int Map::findLeaf(const Vector3& position) const {
    // With no nodes there is nothing to walk: the result is leaf 0 if any leaves exist, and -1 if
    // none do.
    if (nodes.size() == 0) return leaves.size() > 0 ? 0 : -1;
    int index = 0;
    // The loader guarantees that children follow their parent, so this ends.
    while (index >= 0) {
        const Node& node = nodes[index];
        const Plane& plane = planes[node.plane];
        // A point exactly on the plane goes to the front child.
        index = (plane.normal.dot(position) - plane.distance >= 0) ? node.front : node.back;
    }
    // A negative child encodes a leaf as -(leaf + 1), so index -3 gives leaf 2.
    return -(index + 1);
}

bool Map::isClusterVisible(int from, int to) const {
    // The test errs toward visible: with no visibility data or an invalid source cluster,
    // everything counts as seen. An invalid target counts as unseen.
    if (visData.bitsets.empty() || from < 0 || from >= visData.clustersCount) return true;
    if (to < 0 || to >= visData.clustersCount) return false;
    // Each source cluster owns a row of bytesPerCluster bytes with one bit per target. For from 2,
    // to 11 and 4 bytes per row, that is byte 9, bit 3.
    const size_t byte = static_cast<size_t>(from) * visData.bytesPerCluster + (to >> 3);
    return (visData.bitsets[byte] & (1 << (to & 7))) != 0;
}

namespace {

// a * s + b * t + c * u for every attribute except the colour (zero).
Vertex combine(const Vertex& a, float s, const Vertex& b, float t, const Vertex& c, float u) {
    Vertex v;
    v.position = a.position * s + b.position * t + c.position * u;
    v.textureCoord = a.textureCoord * s + b.textureCoord * t + c.textureCoord * u;
    v.lightmapCoord = a.lightmapCoord * s + b.lightmapCoord * t + c.lightmapCoord * u;
    v.normal = a.normal * s + b.normal * t + c.normal * u;
    v.color[0] = v.color[1] = v.color[2] = v.color[3] = 0;
    return v;
}

// Quadratic Bernstein weights at t = i/L, which always sum to 1. For L = 2, i = 1 they are 0.25,
// 0.5, 0.25; i = 0 gives 1, 0, 0, so the grid's edges pass through the control points.
void weights(int i, int L, float w[3]) {
    const double t = static_cast<double>(i) / L;
    w[0] = static_cast<float>((1 - t) * (1 - t));
    w[1] = static_cast<float>(2 * t * (1 - t));
    w[2] = static_cast<float>(t * t);
}

}  // namespace

// Builds an (L+1)×(L+1) grid. Vertex (i,j) first blends each group of three controls 3l..3l+2 with
// the i weights, then blends the three results with the j weights. An L below 1 leaves every array
// empty.
void Bezier::tessellate(int L) {
    level = L;
    vertices.clear();
    indices.clear();
    trianglesPerRow.clear();
    rowIndexes.clear();
    if (L < 1) return;
    const int L1 = L + 1;
    vertices.resize(L1 * L1);
    // Row i = 0 from the first control column.
    for (int j = 0; j <= L; ++j) {
        float w[3];
        weights(j, L, w);
        vertices[j] = combine(controls[0], w[0], controls[3], w[1], controls[6], w[2]);
    }
    for (int i = 1; i <= L; ++i) {
        float wi[3];
        weights(i, L, wi);
        Vertex temp[3];
        for (int l = 0; l < 3; ++l) {
            temp[l] = combine(controls[3 * l], wi[0], controls[3 * l + 1], wi[1], controls[3 * l + 2], wi[2]);
        }
        for (int j = 0; j <= L; ++j) {
            float wj[3];
            weights(j, L, wj);
            vertices[i * L1 + j] = combine(temp[0], wj[0], temp[1], wj[1], temp[2], wj[2]);
        }
    }
    // Each row becomes one strip of 2(L+1) indices that alternate between the next row and this
    // row. For L = 2, row 0 gives 3,0,4,1,5,2.
    indices.resize(L * L1 * 2);
    for (int r = 0; r < L; ++r) {
        for (int c = 0; c <= L; ++c) {
            indices[2 * (r * L1 + c) + 1] = r * L1 + c;
            indices[2 * (r * L1 + c)] = (r + 1) * L1 + c;
        }
    }
    trianglesPerRow.resize(L);
    rowIndexes.resize(L);
    for (int r = 0; r < L; ++r) {
        // trianglesPerRow holds each strip's index count, 2(L+1), and rowIndexes holds where that
        // strip starts; getTriangles turns a count of c into c-2 triangles.
        trianglesPerRow[r] = 2 * L1;
        rowIndexes[r] = 2 * r * L1;
    }
}

void Patch::updateSortKey(Map*, const Vector3& lookVector, const Vector3& cameraPosition) {
    if (bezier.size() == 0) return;
    // The key is the depth of the first control point along the look vector. A patch with no
    // Bezier pieces keeps its old key.
    sortKey = (bezier[0].controls[0].position - cameraPosition).dot(lookVector);
}

void Mesh::updateSortKey(Map* map, const Vector3& lookVector, const Vector3& cameraPosition) {
    // A first vertex out of range leaves the key unchanged.
    if (firstVertex < 0 || firstVertex >= map->vertices.size()) return;
    sortKey = (map->vertices[firstVertex].position - cameraPosition).dot(lookVector);
}

namespace {

// Collinear corners, repeated corners or non-finite coordinates: a triangle
// that has no plane. The physics engine makes NaN contacts from such
// triangles, and they cover no pixels, so the export leaves them out.
// A triangle counts as flat when its height is below a millionth of its
// longest edge (float rounding of collinear points).
const float FLAT_TRIANGLE_RATIO = 1e-6f;

bool isDegenerate(const Vector3& a, const Vector3& b, const Vector3& c) {
    if (!a.isFinite() || !b.isFinite() || !c.isFinite()) return true;
    const Vector3 ab = b - a, bc = c - b, ca = a - c;
    // longest holds a squared length, so the test below asks whether the height exceeds 1e-6 times
    // the longest edge. With a 10-unit edge, a height under 1e-5 counts as flat.
    const float longest = std::max(ab.squaredLength(), std::max(bc.squaredLength(), ca.squaredLength()));
    // |ab x ca| is twice the area: longest edge times height.
    const float twiceArea = ab.cross(ca).length();
    // Writing the test as a negated > also marks a NaN area as degenerate.
    return !(twiceArea > FLAT_TRIANGLE_RATIO * longest);
}

}  // namespace

void Map::getTriangles(Array<Vector3>& positions, Array<Vector3>& normals, Array<int>& indices,
                       Array<Vector2>& textureCoords, Array<int>& textureIndices, Array<Vector2>& lightmapCoords,
                       Array<int>& lightmapIndices, Array<int>& /*textureCoordIndices*/,
                       Array<TextureRef>& outTextures, Array<TextureRef>& outLightmaps) const {
    // The outputs start as a copy of every map vertex in the same order, so mesh offsets from
    // firstVertex index them directly; patch vertices are appended after.
    outTextures = textures;
    outLightmaps = lightmaps;
    const int n = vertices.size();
    positions.resize(n);
    normals.resize(n);
    textureCoords.resize(n);
    lightmapCoords.resize(n);
    for (int i = 0; i < n; ++i) {
        positions[i] = vertices[i].position;
        normals[i] = vertices[i].normal;
        textureCoords[i] = vertices[i].textureCoord;
        lightmapCoords[i] = vertices[i].lightmapCoord;
    }

    // Each kept triangle appends three indices plus one texture and one lightmap entry, so entry k
    // of textureIndices and lightmapIndices belongs to triangle k.
    const auto appendTriangle = [&](int i0, int i1, int i2, const FaceSet& face) {
        if (isDegenerate(positions[i0], positions[i1], positions[i2])) return;
        indices.append(i0, i1, i2);
        lightmapIndices.append(face.lightmapID);
        textureIndices.append(face.textureID);
    };
    for (int f = 0; f < faceArray.size(); ++f) {
        const FaceSet* set = faceArray[f];
        // Faces with a negative lightmapID are left out entirely.
        if (set == nullptr || set->lightmapID < 0) continue;
        switch (set->type()) {
        case FACE_PATCH: {
            const Patch* patch = static_cast<const Patch*>(set);
            for (int b = 0; b < patch->bezier.size(); ++b) {
                const Bezier& piece = patch->bezier[b];
                // base is the output count before this piece's vertices are appended, which shifts
                // the piece's local strip indices into the output arrays.
                const int base = positions.size();
                for (int v = 0; v < piece.vertices.size(); ++v) {
                    const Vertex& vx = piece.vertices[v];
                    positions.append(vx.position);
                    normals.append(vx.normal);
                    lightmapCoords.append(vx.lightmapCoord);
                    textureCoords.append(vx.textureCoord);
                }
                for (int r = 0; r < piece.trianglesPerRow.size(); ++r) {
                    const int* strip = piece.indices.getCArray() + piece.rowIndexes[r];
                    const int count = piece.trianglesPerRow[r];
                    if (count < 2) continue;
                    int a = strip[0], c2 = strip[1];
                    // Along a strip, successive triangles alternate their corner order. For the
                    // strip 3,0,4,1, p = 2 gives (4,0,3) and p = 3 gives (0,4,1).
                    for (int p = 2; p < count; ++p) {
                        const int c = strip[p];
                        if (p % 2 == 1) {
                            appendTriangle(a + base, c2 + base, c + base, *patch);
                        } else {
                            appendTriangle(c + base, c2 + base, a + base, *patch);
                        }
                        a = c2;
                        c2 = c;
                    }
                }
            }
            break;
        }
        case FACE_MESH: {
            const Mesh* mesh = static_cast<const Mesh*>(set);
            debugAssert(mesh->lightmapID >= 0);
            // Mesh vertices come in triplets of offsets from firstVertex and are emitted in
            // reverse order; any leftover one or two entries are ignored.
            for (int t = 0; t < mesh->numMeshVertices / 3; ++t) {
                const int* m = meshVertices.getCArray() + mesh->firstMeshVertex + 3 * t;
                appendTriangle(mesh->firstVertex + m[2], mesh->firstVertex + m[1], mesh->firstVertex + m[0], *mesh);
            }
            break;
        }
        // Billboards contribute no triangles.
        case FACE_BILLBOARD:
            break;
        default:
            debugAssertM(false, "Fell through switch");
        }
    }
}

}  // namespace BSPMAP
