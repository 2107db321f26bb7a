// Feeds arbitrary bytes to the BSP loader: every input must be loaded or
// refused without reading out of bounds.
#include <cstddef>
#include <cstdint>

#include "common/fuzz_target.h"
#include "vosk/q3map/bspmap.h"

int fuzzOneInput(const uint8_t* data, size_t size) {
    BSPMAP::Map map;
    map.makeTextures = false;
    if (map.loadFromMemory(data, size, "fuzz-nowhere/", "fuzz.bsp")) {
        // Walk what was loaded the way the game does.
        G3D::Array<G3D::Vector3> positions, normals;
        G3D::Array<int> indices, textureIndices, lightmapIndices, texCoordIndices;
        G3D::Array<G3D::Vector2> textureCoords, lightmapCoords;
        G3D::Array<G3D::TextureRef> textures, lightmaps;
        map.getTriangles(positions, normals, indices, textureCoords, textureIndices, lightmapCoords, lightmapIndices,
                         texCoordIndices, textures, lightmaps);
        for (int i = 0; i < indices.size(); ++i) {
            if (indices[i] < 0 || indices[i] >= positions.size()) __builtin_trap();
        }
        const int leaf = map.findLeaf(map.startPosition);
        if (leaf >= 0) (void)map.isClusterVisible(map.leaves[leaf].cluster, 0);
        map.trace(map.startPosition, map.startPosition + G3D::Vector3(1, -2, 1), G3D::Vector3(0.2f, 0.2f, 0.2f));
    }
    return 0;
}
