/*
 * Loads and saves triangle meshes in two formats: a little-endian binary IFS layout and
 * whitespace-separated PLY2 text, chosen only by whether the filename ends in ".ply2" in any
 * letter case. load reads the whole file through BinaryInput with a size cap for its format, then
 * loadFromMemory hands the bytes to readIFS or readPLY2, which fill the caller's name, index,
 * vertex and texture coordinate arrays. Both readers check each count against a limit and against
 * the bytes left before resizing an array, and check every index against the vertex count. Every
 * problem is thrown as IFSModel::Error naming the file. save writes the IFS layout that readIFS
 * expects, section by section.
 */
#include "G3D/IFSModel.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "G3D/BinaryInput.h"
#include "G3D/BinaryOutput.h"
#include "G3D/stringutils.h"

namespace G3D {

namespace {

// Written by save and the only value readIFS accepts; the comparison is an exact float compare.
const float IFS_VERSION = 1.0f;

// The name is lowercased first, so "MESH.PLY2" also counts. The same test picks both the size cap
// in load and the reader in loadFromMemory.
bool isPLY2(const std::string& filename) { return endsWith(toLower(filename), ".ply2"); }

// Bounds-checked little-endian reader over a byte range. Every read names
// what was expected when the data runs out.
class ByteReader {
public:
    // Keeps a pointer into the caller's bytes, which must outlive the reader; m_pos starts at 0
    // and only moves forward.
    ByteReader(const std::string& filename, const uint8* data, int64 length)
        : m_filename(filename), m_data(data), m_length(length), m_pos(0) {}

    int64 remaining() const { return m_length - m_pos; }
    bool atEnd() const { return m_pos >= m_length; }

    // Assembles the bytes low first, so 01 00 00 00 reads as 1. need runs before any byte is
    // touched, so a short tail fails instead of reading past m_length.
    uint32 readUInt32(const char* what) {
        need(4, what);
        uint32 v = uint32(m_data[m_pos]) | (uint32(m_data[m_pos + 1]) << 8) |
                   (uint32(m_data[m_pos + 2]) << 16) | (uint32(m_data[m_pos + 3]) << 24);
        m_pos += 4;
        return v;
    }

    // The four bytes are reinterpreted as a float through memcpy; NaN and infinities are refused.
    // The reported byte is m_pos - 4 because readUInt32 has already advanced past the value.
    float readFloat32(const char* what) {
        const uint32 bits = readUInt32(what);
        float f;
        std::memcpy(&f, &bits, 4);
        if (!std::isfinite(f)) {
            fail(format("%s is not a finite number at byte %lld", what, (long long)(m_pos - 4)));
        }
        return f;
    }

    // The search for the terminating zero is limited to the remaining bytes; at the end of data
    // remaining() is 0, so nothing is found and it fails as unterminated. The returned text
    // excludes the zero, and the position moves past it.
    std::string readString(const char* what) {
        const void* end = std::memchr(m_data + m_pos, 0, size_t(remaining()));
        if (end == nullptr) {
            fail(format("unterminated string (expected %s) at byte %lld", what, (long long)m_pos));
        }
        const int64 n = static_cast<const uint8*>(end) - (m_data + m_pos);
        std::string s(reinterpret_cast<const char*>(m_data + m_pos), size_t(n));
        m_pos += n + 1;
        return s;
    }

    // The start position is kept so the error points at the string's first byte; the text found is
    // shortened to 32 characters for the message.
    void expectString(const char* expected) {
        const int64 at = m_pos;
        const std::string s = readString(expected);
        if (s != expected) {
            fail(format("expected \"%s\" at byte %lld, found \"%s\"", expected, (long long)at,
                        messageText(s, 32).c_str()));
        }
    }

