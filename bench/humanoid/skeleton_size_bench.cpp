// What a skeleton's size costs the game: the game's humanoid (mocap/archery.bvh)
// grown by extra joints, either side by side under the chest (wide: every
// extra bone overlaps every other) or as one chain there (deep), up to the
// limits of vosk/settings.h (SkeletonFiles::maxBones and maxDepth; raise them
// to measure past). Each is built as the menus build it (with the segmented
// controller) and played on a plane from 2 units up. Prints the build time
// and the mean and worst game frame (two physics half steps and the
// controller's step) over the first frames, the fall and the landing. A 60 Hz
// frame has 16.7 ms for these and the drawing.
//
// Usage: skeleton_size_bench [frames]   (default 120; the smoke run uses 2)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "G3D/fileutils.h"
#include "common/gameframe.h"
#include "harness/grown_skeleton.h"
#include "harness/scratch_folder.h"
#include "gamewindow.h"
#include "humanoidcharacter.h"
#include "vosk/humanoid_skeleton.h"
#include "vosk/settings.h"
#include "vosk/world.h"

using namespace G3D;
using namespace vosk;

namespace {

typedef std::chrono::steady_clock Clock;

const char* const humanoidFile = "mocap/archery.bvh";

double millisecondsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void measure(const std::string& humanoid, const char* shape, int extra, int frames) {
    static const std::string folder = harness::makeScratchFolder("skeleton_size_bench");
    const std::string file = folder + "/grown.bvh";
    std::ofstream(file, std::ios::binary) << harness::grownSkeleton(humanoid, "LeftCollar", extra, shape[0] == 'd');
    World* world = benchframe::freshWorldOnGround();

    const Clock::time_point built = Clock::now();
    HumanoidCharacterRef robot = HumanoidCharacter::create("Player1", file, true, false);
    std::vector<std::unique_ptr<SegmentedHumanoidController>> controllers;
    controllers.emplace_back(new SegmentedHumanoidController(robot));
    world->insertEntity(robot, CoordinateFrame(Vector3(0, 2, 0)));
    const double buildMs = millisecondsSince(built);

    double totalMs = 0, worstMs = 0;
    for (int f = 0; f < frames; ++f) {
        const Clock::time_point t0 = Clock::now();
        benchframe::gameFrame(world, controllers);
        const double ms = millisecondsSince(t0);
        totalMs += ms;
        worstMs = std::max(worstMs, ms);
    }
    std::printf("%6s %6d %6d %10.1f %10.2f %10.2f\n", shape, extra, robot->boneTable.size(), buildMs,
                totalMs / frames, worstMs);
    std::fflush(stdout);
    controllers.clear();
    robot = nullptr;
    World::destroyInstance();
}

// How many levels below the ROOT the bone named name lies in d.
int depthOf(const SkeletonDescription& d, const std::string& name) {
    int depth = 0;
    for (int b = d.findBone(name); b >= 0 && d.bones[b].parent >= 0; b = d.bones[b].parent) ++depth;
    return depth;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
    setHeadlessWindowSize(1024, 768);
    const std::string humanoid = G3D::readWholeFile(humanoidFile);
    const SkeletonDescription d = readBVHSkeleton(SkeletonSource::file(humanoidFile));
    // The extra joints that reach the limits: the bone count, and the depth
    // (the chain's first joint takes LeftCollar's level).
    const int wideLimit = SkeletonFiles::maxBones - d.bones.size();
    const int deepLimit = SkeletonFiles::maxDepth - depthOf(d, "LeftCollar") + 1;
    std::printf("The humanoid with extra joints, %d game frames from 2 units up (ms)\n", frames);
    std::printf("%6s %6s %6s %10s %10s %10s\n", "shape", "extra", "bones", "build", "mean frame", "worst frame");
    for (int extra : {0, wideLimit / 4, wideLimit / 2, wideLimit}) measure(humanoid, "wide", extra, frames);
    for (int extra : {deepLimit / 4, deepLimit / 2, deepLimit}) measure(humanoid, "deep", extra, frames);
    return 0;
}
