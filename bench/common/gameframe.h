// The game-frame harness of the robot and humanoid benchmarks: a fresh World
// on a flat ground, the game's 60 Hz frame (two physics half steps, then
// every controller's step), and the simulated-time rate counter.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "G3D/CoordinateFrame.h"
#include "G3D/Plane.h"
#include "G3D/Shape.h"
#include "G3D/Vector3.h"
#include "vosk/entity.h"
#include "vosk/world.h"

namespace benchframe {

// One frame of the game (seconds).
constexpr double FRAME_TIME = 1.0 / 60.0;

// Destroys the World and makes a fresh one with gravity 9.8 down and a static
// ground plane y = 0 (the entity "Ground").
inline vosk::World* freshWorldOnGround() {
    vosk::World::destroyInstance();
    vosk::World* world = vosk::World::instance();
    world->setGravity(G3D::Vector3(0, -9.8f, 0));
    vosk::EntityRef ground = new vosk::Entity("Ground", "root", false, false, true);
    ground->addGeometry("root", new G3D::PlaneShape(G3D::Plane(G3D::Vector3(0, 1, 0), G3D::Vector3(0, 0, 0))), 1);
    world->insertEntity(ground, G3D::CoordinateFrame());
    return world;
}

// One frame of the game: two physics half steps, then onSimulation of every
// controller (a container of pointers to controllers).
template <class Controllers>
void gameFrame(vosk::World* world, Controllers& controllers) {
    world->simulate(FRAME_TIME / 2);
    world->simulate(FRAME_TIME / 2);
    for (auto& c : controllers) c->onSimulation(FRAME_TIME, FRAME_TIME, FRAME_TIME);
}

// Reports frames game frames as the counter "simulated_s_per_wall_s".
inline void reportSimulatedRate(benchmark::State& state, int64_t frames) {
    state.counters["simulated_s_per_wall_s"] =
        benchmark::Counter(static_cast<double>(frames) * FRAME_TIME, benchmark::Counter::kIsRate);
}

}  // namespace benchframe
