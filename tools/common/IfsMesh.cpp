/*
 * Builds indexed meshes in memory and converts them to and from ".ifs" bytes. The addVertex
 * overloads append positions, and optionally texture coordinates, while addTriangle appends index
 * triples. encodeIfs checks that the counts agree before writing tagged sections through
 * ByteWriter. decodeIfs reads the same sections with its own Reader, which checks every tag, count
 * and index and reports the byte offset of the first failure.
 */
#include "IfsMesh.h"

#include <cstring>
#include <stdexcept>

#include "ByteWriter.h"

namespace tools {

uint32_t IfsMesh::addVertex(float x, float y, float z) {
    vertices.push_back({x, y, z});
    return uint32_t(vertices.size() - 1);
}

// The index returned counts positions only; mixing both overloads in one mesh leaves texCoords a
// different length, which encodeIfs rejects.
uint32_t IfsMesh::addVertex(float x, float y, float z, float s, float t) {
    texCoords.push_back({s, t});
    return addVertex(x, y, z);
}

void IfsMesh::addTriangle(uint32_t a, uint32_t b, uint32_t c) {
    indices.push_back(a);
    indices.push_back(b);
    indices.push_back(c);
}

std::vector<uint8_t> encodeIfs(const IfsMesh& mesh) {
    // An empty texCoords is allowed, and the texture section is then omitted.
    if (!mesh.texCoords.empty() && mesh.texCoords.size() != mesh.vertices.size()) {
        throw std::runtime_error(mesh.name + ": texture coordinates must be one per vertex");
    }
    if (mesh.indices.size() % 3 != 0) throw std::runtime_error(mesh.name + ": index count not a multiple of 3");
    for (uint32_t i : mesh.indices) {
        if (i >= mesh.vertices.size()) throw std::runtime_error(mesh.name + ": index out of range");
    }
    ByteWriter out;
    // cstring appends the zero byte, so this tag takes 4 bytes.
    out.cstring("IFS");
    out.f32(1.0f);
    out.cstring(mesh.name);
    out.cstring("VERTICES");
    out.u32(uint32_t(mesh.vertices.size()));
    for (const auto& v : mesh.vertices) {
        for (float c : v) out.f32(c);
    }
    out.cstring("TRIANGLES");
    // This writes the triangle count, not the index count: 6 indices give 2.
    out.u32(uint32_t(mesh.indices.size() / 3));
    for (uint32_t i : mesh.indices) out.u32(i);
    if (!mesh.texCoords.empty()) {
        out.cstring("TEXTURECOORD");
        out.u32(uint32_t(mesh.texCoords.size()));
        for (const auto& t : mesh.texCoords) {
            out.f32(t[0]);
            out.f32(t[1]);
        }
    }
    return out.bytes();
}

namespace {

class Reader {
public:
    Reader(const std::vector<uint8_t>& b, const std::string& source) : bytes_(b), source_(source) {}

    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error(source_ + ": byte " + std::to_string(pos_) + ": " + what);
    }
    bool atEnd() const { return pos_ == bytes_.size(); }
    // Reads up to the next zero byte and moves past it; if no zero byte is found before the end,
    // it fails instead.
    std::string cstring() {
        size_t end = pos_;
        while (end < bytes_.size() && bytes_[end] != 0) ++end;
        if (end == bytes_.size()) fail("unterminated string");
        std::string s(bytes_.begin() + long(pos_), bytes_.begin() + long(end));
        pos_ = end + 1;
        return s;
    }
    void expect(const std::string& word) {
        std::string s = cstring();
        if (s != word) fail("expected \"" + word + "\", found \"" + s + "\"");
    }
    uint32_t u32() {
        // The remaining length is compared, so pos_ + 4 is never formed past the end.
        if (bytes_.size() - pos_ < 4) fail("truncated");
        uint32_t v = uint32_t(bytes_[pos_]) | uint32_t(bytes_[pos_ + 1]) << 8 |
                     uint32_t(bytes_[pos_ + 2]) << 16 | uint32_t(bytes_[pos_ + 3]) << 24;
        pos_ += 4;
        return v;
    }
    float f32() {
        uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // A count of items of itemBytes each that must fit in what is left.
    uint32_t count(size_t itemBytes) {
        uint32_t n = u32();
        // The 64-bit product cannot wrap, so an oversized count is rejected before any loop or
        // allocation.
        if (uint64_t(n) * itemBytes > bytes_.size() - pos_) fail("count " + std::to_string(n) + " exceeds the file");
        return n;
    }

private:
    const std::vector<uint8_t>& bytes_;
    std::string source_;
    size_t pos_ = 0;
};

} // namespace

IfsMesh decodeIfs(const std::vector<uint8_t>& bytes, const std::string& source) {
    Reader in(bytes, source);
    in.expect("IFS");
    float version = in.f32();
    // An exact compare works because the writer stores 1.0f exactly.
    if (version != 1.0f) in.fail("unsupported version " + std::to_string(version));
    IfsMesh mesh;
    mesh.name = in.cstring();
    in.expect("VERTICES");
    uint32_t n = in.count(12);
    for (uint32_t i = 0; i < n; ++i) {
        float x = in.f32(), y = in.f32(), z = in.f32();
        mesh.addVertex(x, y, z);
    }
    in.expect("TRIANGLES");
    // Each triangle takes 12 bytes, for three u32 indices.
    uint32_t m = in.count(12);
    for (uint32_t i = 0; i < 3 * m; ++i) {
        uint32_t index = in.u32();
        if (index >= n) in.fail("index " + std::to_string(index) + " out of range");
        mesh.indices.push_back(index);
    }
    // Data ending right after the triangles means there are no texture coordinates.
    if (!in.atEnd()) {
        in.expect("TEXTURECOORD");
        uint32_t t = in.count(8);
        if (t != n) in.fail("texture coordinate count differs from the vertex count");
        for (uint32_t i = 0; i < t; ++i) {
            float s = in.f32(), tt = in.f32();
            mesh.texCoords.push_back({s, tt});
        }
        // Trailing bytes are only possible here; without the texture section the data already
        // ended.
        if (!in.atEnd()) in.fail("trailing bytes");
    }
    return mesh;
}

} // namespace tools
