/*
 * Builds a byte buffer in memory in the chosen byte order, with a write cursor. Writing at the end
 * grows the buffer, and writing after setPosition to an earlier point overwrites the bytes already
 * there. Nothing reaches the file until commit writes the whole buffer to the name given at
 * construction.
 */
#include "G3D/BinaryOutput.h"

#include <cstring>

#include "G3D/debugAssert.h"
#include "G3D/fileutils.h"

namespace G3D {

BinaryOutput::BinaryOutput(G3DEndian fileEndian) : m_endian(fileEndian) {}

BinaryOutput::BinaryOutput(const std::string& filename, G3DEndian fileEndian)
    : m_filename(filename), m_endian(fileEndian) {}

void BinaryOutput::setPosition(int64 p) {
    debugAssertM(p >= 0 && p <= getLength(), "BinaryOutput position out of range");
    // In release builds the position is clamped into [0, length].
    if (p < 0) p = 0;
    if (p > getLength()) p = getLength();
    m_pos = p;
}

void BinaryOutput::put(const uint8* src, size_t n) {
    const size_t pos = static_cast<size_t>(m_pos);
    // Grows only when the write runs past the current end, so a write in the middle overwrites
    // bytes in place.
    if (pos + n > m_data.size()) m_data.resize(pos + n);
    if (n > 0) std::memcpy(m_data.data() + pos, src, n);
    m_pos += static_cast<int64>(n);
}

// Byte i is the i-th least significant byte of v. For v = 0x0102 in 2 bytes, little endian stores
// 02 01 and big endian stores 01 02.
void BinaryOutput::writeOrdered(uint64 v, int bytes) {
    uint8 b[8];
    for (int i = 0; i < bytes; ++i) {
        const uint8 byte = static_cast<uint8>(v >> (8 * i));
        b[m_endian == G3D_LITTLE_ENDIAN ? i : bytes - 1 - i] = byte;
    }
    put(b, static_cast<size_t>(bytes));
}

void BinaryOutput::writeUInt8(uint8 v) { writeOrdered(v, 1); }
void BinaryOutput::writeInt8(int8 v) { writeOrdered(static_cast<uint8>(v), 1); }
void BinaryOutput::writeBool8(bool v) { writeOrdered(v ? 1 : 0, 1); }
void BinaryOutput::writeUInt16(uint16 v) { writeOrdered(v, 2); }
void BinaryOutput::writeInt16(int16 v) { writeOrdered(static_cast<uint16>(v), 2); }
void BinaryOutput::writeUInt32(uint32 v) { writeOrdered(v, 4); }
void BinaryOutput::writeInt32(int32 v) { writeOrdered(static_cast<uint32>(v), 4); }
void BinaryOutput::writeUInt64(uint64 v) { writeOrdered(v, 8); }
void BinaryOutput::writeInt64(int64 v) { writeOrdered(static_cast<uint64>(v), 8); }

void BinaryOutput::writeFloat32(float32 v) {
    uint32 bits;
    std::memcpy(&bits, &v, sizeof(bits));
    writeOrdered(bits, 4);
}

void BinaryOutput::writeFloat64(float64 v) {
    uint64 bits;
    std::memcpy(&bits, &v, sizeof(bits));
    writeOrdered(bits, 8);
}

void BinaryOutput::writeBytes(const void* src, int64 n) {
    debugAssertM(n >= 0, "writeBytes with a negative count");
    if (n <= 0) return;
    put(static_cast<const uint8*>(src), static_cast<size_t>(n));
}

void BinaryOutput::writeString(const std::string& s) {
    // size() + 1 also writes the terminating NUL that readString() looks for.
    put(reinterpret_cast<const uint8*>(s.c_str()), s.size() + 1);
}

void BinaryOutput::writeString(const std::string& s, int64 n) {
    if (n <= 0) return;
    const size_t len = static_cast<size_t>(n);
    // The string is cut or padded with NULs to exactly n bytes. "abc" with n = 5 gives a b c 0 0,
    // and with n = 2 gives "ab" with no terminator.
    std::string fixed = s.substr(0, len);
    fixed.resize(len, '\0');
    put(reinterpret_cast<const uint8*>(fixed.data()), len);
}

void BinaryOutput::commit() { writeWholeFile(m_filename, m_data.data(), m_data.size()); }

}  // namespace G3D
