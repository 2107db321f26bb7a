#include "harness/worst_3ds.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace harness {

namespace {

const size_t HEADER = 6;
// A chunk the reader skips unread (master scale): what pads a file to its size.
const uint16_t PADDING_ID = 0x0100;

// Writes 3DS chunks: begin(id) ... end() patches the length.
class Chunks {
public:
    Chunks& begin(uint16_t id) {
        u16(id);
        m_open.push_back(m_bytes.size() - 2);
        return u32(0);
    }
    Chunks& end() {
        const size_t start = m_open.back();
        m_open.pop_back();
        const uint32_t length = uint32_t(m_bytes.size() - start);
        for (int i = 0; i < 4; ++i) m_bytes[start + 2 + i] = char(length >> (8 * i));
        return *this;
    }
    Chunks& u16(uint16_t v) {
        m_bytes += char(v & 0xff);
        m_bytes += char(v >> 8);
        return *this;
    }
    Chunks& u32(uint32_t v) { return u16(uint16_t(v & 0xffff)).u16(uint16_t(v >> 16)); }
    Chunks& str(const std::string& s) {
        m_bytes += s;
        m_bytes += '\0';
        return *this;
    }
    Chunks& raw(const std::string& bytes) {
        m_bytes += bytes;
        return *this;
    }
    Chunks& zeros(size_t n) {
        m_bytes.append(n, '\0');
        return *this;
    }
    // A skipped chunk of exactly n bytes (n is 0 or at least a header).
    Chunks& padding(size_t n) {
        if (n == 0) return *this;
        return begin(PADDING_ID).zeros(n - HEADER).end();
    }
    size_t size() const { return m_bytes.size(); }
    std::string take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
    std::vector<size_t> m_open;
};

// How many records of unit bytes fit in left bytes when what they leave must
// be padded by a chunk of its own (0 or at least a header's bytes).
size_t recordsFitting(size_t left, size_t unit) {
    size_t n = left / unit;
    while (n > 0 && left - n * unit != 0 && left - n * unit < HEADER) --n;
    return n;
}

// A main chunk holding the records written by body, padded to bytes. fixed
// is what the file holds besides the records; body(w, n) writes n records of
// unit bytes.
template <class Body>
std::string fill(size_t bytes, size_t fixed, size_t unit, Body&& body) {
    bytes = std::max(bytes, WORST_3DS_MIN_BYTES);
    const size_t n = recordsFitting(bytes - fixed - HEADER, unit);
    Chunks w;
    w.begin(0x4D4D);
    body(w, n);
    w.padding(bytes - w.size());
    w.end();
    return w.take();
}

const std::string UNKNOWN_MATERIAL = "no-such-material-here";
const std::string ABSENT_TEXTURE_MATERIAL = "the-texture-is-absent";
// A face (8 bytes) and a group of its own naming it under a 21-letter name.
const size_t GROUPED_FACE_BYTES = 8 + HEADER + 22 + 4;
// An object "t" with its mesh, three vertices and its face list's header.
const size_t TRIANGLES_OBJECT_BYTES = HEADER + 2 + HEADER + (HEADER + 2 + 36) + (HEADER + 2);
const size_t MAX_FACES = 65535;

// Objects "t" of three vertices and up to MAX_FACES faces (0, 1, 2), each
// face in a group of its own under material, filling left bytes but for a
// padding of 0 or at least a header's bytes.
void groupedFaces(Chunks& w, size_t left, const std::string& material) {
    std::vector<size_t> faces;
    while (left >= TRIANGLES_OBJECT_BYTES + GROUPED_FACE_BYTES) {
        faces.push_back(std::min(MAX_FACES, (left - TRIANGLES_OBJECT_BYTES) / GROUPED_FACE_BYTES));
        left -= TRIANGLES_OBJECT_BYTES + faces.back() * GROUPED_FACE_BYTES;
    }
    if (left != 0 && left < HEADER && !faces.empty()) --faces.back();
    for (size_t n : faces) {
        w.begin(0x4000).str("t").begin(0x4100);
        w.begin(0x4110).u16(3).zeros(36).end();
        w.begin(0x4120).u16(uint16_t(n));
        for (size_t f = 0; f < n; ++f) w.u16(0).u16(1).u16(2).u16(0);
        for (size_t f = 0; f < n; ++f) w.begin(0x4130).str(material).u16(1).u16(uint16_t(f)).end();
        w.end().end().end();
    }
}

}  // namespace

std::string unmatchedKeyframeNames3DS(size_t bytes, size_t maxObjects) {
    bytes = std::max(bytes, WORST_3DS_MIN_BYTES);
    const size_t objectBytes = HEADER + 1;
    const size_t headerBytes = HEADER + 2 + 6;
    // Main, editor and keyframer chunks.
    const size_t fixed = 3 * HEADER;
    const size_t objects = std::min(maxObjects, (bytes - fixed) / 2 / objectBytes);
    const size_t headers = recordsFitting(bytes - fixed - objects * objectBytes, headerBytes);
    Chunks w;
    w.begin(0x4D4D).begin(0x3D3D);
    for (size_t i = 0; i < objects; ++i) w.begin(0x4000).str("").end();
    w.end().begin(0xB000);
    for (size_t i = 0; i < headers; ++i) w.begin(0xB010).str("-").u16(0).u16(0).u16(0).end();
    w.end();
    w.padding(bytes - w.size());
    w.end();
    return w.take();
}

std::string emptyMaterials3DS(size_t bytes) {
    return fill(bytes, HEADER, HEADER, [](Chunks& w, size_t n) {
        w.begin(0x3D3D);
        for (size_t i = 0; i < n; ++i) w.begin(0xAFFF).end();
        w.end();
    });
}

