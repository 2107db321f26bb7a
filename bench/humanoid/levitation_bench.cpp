// Simulated seconds per wall second for 1 and 8 game humanoids standing
// under levitation on a plane: each iteration is one 60 Hz frame of the game
// (two physics half steps, then every controller's step).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "G3D/Plane.h"
#include "G3D/Shape.h"
#include "G3D/debugAssert.h"
#include "gamewindow.h"
#include "humanoidcharacter.h"
#include "vosk/world.h"

using namespace G3D;
using namespace vosk;

namespace {

void humanoidsUnderLevitation(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    World::destroyInstance();
    World* world = World::instance();
    world->setGravity(Vector3(0, -9.8f, 0));
    EntityRef ground = new Entity("Ground", "root", false, false, true);
    ground->addGeometry("root", new PlaneShape(Plane(Vector3(0, 1, 0), Vector3(0, 0, 0))), 1);
    world->insertEntity(ground, CoordinateFrame());

    std::vector<std::unique_ptr<SegmentedHumanoidController>> controllers;
    for (int i = 0; i < count; ++i) {
        HumanoidCharacterRef h = HumanoidCharacter::create("h" + std::to_string(i), "mocap/archery.bvh", true, false);
        world->insertEntity(h, CoordinateFrame(Vector3(2.0f * i, 1, 0)));
        controllers.emplace_back(new SegmentedHumanoidController(h));
    }

    const double frameTime = 1.0 / 60.0;
    int64_t frames = 0;
    for (auto _ : state) {
        world->simulate(frameTime / 2);
        world->simulate(frameTime / 2);
        for (auto& c : controllers) c->onSimulation(frameTime, frameTime, frameTime);
        ++frames;
    }
    state.counters["simulated_s_per_wall_s"] =
        benchmark::Counter(static_cast<double>(frames) * frameTime, benchmark::Counter::kIsRate);
    controllers.clear();
    World::destroyInstance();
}

}  // namespace

BENCHMARK(humanoidsUnderLevitation)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
