// Helpers shared by the model tests: an assertion recorder, a captured log,
// debug-trace capture, a scratch folder, a vector comparison and a writer of
// 3DS chunks.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "G3D/Log.h"
#include "G3D/Vector3.h"
#include "common/assertionrecorder.h"
#include "common/files.h"
#include "common/logcapture.h"
#include "common/mathexpect.h"

namespace modeltest {

using testsupport::AssertionRecorder;
using testsupport::TraceRecorder;

using testsupport::expectNear;
using testsupport::LogCapture;
using testsupport::readFile;
using testsupport::writeFile;

// Writes 3DS chunks: begin(id) ... end() patches the length.
class ChunkWriter {
public:
    ChunkWriter& begin(uint16_t id) {
        u16(id);
        m_open.push_back(m_bytes.size() - 2);
        u32(0);
        return *this;
    }
    ChunkWriter& end() {
        const size_t start = m_open.back();
        m_open.pop_back();
        patch32(start + 2, uint32_t(m_bytes.size() - start));
        return *this;
    }
    ChunkWriter& u8(uint8_t v) {
        m_bytes.push_back(v);
        return *this;
    }
    ChunkWriter& u16(uint16_t v) {
        u8(uint8_t(v & 0xff));
        return u8(uint8_t(v >> 8));
    }
    ChunkWriter& u32(uint32_t v) {
        u16(uint16_t(v & 0xffff));
        return u16(uint16_t(v >> 16));
    }
    ChunkWriter& f32(float f) {
        uint32_t bits;
        static_assert(sizeof(bits) == sizeof(f), "float is 32 bits");
        std::memcpy(&bits, &f, 4);
        return u32(bits);
    }
    ChunkWriter& str(const std::string& s) {
        for (char c : s) u8(uint8_t(c));
        return u8(0);
    }
    // A 3DS vector, in the file's axes.
    ChunkWriter& vec(float x, float y, float z) { return f32(x).f32(y).f32(z); }
    // A whole chunk holding one 16-bit value.
    ChunkWriter& chunk16(uint16_t id, uint16_t v) { return begin(id).u16(v).end(); }

    void patch32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) m_bytes[at + i] = uint8_t(v >> (8 * i));
    }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    size_t size() const { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
    std::vector<size_t> m_open;
};

// Writes a whole triangle mesh object: vertices (file axes), faces (three
// indices each, every face with the flags faceFlags) and optional named
// groups of face numbers.
inline void writeMeshObject(ChunkWriter& w, const std::string& name, const std::vector<G3D::Vector3>& vertices,
                            const std::vector<int>& faces,
                            const std::vector<std::pair<std::string, std::vector<int>>>& groups,
                            uint16_t faceFlags) {
    w.begin(0x4000).str(name);
    w.begin(0x4100);
    w.begin(0x4110).u16(uint16_t(vertices.size()));
    for (const G3D::Vector3& v : vertices) w.vec(v.x, v.y, v.z);
    w.end();
    w.begin(0x4120).u16(uint16_t(faces.size() / 3));
    for (size_t i = 0; i + 2 < faces.size(); i += 3) {
        w.u16(uint16_t(faces[i])).u16(uint16_t(faces[i + 1])).u16(uint16_t(faces[i + 2])).u16(faceFlags);
    }
    for (const auto& g : groups) {
        w.begin(0x4130).str(g.first).u16(uint16_t(g.second.size()));
        for (int f : g.second) w.u16(uint16_t(f));
        w.end();
    }
    w.end();  // face list
    w.end();  // mesh
    w.end();  // object
}

}  // namespace modeltest
