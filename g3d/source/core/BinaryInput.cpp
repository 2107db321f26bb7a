/*
 * Reads typed values from a byte buffer that is either read whole from a file or handed over in
 * memory, either copied or borrowed, while a cursor m_pos moves forward. Each read first calls
 * need (or, for a terminated string, searches for the NUL), so a read that would pass the end
 * throws EndOfFile before any byte is taken or the cursor moves. Multi-byte integers are built by
 * readLittleOrBig in the stream's byte order. The signed, bool and float readers reinterpret those
 * unsigned results. Compressed input is always refused.
 */
#include "G3D/BinaryInput.h"

#include <cstring>

#include "G3D/debugAssert.h"
#include "G3D/fileutils.h"
#include "G3D/stringutils.h"

namespace G3D {

BinaryInput::EndOfFile::EndOfFile(const std::string& filename_, int64 position_, int64 wanted_,
                                  int64 length_)
    : std::runtime_error(format("Read past the end of \"%s\": %lld bytes wanted at position %lld of %lld",
                                filename_.c_str(), static_cast<long long>(wanted_),
                                static_cast<long long>(position_), static_cast<long long>(length_))),
      filename(filename_), position(position_), wanted(wanted_), length(length_) {}

// maxLength goes to readWholeFileBytes. m_data then points into m_storage, so the object owns the
// bytes it reads.
BinaryInput::BinaryInput(const std::string& filename, G3DEndian fileEndian, bool compressed, int64 maxLength)
    : m_filename(filename), m_endian(fileEndian) {
    debugAssertM(!compressed, "Compressed BinaryInput is not supported");
    // The assertion disappears from release builds, so this throw is what refuses compressed input
    // there.
    if (compressed) throw std::runtime_error("Compressed input is not supported: \"" + filename + "\"");
    m_storage = readWholeFileBytes(filename, maxLength);
    m_data = m_storage.data();
    m_length = static_cast<int64>(m_storage.size());
}

BinaryInput::BinaryInput(const uint8* data, int64 n, G3DEndian dataEndian, bool compressed,
                         bool copyMemory)
    : m_filename("<memory>"), m_endian(dataEndian) {
    debugAssertM(!compressed, "Compressed BinaryInput is not supported");
    if (compressed) throw std::runtime_error("Compressed input is not supported: \"<memory>\"");
    debugAssertM(n >= 0 && (data != nullptr || n == 0), "BinaryInput given no data");
    // A negative count or a null pointer gives an empty stream rather than a read through null.
    if (n < 0 || data == nullptr) n = 0;
    if (copyMemory) {
        m_storage.assign(data, data + n);
        m_data = m_storage.data();
    } else {
        // Borrowed memory: the caller's buffer must outlive every read.
        m_data = data;
    }
    m_length = n;
}

// Written as n > remaining rather than m_pos + n > m_length so that a huge n cannot overflow.
// Example: length 10, position 8, need(4): 4 > 2 throws EndOfFile with 4 wanted at 8 of 10.
void BinaryInput::need(int64 n) const {
    if (n < 0 || n > m_length - m_pos) throw EndOfFile(m_filename, m_pos, n, m_length);
}

void BinaryInput::setPosition(int64 p) {
    // p == m_length is allowed and puts the cursor at the end. The reported wanted count is the
    // signed distance from the current position.
    if (p < 0 || p > m_length) throw EndOfFile(m_filename, m_pos, p - m_pos, m_length);
    m_pos = p;
}

void BinaryInput::skip(int64 n) {
    // Written so that no huge n can overflow.
    if (n < -m_pos || n > m_length - m_pos) throw EndOfFile(m_filename, m_pos, n, m_length);
    m_pos += n;
}

// bytes is 1 to 8. For stored bytes 01 02, little endian reads p[1] first: 0x0201 = 513. Big
// endian gives 0x0102 = 258.
uint64 BinaryInput::readLittleOrBig(int bytes) {
    need(bytes);
    uint64 v = 0;
    const uint8* p = m_data + m_pos;
    if (m_endian == G3D_LITTLE_ENDIAN) {
        for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    } else {
        for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    }
    m_pos += bytes;
    return v;
}

uint8 BinaryInput::readUInt8() { return static_cast<uint8>(readLittleOrBig(1)); }
// Two's-complement reinterpretation: a stored 0xFF reads as -1.
int8 BinaryInput::readInt8() { return static_cast<int8>(readUInt8()); }
// Any nonzero byte reads as true.
bool BinaryInput::readBool8() { return readUInt8() != 0; }
uint16 BinaryInput::readUInt16() { return static_cast<uint16>(readLittleOrBig(2)); }
int16 BinaryInput::readInt16() { return static_cast<int16>(readUInt16()); }
uint32 BinaryInput::readUInt32() { return static_cast<uint32>(readLittleOrBig(4)); }
int32 BinaryInput::readInt32() { return static_cast<int32>(readUInt32()); }
uint64 BinaryInput::readUInt64() { return readLittleOrBig(8); }
int64 BinaryInput::readInt64() { return static_cast<int64>(readUInt64()); }

// The IEEE bits are stored in the stream's byte order, so they go through the integer reader and
// are copied, not converted.
float32 BinaryInput::readFloat32() {
    const uint32 bits = readUInt32();
    float32 f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

float64 BinaryInput::readFloat64() {
    const uint64 bits = readUInt64();
    float64 d;
    std::memcpy(&d, &bits, sizeof(d));
    return d;
}

void BinaryInput::readBytes(void* dst, int64 n) {
    need(n);
    // n == 0 passes need and leaves dst untouched. A negative n has already thrown in need.
    if (n > 0) std::memcpy(dst, m_data + m_pos, static_cast<size_t>(n));
    m_pos += n;
}

std::string BinaryInput::readString() {
    const void* zero = m_pos < m_length
                           ? std::memchr(m_data + m_pos, 0, static_cast<size_t>(m_length - m_pos))
                           : nullptr;
    // No NUL before the end: the reported count is the rest plus the missing terminator.
    if (!zero) throw EndOfFile(m_filename, m_pos, m_length - m_pos + 1, m_length);
    const int64 n = static_cast<const uint8*>(zero) - (m_data + m_pos);
    std::string s(reinterpret_cast<const char*>(m_data + m_pos), static_cast<size_t>(n));
    // Consumes the terminator too. For remaining bytes "ab\0c" the result is "ab" and the cursor
    // moves 3.
    m_pos += n + 1;
    return s;
}

std::string BinaryInput::readString(int64 n) {
    need(n);
    const char* p = reinterpret_cast<const char*>(m_data + m_pos);
    const void* zero = n > 0 ? std::memchr(p, 0, static_cast<size_t>(n)) : nullptr;
    const size_t len = zero ? static_cast<size_t>(static_cast<const char*>(zero) - p)
                            : static_cast<size_t>(n);
    // Always consumes all n bytes, but the string stops at the first NUL: "ab\0x" with n = 4 gives
    // "ab".
    m_pos += n;
    return std::string(p, len);
}

}  // namespace G3D
