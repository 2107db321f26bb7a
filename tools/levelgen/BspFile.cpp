/*
 * Produces the byte image of a version-46 BSP file. It starts with an 8-byte header and a
 * zero-filled directory of offset/length pairs. Each lump is then appended in lump order, first
 * padded to a 4-byte boundary, and its directory entry is filled in once its length is known. Lump
 * records are copied straight from the packed structs, so the bytes follow host order, and
 * serialize refuses big-endian hosts. setTextureName fills the fixed-size texture name field.
 */
#include "BspFile.h"

#include <cstring>
#include <stdexcept>

namespace levelgen {

namespace {

// Stores v little-endian over bytes that already exist; out must already hold at least at + 4
// bytes.
void putInt(std::vector<uint8_t>& out, size_t at, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

template <class T>
void appendRecords(std::vector<uint8_t>& out, const std::vector<T>& records) {
    // Copies the packed records byte for byte. memcpy is skipped for an empty vector, where
    // &out[at] would index one past the end.
    const size_t n = records.size() * sizeof(T);
    const size_t at = out.size();
    out.resize(at + n);
    if (n > 0) std::memcpy(&out[at], records.data(), n);
}

// The low byte of the value 1 comes first only on a little-endian host.
bool hostIsLittleEndian() {
    const uint16_t probe = 1;
    uint8_t first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

}  // namespace

void setTextureName(FileTexture& texture, const std::string& name) {
    std::memset(texture.name, 0, sizeof(texture.name));
    // At most 63 bytes are copied after zeroing, so the last byte stays zero and the name is
    // always terminated; a 70-character name keeps its first 63.
    std::memcpy(texture.name, name.data(), std::min<size_t>(name.size(), sizeof(texture.name) - 1));
}

std::vector<uint8_t> BspFile::serialize() const {
    // Records are copied as they lie in memory.
    if (!hostIsLittleEndian()) throw std::runtime_error("levelgen: BSP files are written on little-endian hosts only");

    // 17 directory entries of 8 bytes follow the 8-byte header: 144 zeroed bytes, filled in as
    // each lump is written.
    std::vector<uint8_t> out(8 + 8 * LUMP_COUNT, 0);
    std::memcpy(&out[0], "IBSP", 4);
    // Version number after the magic.
    putInt(out, 4, 46);

    for (int lump = 0; lump < LUMP_COUNT; ++lump) {
        while (out.size() % 4 != 0) out.push_back(0);
        // The start is taken after padding, so every lump offset is a multiple of 4.
        const size_t start = out.size();
        switch (lump) {
        case LUMP_ENTITIES:
            out.insert(out.end(), entities.begin(), entities.end());
            // The terminating zero means even an empty entity string gives a 1-byte lump.
            out.push_back(0);
            break;
        case LUMP_TEXTURES: appendRecords(out, textures); break;
        case LUMP_PLANES: appendRecords(out, planes); break;
        case LUMP_NODES: appendRecords(out, nodes); break;
        case LUMP_LEAVES: appendRecords(out, leaves); break;
        case LUMP_LEAF_FACES: appendRecords(out, leafFaces); break;
        case LUMP_LEAF_BRUSHES: appendRecords(out, leafBrushes); break;
        case LUMP_MODELS: appendRecords(out, models); break;
        case LUMP_BRUSHES: appendRecords(out, brushes); break;
        case LUMP_BRUSH_SIDES: appendRecords(out, brushSides); break;
        case LUMP_VERTICES: appendRecords(out, vertices); break;
        case LUMP_MESH_VERTICES: appendRecords(out, meshVertices); break;
        // The effects lump gets an offset but zero length.
        case LUMP_EFFECTS: break;
        case LUMP_FACES: appendRecords(out, faces); break;
        case LUMP_LIGHT_MAPS: appendRecords(out, lightMaps); break;
        case LUMP_LIGHT_GRID: appendRecords(out, lightGrid); break;
        case LUMP_VISIBILITY:
            if (!visRows.empty()) {
                // Room for the two header integers is made first, then they are written at the
                // lump start, before the rows; with no rows the lump stays empty.
                out.resize(out.size() + 8);
                putInt(out, start, visClusters);
                putInt(out, start + 4, visBytesPerRow);
                appendRecords(out, visRows);
            }
            break;
        }
        // The length counts only this lump's bytes; padding before the next lump is added on the
        // next pass.
        putInt(out, lumpDirectoryOffset(lump), static_cast<int32_t>(start));
        putInt(out, lumpDirectoryOffset(lump) + 4, static_cast<int32_t>(out.size() - start));
    }
    return out;
}

}  // namespace levelgen