    // A count of at most maxCount records of recordBytes each that must fit
    // in what is left.
    int readCount(const char* what, int64 recordBytes, int maxCount) {
        const int64 at = m_pos;
        const uint32 n = readUInt32(what);
        if (n > uint32(maxCount)) {
            fail(format("%s count %u at byte %lld is above the limit of %d", what, unsigned(n),
                        (long long)at, maxCount));
        }
        // The product is formed in int64, so even the largest uint32 count times 12 cannot
        // overflow. Example: 1000 vertices of 12 bytes need 12000 bytes left, or the count fails
        // before any array is resized.
        if (int64(n) * recordBytes > remaining()) {
            fail(format("%s count %u at byte %lld exceeds the file size", what, unsigned(n),
                        (long long)at));
        }
        return int(n);
    }

    // All failures in a reader go through here, so each becomes an IFSModel::Error carrying the
    // filename.
    [[noreturn]] void fail(const std::string& problem) const {
        throw IFSModel::Error(m_filename, problem);
    }

private:
    // The message names where the data ends (m_length), not the current position.
    void need(int64 n, const char* what) const {
        if (remaining() < n) {
            fail(format("file ends at byte %lld where %s was expected", (long long)m_length, what));
        }
    }

    std::string m_filename;
    const uint8* m_data;
    int64 m_length;
    int64 m_pos;
};

// Expects the string "IFS", a float version, the model name, "VERTICES", a count and three floats
// per vertex, "TRIANGLES", a count and three uint32 indices per triangle, then optionally
// "TEXTURECOORD", a count and two floats per coordinate. Any bytes after that fail.
void readIFS(const std::string& filename, const uint8* data, int64 length, std::string& name,
             Array<int>& indexArray, Array<Vector3>& vertexArray, Array<Vector2>& texCoordArray) {
    ByteReader in(filename, data, length);
    in.expectString("IFS");
    const float version = in.readFloat32("the version");
    if (version != IFS_VERSION) {
        in.fail(format("unsupported version %g (expected 1.0)", double(version)));
    }
    name = in.readString("the model name");

    in.expectString("VERTICES");
    // Both a vertex (three floats) and a triangle (three uint32 indices) take 12 bytes.
    const int n = in.readCount("vertex", 12, IFSModel::MAX_VERTICES);
    vertexArray.resize(n);
    for (int i = 0; i < n; ++i) {
        const float x = in.readFloat32("a vertex x");
        const float y = in.readFloat32("a vertex y");
        const float z = in.readFloat32("a vertex z");
        vertexArray[i] = Vector3(x, y, z);
    }

    in.expectString("TRIANGLES");
    const int m = in.readCount("triangle", 12, IFSModel::MAX_TRIANGLES);
    indexArray.resize(3 * m);
    for (int i = 0; i < 3 * m; ++i) {
        const uint32 v = in.readUInt32("a triangle index");
        // The unsigned compare refuses any index at or above the vertex count; with no vertices,
        // every triangle fails.
        if (v >= uint32(n)) {
            in.fail(format("triangle %d names vertex %u of %d", i / 3, unsigned(v), n));
        }
        indexArray[i] = int(v);
    }

    texCoordArray.clear();
    // The texture section is read only if bytes remain after the triangles, and its count must
    // match the vertex count exactly.
    if (!in.atEnd()) {
        in.expectString("TEXTURECOORD");
        const int t = in.readCount("texture coordinate", 8, IFSModel::MAX_VERTICES);
        if (t != n) {
            in.fail(format("%d texture coordinates for %d vertices", t, n));
        }
        texCoordArray.resize(t);
        for (int i = 0; i < t; ++i) {
            const float u = in.readFloat32("a texture coordinate u");
            const float v = in.readFloat32("a texture coordinate v");
            texCoordArray[i] = Vector2(u, v);
        }
    }
    if (!in.atEnd()) {
        in.fail(format("%lld unexpected bytes after the model", (long long)in.remaining()));
    }
}

// Whitespace-separated numbers of a PLY2 file.
class PLY2Reader {
public:
    // The bytes are copied into m_text so that c_str() supplies the terminating zero at which
    // strtol and strtod stop. m_pos is declared after m_text, so it is initialised from the
    // finished string.
    PLY2Reader(const std::string& filename, const uint8* data, int64 length)
        : m_filename(filename), m_text(reinterpret_cast<const char*>(data), size_t(length)),
          m_pos(m_text.c_str()) {}

