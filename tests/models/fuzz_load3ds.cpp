// libFuzzer target: the 3DS reader on arbitrary bytes. Any input must end in
// success or a reported failure, never a crash or an out-of-bounds read.
#include <cstddef>
#include <cstdint>

#include "G3D/debugAssert.h"
#include "common/fuzz_target.h"
#include "vosk/articulatedmodel/load3ds.h"

int fuzzOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        G3D::setDebugPrintHook([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    Load3DS load;
    load.load("fuzz.3ds", data, G3D::int64(size));
    return 0;
}
