// Simulated seconds per wall second for 1 and 8 game humanoids standing
// under levitation on a plane: each iteration is one 60 Hz frame of the game
// (two physics half steps, then every controller's step).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "common/gameframe.h"
#include "G3D/debugAssert.h"
#include "gamewindow.h"
#include "humanoidcharacter.h"
#include "vosk/world.h"

using namespace G3D;
using namespace vosk;

namespace {

void humanoidsUnderLevitation(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    World* world = benchframe::freshWorldOnGround();

    std::vector<std::unique_ptr<SegmentedHumanoidController>> controllers;
    for (int i = 0; i < count; ++i) {
        HumanoidCharacterRef h = HumanoidCharacter::create("h" + std::to_string(i), "mocap/archery.bvh", true, false);
        world->insertEntity(h, CoordinateFrame(Vector3(2.0f * i, 1, 0)));
        controllers.emplace_back(new SegmentedHumanoidController(h));
    }

    int64_t frames = 0;
    for (auto _ : state) {
        benchframe::gameFrame(world, controllers);
        ++frames;
    }
    benchframe::reportSimulatedRate(state, frames);
    controllers.clear();
    World::destroyInstance();
}

}  // namespace

BENCHMARK(humanoidsUnderLevitation)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
