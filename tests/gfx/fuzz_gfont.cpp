// Fuzz target: the ".fnt" reader must reject any byte string without
// crashing, reading out of bounds or allocating without limit.
#include <cstddef>
#include <cstdint>
#include <string>

#include "G3D/GFont.h"
#include "common/fuzz_target.h"

int fuzzOneInput(const uint8_t* data, size_t size) {
    try {
        G3D::GFontRef f = G3D::GFont::fromMemory("fuzz.fnt", data, size);
        f->get2DStringBounds("Hello, world!\x01\xff", 12);
    } catch (const G3D::GFont::Error&) {
    }
    return 0;
}
