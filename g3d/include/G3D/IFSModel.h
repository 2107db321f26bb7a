// IFSModel: reads indexed triangle meshes from IFS and PLY2 files.
//
// IFS layout of this project (choice; written by tools/ and read here), all
// numbers little-endian, strings null-terminated 8-bit text:
//   "IFS"  float32 1.0  <model name>
//   "VERTICES"  uint32 n  then n x (float32 x, y, z)
//   "TRIANGLES" uint32 m  then m x (uint32 a, b, c)
//   optionally "TEXTURECOORD" uint32 n (the vertex count) then n x (float32 u, v)
// PLY2 (text): vertex count, face count, one "x y z" line per vertex, one
// "3 a b c" line per face.
#pragma once

#include <stdexcept>
#include <string>

#include "G3D/Array.h"
#include "G3D/platform.h"
#include "G3D/Vector2.h"
#include "G3D/Vector3.h"

namespace G3D {

class IFSModel {
public:
    // The most a model read here may have. Counts in the file are uint32,
    // but a model is drawn whole every frame: a million vertices is over
    // 6000 times the game's largest model (sphere.ifs, 162 vertices).
    static constexpr int MAX_VERTICES = 1 << 20;
    // Two triangles a vertex, as a closed mesh has.
    static constexpr int MAX_TRIANGLES = 2 * MAX_VERTICES;
    // 45 MB: 20 bytes a vertex (position, texture coordinate) and 12 a
    // triangle at those limits, and 1 MB for the tags and the model name.
    static constexpr int64 MAX_IFS_BYTES =
        20 * int64(MAX_VERTICES) + 12 * int64(MAX_TRIANGLES) + (int64(1) << 20);
    // 265 MB: 24 bytes a number (a float in full, "%.17g", and a separator),
    // 3 a vertex and 4 a triangle ("3 a b c"), and 1 MB for the two counts.
    static constexpr int64 MAX_PLY2_BYTES =
        24 * (3 * int64(MAX_VERTICES) + 4 * int64(MAX_TRIANGLES)) + (int64(1) << 20);

    // A file that does not follow the layout: what() names the file and what
    // was expected where.
    class Error : public std::runtime_error {
    public:
        Error(const std::string& filename, const std::string& problem);
        const std::string& filename() const { return m_filename; }

    private:
        std::string m_filename;
    };

    // Reads filename as PLY2 when its lower-cased name ends with ".ply2",
    // else as IFS, and records it as a used file. PLY2 gives the name
    // "" and no texture coordinates. Choice: a missing file, or one larger
    // than MAX_IFS_BYTES or MAX_PLY2_BYTES (unread), throws FileRefused, and
    // a corrupt one IFSModel::Error (every count and index is checked
    // against the file and the limits above), so a missing model fails
    // loudly.
    static void load(const std::string& filename, std::string& name,
                     Array<int>& indexArray, Array<Vector3>& vertexArray,
                     Array<Vector2>& texCoordArray);

    // The same readers on a file's bytes held in memory; filename only names
    // the source in errors and picks the format.
    static void loadFromMemory(const std::string& filename, const uint8* data, int64 length,
                               std::string& name, Array<int>& indexArray,
                               Array<Vector3>& vertexArray, Array<Vector2>& texCoordArray);

    // Writes our IFS layout (texture coordinates only when there is one per
    // vertex). Throws std::runtime_error when the file cannot be written.
    static void save(const std::string& filename, const std::string& name,
                     const Array<int>& indexArray, const Array<Vector3>& vertexArray,
                     const Array<Vector2>& texCoordArray);
};

}  // namespace G3D
