// Fuzz target: the BVH hierarchy reader and, for a hierarchy it accepts, the
// BVH motion reader on the same text.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "common/fuzz_target.h"
#include "vosk/humanoid_skeleton.h"

int fuzzOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const vosk::SkeletonDescription skeleton =
            vosk::readBVHSkeleton(vosk::SkeletonSource::string("fuzz.bvh", text));
        vosk::readBVHMotion(vosk::SkeletonSource::string("fuzz.bvh", text),
                            vosk::MotionChannels::fromSkeleton(skeleton));
    } catch (const std::runtime_error&) {
    }
    return 0;
}