    // errno is cleared so that ERANGE reflects only this call. The token must end at whitespace or
    // the end of the text, so "12abc" fails, while a leading sign is accepted.
    long readInteger(const char* what) {
        skipSpace(what);
        errno = 0;
        char* end = nullptr;
        const long v = std::strtol(m_pos, &end, 10);
        if (end == m_pos || errno == ERANGE || !endsToken(end)) {
            fail(format("expected %s (an integer) at byte %lld", what, offset()));
        }
        m_pos = end;
        return v;
    }

    // Finiteness is tested after narrowing to float, so "1e300" parses as a double but fails here.
    float readFloat(const char* what) {
        skipSpace(what);
        char* end = nullptr;
        const double v = std::strtod(m_pos, &end);
        if (end == m_pos || !endsToken(end) || !std::isfinite(float(v))) {
            fail(format("expected %s (a finite number) at byte %lld", what, offset()));
        }
        m_pos = end;
        return float(v);
    }

    // Skips trailing whitespace; it returns true only once the position reaches the full text
    // size, so an embedded zero byte before the end counts as leftover text.
    bool atEnd() {
        while (*m_pos && isSpace(*m_pos)) ++m_pos;
        return offset() >= (long long)m_text.size();
    }

    int64 bytesLeft() const { return int64(m_text.size()) - offset(); }

    [[noreturn]] void fail(const std::string& problem) const {
        throw IFSModel::Error(m_filename, problem);
    }

private:
    static bool isSpace(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    }
    bool endsToken(const char* end) const { return *end == '\0' || isSpace(*end); }
    long long offset() const { return (long long)(m_pos - m_text.c_str()); }

    // Stops at the end of the text or at an embedded zero byte, either of which fails as the file
    // ending.
    void skipSpace(const char* what) {
        while (*m_pos && isSpace(*m_pos)) ++m_pos;
        if (offset() >= (long long)m_text.size() || *m_pos == '\0') {
            fail(format("file ends where %s was expected", what));
        }
    }

