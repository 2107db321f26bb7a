/*
 * Carves vertex arrays out of fixed-size areas. Each VARArea adds its size to a process-wide byte
 * total and, when a GL context exists, creates one array buffer of its full size. It hands out
 * 4-byte-aligned offsets by moving a high-water mark forward. A VAR claims its slice once in init.
 * Each write then keeps a float copy on the CPU and, if the area's buffer was made in the current
 * context generation, uploads the same bytes at the VAR's offset.
 */
#include "G3D/VARArea.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

#include "G3D/GLCaps.h"
#include "G3D/debugAssert.h"

namespace G3D {

namespace {
// Offsets of VARs within an area are multiples of this many bytes.
const size_t VAR_ALIGNMENT = 4;

// The total lives in a function-local static, so it is zero before any area adds to it, whatever
// the order of static initialisation.
size_t& liveBytes() {
    static size_t n = 0;
    return n;
}
}  // namespace

VARAreaRef VARArea::create(size_t bytes, UsageHint hint) { return VARAreaRef(new VARArea(bytes, hint)); }

VARArea::VARArea(size_t bytes, UsageHint hint) : m_size(bytes), m_hint(hint) {
    liveBytes() += m_size;
    // With no current context, or for an empty area, no GL buffer is made and no context
    // generation is recorded.
    if (GLCaps::hasContext() && bytes > 0) {
        GLuint b = 0;
        glGenBuffers(1, &b);
        m_glBuffer = b;
        m_context = GLCaps::contextGeneration();
        glBindBuffer(GL_ARRAY_BUFFER, b);
        GLenum usage = GL_STATIC_DRAW;
        if (hint == WRITE_EVERY_FRAME) usage = GL_STREAM_DRAW;
        if (hint == WRITE_EVERY_FEW_FRAMES) usage = GL_DYNAMIC_DRAW;
        // Reserves the whole area with no initial contents; VARs fill their slices later through
        // glBufferSubData. A hint of every frame picks stream usage, every few frames picks
        // dynamic usage, and anything else picks static.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), nullptr, usage);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

VARArea::~VARArea() {
    // Clamping with min keeps the unsigned total from wrapping below zero.
    liveBytes() -= std::min(liveBytes(), m_size);
    // A buffer name from an older context generation is not passed to glDeleteBuffers in the
    // current context.
    if (m_glBuffer != 0 && m_context == GLCaps::contextGeneration()) {
        GLuint b = m_glBuffer;
        glDeleteBuffers(1, &b);
    }
}

size_t VARArea::sizeOfAllVARAreasInMemory() { return liveBytes(); }

bool VARArea::allocate(size_t bytes, size_t& offset) {
    // Rounds the mark up to a multiple of 4. For example, m_allocated 10 gives start 12; a 20-byte
    // request in a 32-byte area fits (20 <= 32 - 12) and moves the mark to 32.
    size_t start = (m_allocated + VAR_ALIGNMENT - 1) / VAR_ALIGNMENT * VAR_ALIGNMENT;
    // Comparing bytes with m_size - start, after checking start <= m_size, avoids the overflow
    // that start + bytes could cause. On failure, offset and the mark are left unchanged.
    if (start > m_size || bytes > m_size - start) return false;
    offset = start;
    m_allocated = start + bytes;
    return true;
}

VAR::VAR(const Array<Vector2>& data, VARAreaRef area) {
    init(data.getCArray(), data.size(), TYPE_FLOAT2, sizeof(Vector2), area);
}
VAR::VAR(const Array<Vector3>& data, VARAreaRef area) {
    init(data.getCArray(), data.size(), TYPE_FLOAT3, sizeof(Vector3), area);
}
VAR::VAR(const Array<Vector4>& data, VARAreaRef area) {
    init(data.getCArray(), data.size(), TYPE_FLOAT4, sizeof(Vector4), area);
}

void VAR::update(const Array<Vector2>& data) { write(data.getCArray(), data.size(), TYPE_FLOAT2, sizeof(Vector2)); }
void VAR::update(const Array<Vector3>& data) { write(data.getCArray(), data.size(), TYPE_FLOAT3, sizeof(Vector3)); }
void VAR::update(const Array<Vector4>& data) { write(data.getCArray(), data.size(), TYPE_FLOAT4, sizeof(Vector4)); }

int VAR::components() const {
    switch (m_type) {
    case TYPE_FLOAT2: return 2;
    case TYPE_FLOAT3: return 3;
    case TYPE_FLOAT4: return 4;
    default: return 0;
    }
}

// The slice is exactly n * elementSize bytes, and that size becomes m_maxSize, the largest any
// later update may write. With a null or full area, init returns before m_area is set.
void VAR::init(const void* data, int n, Type type, size_t elementSize, VARAreaRef area) {
    debugAssertM(area.notNull(), "VAR needs a VARArea");
    if (area.isNull()) return;
    size_t bytes = size_t(n) * elementSize;
    size_t offset = 0;
    if (!area->allocate(bytes, offset)) {
        debugAssertM(false, "VARArea is too small for this VAR");
        return;
    }
    m_area = area;
    m_type = type;
    m_offset = offset;
    m_maxSize = bytes;
    write(data, n, type, elementSize);
}

void VAR::write(const void* data, int n, Type type, size_t elementSize) {
    if (!valid()) return;
    size_t bytes = size_t(n) * elementSize;
    debugAssertM(type == m_type, "VAR::update with a different element type");
    debugAssertM(bytes <= m_maxSize, "VAR::update larger than the VAR");
    // A mismatched type or an oversized update is dropped whole, so the previous contents stay.
    if (type != m_type || bytes > m_maxSize) return;
    m_numElements = n;
    // The CPU copy is counted in floats: 5 Vector3 elements are 60 bytes, or 15 floats.
    m_cpu.assign(bytes / sizeof(float), 0.0f);
    if (bytes > 0) std::memcpy(m_cpu.data(), data, bytes);
    unsigned int buffer = m_area->openGLVertexBufferObject();
    if (buffer != 0 && bytes > 0 && m_area->m_context == GLCaps::contextGeneration()) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(m_offset), GLsizeiptr(bytes), data);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

}  // namespace G3D
