// BinaryOutput: a small writer of numbers and strings in a chosen byte order,
// for the data-making tools and test fixtures. Data is built in memory and
// written to the file by commit().
#pragma once

#include <string>
#include <vector>

#include "G3D/platform.h"

namespace G3D {

class BinaryOutput {
public:
    // A writer with no file: the bytes are only kept in memory (getCArray).
    explicit BinaryOutput(G3DEndian fileEndian = G3D_LITTLE_ENDIAN);
    // A writer whose commit() writes filename.
    BinaryOutput(const std::string& filename, G3DEndian fileEndian);

    const std::string& getFilename() const { return m_filename; }
    G3DEndian getEndian() const { return m_endian; }

    // Offset where the next write goes; writes overwrite bytes already there
    // and grow the data past its end.
    int64 getPosition() const { return m_pos; }
    // Moves the write position; 0 <= p <= getLength() (debug assertion; the
    // position is clamped). Used to patch sizes written earlier.
    void setPosition(int64 p);
    int64 getLength() const { return static_cast<int64>(m_data.size()); }
    int64 size() const { return getLength(); }

    void writeUInt8(uint8 v);
    void writeInt8(int8 v);
    void writeBool8(bool v);
    void writeUInt16(uint16 v);
    void writeInt16(int16 v);
    void writeUInt32(uint32 v);
    void writeInt32(int32 v);
    void writeUInt64(uint64 v);
    void writeInt64(int64 v);
    void writeFloat32(float32 v);
    void writeFloat64(float64 v);
    void writeBytes(const void* src, int64 n);

    // Writes s and a terminating zero byte.
    void writeString(const std::string& s);
    // Writes exactly n bytes: s cut to n, padded with zero bytes.
    void writeString(const std::string& s, int64 n);

    const uint8* getCArray() const { return m_data.data(); }
    const std::vector<uint8>& data() const { return m_data; }

    // Writes the data to the file (creating or truncating it). Throws
    // FileRefused when it cannot be written (see writeWholeFile).
    void commit();

private:
    void writeOrdered(uint64 v, int bytes);
    void put(const uint8* src, size_t n);

    std::string m_filename;
    G3DEndian m_endian;
    std::vector<uint8> m_data;
    int64 m_pos = 0;
};

}  // namespace G3D
