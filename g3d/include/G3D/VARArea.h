// VARArea and VAR: vertex arrays in one OpenGL buffer object.
//
// A VARArea is one buffer (choice: GL_STATIC_DRAW) from which VARs are
// allocated one after the other at 4-byte-aligned offsets; VARs are never
// freed individually. Without an OpenGL context only the sizes are kept (no
// GL calls), so model code runs in tests without a window.
#pragma once

#include <cstddef>
#include <vector>

#include "G3D/Array.h"
#include "G3D/ReferenceCount.h"
#include "G3D/Vector2.h"
#include "G3D/Vector3.h"
#include "G3D/Vector4.h"

namespace G3D {

class VARArea;
typedef ReferenceCountedPointer<VARArea> VARAreaRef;

class VARArea : public ReferenceCountedObject {
public:
    enum UsageHint { WRITE_EVERY_FRAME, WRITE_ONCE, WRITE_EVERY_FEW_FRAMES };

    // An area of the given size in bytes.
    static VARAreaRef create(size_t bytes, UsageHint hint = WRITE_EVERY_FRAME);
    ~VARArea();

    size_t totalSize() const { return m_size; }
    UsageHint usageHint() const { return m_hint; }
    size_t allocatedSize() const { return m_allocated; }
    size_t freeSize() const { return m_size - m_allocated; }
    // GL buffer name; 0 without a context.
    unsigned int openGLVertexBufferObject() const { return m_glBuffer; }

    // Bytes of all live areas.
    static size_t sizeOfAllVARAreasInMemory();

private:
    friend class VAR;
    VARArea(size_t bytes, UsageHint hint);
    // Reserves bytes at the next aligned offset; false when it does not fit.
    bool allocate(size_t bytes, size_t& offset);

    size_t m_size;
    size_t m_allocated = 0;
    UsageHint m_hint;
    unsigned int m_glBuffer = 0;
    // Context the buffer belongs to (GLCaps::contextGeneration).
    unsigned int m_context = 0;
};

class VAR {
public:
    // The element types a VAR can hold.
    enum Type { TYPE_NONE, TYPE_FLOAT2, TYPE_FLOAT3, TYPE_FLOAT4 };

    // An empty, invalid VAR.
    VAR() {}

    // Allocates room for the array in area and uploads it. An empty array
    // gives an empty, valid VAR. When the area is full this raises a debug
    // assertion and gives an empty VAR.
    VAR(const Array<Vector2>& data, VARAreaRef area);
    VAR(const Array<Vector3>& data, VARAreaRef area);
    VAR(const Array<Vector4>& data, VARAreaRef area);

    // Writes data in place (no allocation). Its size in bytes must not
    // exceed maxSize() and its element type must match (debug assertion).
    void update(const Array<Vector2>& data);
    void update(const Array<Vector3>& data);
    void update(const Array<Vector4>& data);

    // Elements held.
    int size() const { return m_numElements; }
    // Bytes reserved in the area.
    size_t maxSize() const { return m_maxSize; }
    bool valid() const { return m_area.notNull(); }
    Type type() const { return m_type; }
    const VARAreaRef& area() const { return m_area; }
    // Offset of the first element in the area's buffer, bytes.
    size_t offset() const { return m_offset; }
    // Components per element (2, 3, 4) or 0.
    int components() const;
    // The CPU copy of the data (kept so drawing never reads GL back).
    const float* cpuData() const { return m_cpu.empty() ? nullptr : m_cpu.data(); }

private:
    void init(const void* data, int n, Type type, size_t elementSize, VARAreaRef area);
    void write(const void* data, int n, Type type, size_t elementSize);

    VARAreaRef m_area;
    Type m_type = TYPE_NONE;
    int m_numElements = 0;
    size_t m_maxSize = 0;
    size_t m_offset = 0;
    std::vector<float> m_cpu;
};

}  // namespace G3D
