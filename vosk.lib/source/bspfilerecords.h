// The records of a Quake 3 BSP file as laid out on disk, with the format's
// own field names. Every field is little-endian; a record is read field by
// field (RecordCursor), so the host's byte order and alignment do not matter.
// Private to the level loader.
#pragma once

#include <cstddef>
#include <cstring>

#include "G3D/debugAssert.h"
#include "G3D/platform.h"

namespace BSPMAP {
namespace file {

// Reads the fields of one record in file order.
class RecordCursor {
public:
    explicit RecordCursor(const G3D::uint8* at) : m_start(at), m_at(at) {}

    void read(G3D::int32& v) {
        G3D::uint32 u = 0;
        for (int i = 3; i >= 0; --i) u = (u << 8) | m_at[i];
        v = static_cast<G3D::int32>(u);
        m_at += 4;
    }
    void read(float& v) {
        G3D::int32 bits;
        read(bits);
        std::memcpy(&v, &bits, 4);
    }
    void read(G3D::uint8& v) { v = *m_at++; }
    void read(char& v) { v = static_cast<char>(*m_at++); }
    template <typename T, size_t N>
    void read(T (&a)[N]) {
        for (T& x : a) read(x);
    }

    // Bytes read so far.
    size_t consumed() const { return static_cast<size_t>(m_at - m_start); }

private:
    const G3D::uint8* m_start;
    const G3D::uint8* m_at;
};

// Reads record T (which has fields(cursor) and a BYTES width) at at.
template <typename T>
T readRecord(const G3D::uint8* at) {
    RecordCursor cursor(at);
    T record;
    record.fields(cursor);
    debugAssertM(cursor.consumed() == static_cast<size_t>(T::BYTES), "a record reads its whole width");
    return record;
}

// One entry of the lump directory that follows the header.
struct DirEntry {
    static const int BYTES = 8;
    G3D::int32 offset;
    G3D::int32 length;
    void fields(RecordCursor& c) { c.read(offset), c.read(length); }
};

// The start of a version-46 visibility lump; the bit rows follow it.
struct VisDataHeader {
    static const int BYTES = 8;
    G3D::int32 n_vecs;
    G3D::int32 sz_vecs;
    void fields(RecordCursor& c) { c.read(n_vecs), c.read(sz_vecs); }
};

struct Texture {
    static const int BYTES = 72;
    char name[64];
    G3D::int32 flags;
    G3D::int32 contents;
    void fields(RecordCursor& c) { c.read(name), c.read(flags), c.read(contents); }
};

struct Plane {
    static const int BYTES = 16;
    float normal[3];
    float dist;
    void fields(RecordCursor& c) { c.read(normal), c.read(dist); }
};

struct Node {
    static const int BYTES = 36;
    G3D::int32 plane;
    // Front, back; negative: -(leaf + 1).
    G3D::int32 children[2];
    G3D::int32 mins[3];
    G3D::int32 maxs[3];
    void fields(RecordCursor& c) { c.read(plane), c.read(children), c.read(mins), c.read(maxs); }
};

struct Leaf {
    static const int BYTES = 48;
    G3D::int32 cluster;
    G3D::int32 area;
    G3D::int32 mins[3];
    G3D::int32 maxs[3];
    G3D::int32 leafface;
    G3D::int32 n_leaffaces;
    G3D::int32 leafbrush;
    G3D::int32 n_leafbrushes;
    void fields(RecordCursor& c) {
        c.read(cluster), c.read(area), c.read(mins), c.read(maxs);
        c.read(leafface), c.read(n_leaffaces), c.read(leafbrush), c.read(n_leafbrushes);
    }
};

// Choice: a version-30 leaf is read as 44 bytes (8 skipped, two corners, the
// leaf-face range, 4 skipped) by both the leaf reader and the visibility
// reader, which takes its offset from bytes 4..7 of each record.
struct Leaf30 {
    static const int BYTES = 44;
    G3D::int32 contents;
    G3D::int32 visofs;
    G3D::int32 mins[3];
    G3D::int32 maxs[3];
    G3D::int32 leafface;
    G3D::int32 n_leaffaces;
    G3D::int32 unused;
    void fields(RecordCursor& c) {
        c.read(contents), c.read(visofs), c.read(mins), c.read(maxs);
        c.read(leafface), c.read(n_leaffaces), c.read(unused);
    }
};

struct Model {
    static const int BYTES = 40;
    float mins[3];
    float maxs[3];
    G3D::int32 face;
    G3D::int32 n_faces;
    G3D::int32 brush;
    G3D::int32 n_brushes;
    void fields(RecordCursor& c) {
        c.read(mins), c.read(maxs), c.read(face), c.read(n_faces), c.read(brush), c.read(n_brushes);
    }
};

struct Brush {
    static const int BYTES = 12;
    G3D::int32 brushside;
    G3D::int32 n_brushsides;
    G3D::int32 texture;
    void fields(RecordCursor& c) { c.read(brushside), c.read(n_brushsides), c.read(texture); }
};

struct BrushSide {
    static const int BYTES = 8;
    G3D::int32 plane;
    G3D::int32 texture;
    void fields(RecordCursor& c) { c.read(plane), c.read(texture); }
};

struct Vertex {
    static const int BYTES = 44;
    float position[3];
    // Surface, then light-map coordinates.
    float texcoord[2][2];
    float normal[3];
    G3D::uint8 color[4];
    void fields(RecordCursor& c) { c.read(position), c.read(texcoord), c.read(normal), c.read(color); }
};

struct Face {
    static const int BYTES = 104;
    G3D::int32 texture;
    G3D::int32 effect;
    // A FaceType.
    G3D::int32 type;
    G3D::int32 vertex;
    G3D::int32 n_vertexes;
    G3D::int32 meshvert;
    G3D::int32 n_meshverts;
    G3D::int32 lm_index;
    G3D::int32 lm_start[2];
    G3D::int32 lm_size[2];
    float lm_origin[3];
    float lm_vecs[2][3];
    float normal[3];
    // Patch control points across and down.
    G3D::int32 size[2];
    void fields(RecordCursor& c) {
        c.read(texture), c.read(effect), c.read(type), c.read(vertex), c.read(n_vertexes);
        c.read(meshvert), c.read(n_meshverts), c.read(lm_index), c.read(lm_start), c.read(lm_size);
        c.read(lm_origin), c.read(lm_vecs), c.read(normal), c.read(size);
    }
};

// One cell of the light grid.
struct LightVol {
    static const int BYTES = 8;
    G3D::uint8 ambient[3];
    G3D::uint8 directional[3];
    G3D::uint8 dir[2];
    void fields(RecordCursor& c) { c.read(ambient), c.read(directional), c.read(dir); }
};

// Each record's fields add up to its width in the file.
static_assert(sizeof(DirEntry) == DirEntry::BYTES, "directory entry");
static_assert(sizeof(VisDataHeader) == VisDataHeader::BYTES, "visibility header");
static_assert(sizeof(Texture) == Texture::BYTES, "texture record");
static_assert(sizeof(Plane) == Plane::BYTES, "plane record");
static_assert(sizeof(Node) == Node::BYTES, "node record");
static_assert(sizeof(Leaf) == Leaf::BYTES, "leaf record");
static_assert(sizeof(Leaf30) == Leaf30::BYTES, "version-30 leaf record");
static_assert(sizeof(Model) == Model::BYTES, "model record");
static_assert(sizeof(Brush) == Brush::BYTES, "brush record");
static_assert(sizeof(BrushSide) == BrushSide::BYTES, "brush side record");
static_assert(sizeof(Vertex) == Vertex::BYTES, "vertex record");
static_assert(sizeof(Face) == Face::BYTES, "face record");
static_assert(sizeof(LightVol) == LightVol::BYTES, "light grid record");

}  // namespace file
}  // namespace BSPMAP
