// The game's indexed triangle mesh file (".ifs"). Layout, little-endian,
// strings zero-terminated:
//   "IFS", float32 1.0, model name,
//   "VERTICES", u32 n, n x (x, y, z) float32,
//   "TRIANGLES", u32 m, m x (a, b, c) u32,
//   optionally "TEXTURECOORD", u32 n (the vertex count), n x (s, t) float32.
// Triangles wind counter-clockwise seen from outside. Texture coordinate
// t = 0 is the top row of the image.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct IfsMesh {
    std::string name;
    std::vector<std::array<float, 3>> vertices;
    // Three vertex indices per triangle.
    std::vector<uint32_t> indices;
    // Empty, or one (s, t) per vertex.
    std::vector<std::array<float, 2>> texCoords;

    // Appends a vertex and returns its index.
    uint32_t addVertex(float x, float y, float z);
    uint32_t addVertex(float x, float y, float z, float s, float t);
    void addTriangle(uint32_t a, uint32_t b, uint32_t c);
};

// The ".ifs" bytes of a mesh; throws std::runtime_error when texCoords is
// neither empty nor one per vertex, or an index is out of range.
std::vector<uint8_t> encodeIfs(const IfsMesh& mesh);
// Parses ".ifs" bytes, checking every count against the data length and
// every index against the vertex count; throws naming source.
IfsMesh decodeIfs(const std::vector<uint8_t>& bytes, const std::string& source);

} // namespace tools