    std::string m_filename;
    std::string m_text;
    const char* m_pos;
};

// Expects a vertex count, a face count, x y z for each vertex, then each face as a corner count of
// 3 and three indices. PLY2 carries no name or texture coordinates, so the name becomes empty and
// the texture array is cleared.
void readPLY2(const std::string& filename, const uint8* data, int64 length, std::string& name,
              Array<int>& indexArray, Array<Vector3>& vertexArray, Array<Vector2>& texCoordArray) {
    PLY2Reader in(filename, data, length);
    const long n = in.readInteger("the vertex count");
    const long m = in.readInteger("the face count");
    // Negative counts pass this test and are refused by the next one; after both, the counts fit
    // the int conversions used for resizing.
    if (n > IFSModel::MAX_VERTICES || m > IFSModel::MAX_TRIANGLES) {
        in.fail(format("vertex count %ld or face count %ld is above the limit of %d vertices and %d faces", n,
                       m, IFSModel::MAX_VERTICES, IFSModel::MAX_TRIANGLES));
    }
    // Every number takes at least two bytes (a digit and a separator).
    if (n < 0 || m < 0 || n > in.bytesLeft() / 6 || m > in.bytesLeft() / 8) {
        // A vertex has three numbers and so needs at least 6 bytes, and a face has four and needs
        // at least 8. Example: with 600 bytes left, more than 100 vertices or more than 75 faces
        // are refused before any resize.
        in.fail(format("vertex count %ld or face count %ld does not fit the file", n, m));
    }
    name = "";
    vertexArray.resize(int(n));
    for (long i = 0; i < n; ++i) {
        const float x = in.readFloat("a vertex x");
        const float y = in.readFloat("a vertex y");
        const float z = in.readFloat("a vertex z");
        vertexArray[int(i)] = Vector3(x, y, z);
    }
    indexArray.resize(int(3 * m));
    for (long f = 0; f < m; ++f) {
        // Any corner count other than 3 fails, so polygons are never split into triangles.
        const long corners = in.readInteger("a face's corner count");
        if (corners != 3) {
            in.fail(format("face %ld has %ld corners (only triangles are read)", f, corners));
        }
        for (int k = 0; k < 3; ++k) {
            const long v = in.readInteger("a face's vertex index");
            if (v < 0 || v >= n) {
                in.fail(format("face %ld names vertex %ld of %ld", f, v, n));
            }
            indexArray[int(3 * f + k)] = int(v);
        }
    }
    if (!in.atEnd()) {
        in.fail("unexpected text after the last face");
    }
    texCoordArray.clear();
}

}  // namespace

// The stored filename is kept apart from the full message "Corrupt model file "<name>":
// <problem>".
IFSModel::Error::Error(const std::string& filename, const std::string& problem)
    : std::runtime_error(format("Corrupt model file \"%s\": %s", filename.c_str(), problem.c_str())),
      m_filename(filename) {}

// The format is chosen from the filename alone, not from the contents, so the bytes need not come
// from that file.
void IFSModel::loadFromMemory(const std::string& filename, const uint8* data, int64 length,
                              std::string& name, Array<int>& indexArray,
                              Array<Vector3>& vertexArray, Array<Vector2>& texCoordArray) {
    if (isPLY2(filename)) {
        readPLY2(filename, data, length, name, indexArray, vertexArray, texCoordArray);
    } else {
        readIFS(filename, data, length, name, indexArray, vertexArray, texCoordArray);
    }
}

void IFSModel::load(const std::string& filename, std::string& name, Array<int>& indexArray,
                    Array<Vector3>& vertexArray, Array<Vector2>& texCoordArray) {
    // Opens, reads whole and records the file; throws FileRefused, also
    // from its size.
    BinaryInput file(filename, G3D_LITTLE_ENDIAN, false, isPLY2(filename) ? MAX_PLY2_BYTES : MAX_IFS_BYTES);
    // The file buffer lives until load returns, so the pointer stays valid for the whole parse.
    loadFromMemory(filename, file.getCArray(), file.getLength(), name, indexArray, vertexArray,
                   texCoordArray);
}

// No indices or values are checked here. The triangle count is the index count divided by 3, and
// the loop stops at the last full triple, so one or two leftover indices are dropped on both
// counts. The texture section is written only when its size equals a non-zero vertex count, which
// matches what readIFS accepts.
void IFSModel::save(const std::string& filename, const std::string& name,
                    const Array<int>& indexArray, const Array<Vector3>& vertexArray,
                    const Array<Vector2>& texCoordArray) {
    BinaryOutput out(filename, G3D_LITTLE_ENDIAN);
    out.writeString("IFS");
    out.writeFloat32(IFS_VERSION);
    out.writeString(name);
    out.writeString("VERTICES");
    out.writeUInt32(uint32(vertexArray.size()));
    for (const Vector3& v : vertexArray) {
        out.writeFloat32(v.x);
        out.writeFloat32(v.y);
        out.writeFloat32(v.z);
    }
    out.writeString("TRIANGLES");
    out.writeUInt32(uint32(indexArray.size() / 3));
    for (int i = 0; i + 2 < indexArray.size(); i += 3) {
        out.writeUInt32(uint32(indexArray[i]));
        out.writeUInt32(uint32(indexArray[i + 1]));
        out.writeUInt32(uint32(indexArray[i + 2]));
    }
    if (texCoordArray.size() == vertexArray.size() && vertexArray.size() > 0) {
        out.writeString("TEXTURECOORD");
        out.writeUInt32(uint32(texCoordArray.size()));
        for (const Vector2& t : texCoordArray) {
            out.writeFloat32(t.x);
            out.writeFloat32(t.y);
        }
    }
    out.commit();
}

}  // namespace G3D
