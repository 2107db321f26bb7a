// What the BVH readers cost per input byte on the costliest BVH motions of
// harness/worst_bvh.h, at 15 KB and 60 KB: the skeleton and then the MOTION
// section of one text, as the engine humanoid reads a BVH motion for its own
// skeleton. A reader that keeps in every frame what the text has once (a bone's
// name, the rotation of a bone without channels) shows its peak per byte
// climbing fourfold from one size to the next.
#include <benchmark/benchmark.h>

#include <string>

#include "common/reader_cost.h"
#include "harness/worst_bvh.h"
#include "vosk/humanoid_skeleton.h"
#include "vosk/settings.h"

using namespace vosk;

namespace {

void readSkeletonAndMotion(const std::string& text) {
    const SkeletonSource source = SkeletonSource::string("worst.bvh", text);
    const MotionData motion = readBVHMotion(source, MotionChannels::fromSkeleton(readBVHSkeleton(source)));
    benchmark::DoNotOptimize(motion.frames.size());
}

// One JOINT with a name as long as the readers allow over frames of one value.
void BVHLongBoneNameOverFrames(benchmark::State& state) {
    const std::string text =
        harness::longBoneNameBVH(static_cast<size_t>(state.range(0)), SkeletonFiles::maxBoneNameLength);
    benchreaders::measureReaderCost(state, text, readSkeletonAndMotion);
}

// JOINTs without channels (up to the bone limit) over frames of one root value.
void BVHBonesWithoutChannelsOverFrames(benchmark::State& state) {
    const std::string text =
        harness::bonesWithoutChannelsBVH(static_cast<size_t>(state.range(0)), SkeletonFiles::maxBones - 1);
    benchreaders::measureReaderCost(state, text, readSkeletonAndMotion);
}

}  // namespace

BENCHMARK(BVHLongBoneNameOverFrames)->Arg(15 * 1024)->Arg(60 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BVHBonesWithoutChannelsOverFrames)->Arg(15 * 1024)->Arg(60 * 1024)->Unit(benchmark::kMillisecond);
