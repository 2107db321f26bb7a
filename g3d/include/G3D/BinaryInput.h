// BinaryInput: reads numbers and strings from a whole file held in memory.
//
// Choices: the file is read into memory at construction and recorded as used;
// values are assembled byte by byte in the stream's byte order (never by
// struct reads); every read, skip or seek outside the data throws
// BinaryInput::EndOfFile and leaves the position unchanged, so reading past
// the end is never silent. Compressed input is not supported.
#pragma once

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "G3D/platform.h"

namespace G3D {

class BinaryInput {
public:
    // Thrown by any read, skip or seek that would leave the data.
    class EndOfFile : public std::runtime_error {
    public:
        // position: where the failing operation started; wanted: bytes
        // it needed (or the target position of a seek).
        EndOfFile(const std::string& filename, int64 position, int64 wanted, int64 length);
        std::string filename;
        int64 position;
        int64 wanted;
        int64 length;
    };

    // Reads the whole file. Throws FileRefused when it cannot be read, or,
    // without reading, when it holds more than maxLength bytes;
    // compressed = true is a debug assertion and then throws std::runtime_error.
    BinaryInput(const std::string& filename, G3DEndian fileEndian, bool compressed = false,
                int64 maxLength = std::numeric_limits<int64>::max());

    // Reads n bytes from data. With copyMemory = false the caller keeps data
    // alive and unchanged for the life of this object. Messages name the
    // source "<memory>".
    BinaryInput(const uint8* data, int64 n, G3DEndian dataEndian,
                bool compressed = false, bool copyMemory = true);

    BinaryInput(const BinaryInput&) = delete;
    BinaryInput& operator=(const BinaryInput&) = delete;

    const std::string& getFilename() const { return m_filename; }
    G3DEndian getEndian() const { return m_endian; }
    void setEndian(G3DEndian e) { m_endian = e; }

    // Total size in bytes.
    int64 getLength() const { return m_length; }
    int64 size() const { return m_length; }
    // Offset of the next byte to read.
    int64 getPosition() const { return m_pos; }
    // Moves to p; 0 <= p <= getLength(), else EndOfFile.
    void setPosition(int64 p);
    // Moves by n bytes, backwards when negative; the result must stay within
    // [0, getLength()], else EndOfFile.
    void skip(int64 n);
    // True while at least one byte is left.
    bool hasMore() const { return m_pos < m_length; }

    uint8 readUInt8();
    int8 readInt8();
    bool readBool8();
    uint16 readUInt16();
    int16 readInt16();
    uint32 readUInt32();
    int32 readInt32();
    uint64 readUInt64();
    int64 readInt64();
    float32 readFloat32();
    float64 readFloat64();

    // Copies the next n bytes into dst (n >= 0).
    void readBytes(void* dst, int64 n);

    // Reads up to and including a zero byte; returns the text before it.
    // Choice: throws EndOfFile (position unchanged) when no zero byte comes
    // before the end.
    std::string readString();

    // Reads exactly n bytes and returns them cut at the first zero byte
    // (fixed-size name fields such as char[64]).
    std::string readString(int64 n);

    // The data itself (getLength() bytes).
    const uint8* getCArray() const { return m_data; }

private:
    // Throws EndOfFile unless n more bytes can be read.
    void need(int64 n) const;
    uint64 readLittleOrBig(int bytes);

    std::string m_filename;
    G3DEndian m_endian;
    std::vector<uint8> m_storage;
    const uint8* m_data = nullptr;
    int64 m_length = 0;
    int64 m_pos = 0;
};

}  // namespace G3D
