// Fuzz target: the AMC motion reader, for a fixed small ASF skeleton.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "common/fuzz_target.h"
#include "vosk/humanoid_skeleton.h"

namespace {

// The root has three bones: a carries three rotation channels, b one and c none, and a is the
// parent of both b and c, so motion lines meet channel counts of three, one and zero.
const char* const SKELETON =
    ":version 1.10\n:name F\n:units mass 1 length 1 angle deg\n:documentation\n"
    ":root order TX TY TZ RX RY RZ axis XYZ position 0 0 0 orientation 0 0 0\n"
    ":bonedata\n"
    "begin id 1 name a direction 0 1 0 length 15 axis 0 0 90 XYZ dof rx ry rz end\n"
    "begin id 2 name b direction 1 0 0 length 15 axis 0 0 0 XYZ dof rz end\n"
    "begin id 3 name c direction 1 0 0 length 15 axis 0 0 0 XYZ end\n"
    ":hierarchy\nbegin\nroot a\na b c\nend\n";

const vosk::MotionChannels& channels() {
    // Built once, on the first call, and shared by every later input; the skeleton is read with
    // the sliding channel off.
    static const vosk::MotionChannels c = vosk::MotionChannels::fromSkeleton(
        vosk::readASFSkeleton(vosk::SkeletonSource::string("fuzz.asf", SKELETON), false));
    return c;
}

}  // namespace

int fuzzOneInput(const uint8_t* data, size_t size) {
    // The explicit size keeps embedded NUL bytes in the text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        // Only std::runtime_error is taken as a refusal; any other exception leaves the target.
        vosk::readAMCMotion(vosk::SkeletonSource::string("fuzz.amc", text), channels());
    } catch (const std::runtime_error&) {
    }
    return 0;
}