std::string emptyObjects3DS(size_t bytes) {
    return fill(bytes, HEADER, HEADER + 1, [](Chunks& w, size_t n) {
        w.begin(0x3D3D);
        for (size_t i = 0; i < n; ++i) w.begin(0x4000).str("").end();
        w.end();
    });
}

std::string meshVersionChunks3DS(size_t bytes) {
    return fill(bytes, HEADER, HEADER + 2, [](Chunks& w, size_t n) {
        w.begin(0x3D3D);
        for (size_t i = 0; i < n; ++i) w.begin(0x3D3E).u16(2).end();
        w.end();
    });
}

std::string texCoordCountMismatches3DS(size_t bytes) {
    // Object "t", its mesh and a vertex list of one vertex.
    const size_t fixed = HEADER + 2 + HEADER + HEADER + 2 + 12;
    return fill(bytes, fixed, HEADER + 2, [](Chunks& w, size_t n) {
        w.begin(0x4000).str("t").begin(0x4100);
        w.begin(0x4110).u16(1).zeros(12).end();
        for (size_t i = 0; i < n; ++i) w.begin(0x4140).u16(0).end();
        w.end().end();
    });
}

std::string unknownMaterialGroups3DS(size_t bytes) {
    bytes = std::max(bytes, WORST_3DS_MIN_BYTES);
    Chunks w;
    w.begin(0x4D4D);
    groupedFaces(w, bytes - HEADER, UNKNOWN_MATERIAL);
    w.padding(bytes - w.size());
    w.end();
    return w.take();
}

std::string missingTextureGroups3DS(size_t bytes) {
    Chunks material;
    material.begin(0xAFFF).begin(0xA000).str(ABSENT_TEXTURE_MATERIAL).end();
    material.begin(0xA200).begin(0xA300).str("no-such-texture-file.png").end().end();
    material.end();
    const std::string materialBytes = material.take();
    bytes = std::max(bytes, WORST_3DS_MIN_BYTES + materialBytes.size());
    Chunks w;
    w.begin(0x4D4D).raw(materialBytes);
    groupedFaces(w, bytes - w.size(), ABSENT_TEXTURE_MATERIAL);
    w.padding(bytes - w.size());
    w.end();
    return w.take();
}

std::string collidingEdgeKeys3DS(size_t bytes) {
    bytes = std::max(bytes, WORST_3DS_MIN_BYTES);
    // An object "e", its mesh, vertex list and face list: 12 bytes a vertex,
    // 8 a face; three quarters of the bytes go to vertices.
    const size_t fixed = HEADER + 2 + HEADER + (HEADER + 2) + (HEADER + 2);
    const size_t perObject = std::min(bytes - HEADER, fixed + MAX_FACES * 12 + MAX_FACES * 8);
    const uint32_t vertices = uint32_t(std::min<size_t>(MAX_FACES, (perObject - fixed) * 3 / 4 / 12));
    const size_t faceRoom = vertices < 3 ? 0 : std::min<size_t>(MAX_FACES, (perObject - fixed - vertices * 12) / 8);
    // The buckets of a table sized for three indices a face.
    std::unordered_map<uint64_t, int> sized;
    sized.reserve(3 * faceRoom);
    const uint64_t buckets = sized.bucket_count();
    const uint64_t high = (uint64_t(1) << 32) % buckets;
    std::vector<uint16_t> faces;
    for (uint32_t a = 0; a < vertices && faces.size() < 3 * faceRoom; ++a) {
        // b = -a * 2^32 (mod buckets): the key lands in bucket 0.
        const uint64_t b = (buckets - (uint64_t(a) * high) % buckets) % buckets;
        if (b >= vertices || b == a) continue;
        uint32_t c = (a + 1) % vertices;
        while (c == a || c == b) c = (c + 1) % vertices;
        faces.insert(faces.end(), {uint16_t(a), uint16_t(b), uint16_t(c)});
    }
    // Ordinary faces make up the count the table was sized for.
    for (uint32_t a = 0; faces.size() < 3 * faceRoom; a = (a + 1) % (vertices - 2)) {
        faces.insert(faces.end(), {uint16_t(a), uint16_t(a + 1), uint16_t(a + 2)});
    }
    const size_t objectBytes = fixed + vertices * 12 + faces.size() / 3 * 8;
    Chunks w;
    w.begin(0x4D4D);
    for (size_t left = bytes - HEADER; left >= objectBytes; left -= objectBytes) {
        // What is left after an object must be nothing or a chunk of padding.
        if (left - objectBytes != 0 && left - objectBytes < HEADER) break;
        w.begin(0x4000).str("e").begin(0x4100);
        w.begin(0x4110).u16(uint16_t(vertices)).zeros(12 * vertices).end();
        w.begin(0x4120).u16(uint16_t(faces.size() / 3));
        for (size_t i = 0; i < faces.size(); i += 3) w.u16(faces[i]).u16(faces[i + 1]).u16(faces[i + 2]).u16(0);
        w.end().end().end();
    }
    w.padding(bytes - w.size());
    w.end();
    return w.take();
}

std::string sameNameObjects3DS(size_t bytes, size_t maxObjects) {
    bytes = std::max(bytes, WORST_3DS_MIN_BYTES);
    const size_t objectBytes = HEADER + 2;
    size_t objects = std::min(maxObjects, recordsFitting(bytes - 2 * HEADER, objectBytes));
    const size_t left = bytes - 2 * HEADER - objects * objectBytes;
    if (left != 0 && left < HEADER) --objects;
    Chunks w;
    w.begin(0x4D4D).begin(0x3D3D);
    for (size_t i = 0; i < objects; ++i) w.begin(0x4000).str("a").end();
    w.end();
    w.padding(bytes - w.size());
    w.end();
    return w.take();
}

}  // namespace harness
