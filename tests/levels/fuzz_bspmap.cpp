// Feeds arbitrary bytes to the BSP loader: every input must be loaded or
// refused without reading out of bounds.
#include <cstddef>
#include <cstdint>

#include "common/fuzz_target.h"
#include "harness/level_triangles.h"
#include "vosk/q3map/bspmap.h"

int fuzzOneInput(const uint8_t* data, size_t size) {
    BSPMAP::Map map;
    map.makeTextures = false;
    if (map.loadFromMemory(data, size, "fuzz-nowhere/", "fuzz.bsp")) {
        // Walk what was loaded the way the game does.
        const harness::LevelTriangles t = harness::exportTriangles(map);
        for (int i = 0; i < t.indices.size(); ++i) {
            if (t.indices[i] < 0 || t.indices[i] >= t.positions.size()) __builtin_trap();
        }
        const int leaf = map.findLeaf(map.startPosition);
        if (leaf >= 0) (void)map.isClusterVisible(map.leaves[leaf].cluster, 0);
        map.trace(map.startPosition, map.startPosition + G3D::Vector3(1, -2, 1), G3D::Vector3(0.2f, 0.2f, 0.2f));
    }
    return 0;
}
