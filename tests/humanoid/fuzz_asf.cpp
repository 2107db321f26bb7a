// Fuzz target: the ASF skeleton reader, with and without the sliding channel.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "common/fuzz_target.h"
#include "vosk/humanoid_skeleton.h"

int fuzzOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (int allowSlide = 0; allowSlide < 2; ++allowSlide) {
        try {
            vosk::readASFSkeleton(vosk::SkeletonSource::string("fuzz.asf", text), allowSlide != 0);
        } catch (const std::runtime_error&) {
        }
    }
    return 0;
}
