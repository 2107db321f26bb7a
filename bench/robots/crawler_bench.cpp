// Simulated seconds per wall second for 1, 2, 8 and 32 crawlers walking on a
// plane under their computer controllers (the soccer scene has two robots and
// a ball). Each iteration is one 60 Hz frame of the game: two physics half
// steps, then every controller's step.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "common/gameframe.h"
#include "automatedcrawlercontroller.h"
#include "crawlercharacter.h"
#include "vosk/world.h"

using namespace G3D;
using namespace vosk;

namespace {

void crawlersWalking(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    World* world = benchframe::freshWorldOnGround();

    // Side by side, 1.5 apart, walking forward and back in turns of 10 s
    // (about 9 units each way), so they stay on the 50-wide plane however
    // long the run.
    std::vector<std::unique_ptr<AutomatedCrawlerController>> controllers;
    for (int i = 0; i < count; ++i) {
        const float x = 1.5f * (i % 16) - 12;
        const float z = -1.5f + 3.0f * (i / 16);
        CrawlerCharacterRef c = CrawlerCharacter::create("crawler" + std::to_string(i));
        world->insertEntity(c, CoordinateFrame(Vector3(x, 1.2f, z)));
        controllers.emplace_back(new AutomatedCrawlerController(c));
        controllers.back()->setTarget(Vector3(x, 0, 1000));
        controllers.back()->activate();
    }

    int64_t frames = 0;
    for (auto _ : state) {
        benchframe::gameFrame(world, controllers);
        ++frames;
        if (frames % 600 == 0) {
            const float ahead = (frames / 600) % 2 == 0 ? 1000.0f : -1000.0f;
            for (auto& c : controllers) c->setTarget(Vector3(c->getTarget().x, 0, ahead));
        }
    }
    benchframe::reportSimulatedRate(state, frames);
    controllers.clear();
    World::destroyInstance();
}

}  // namespace

BENCHMARK(crawlersWalking)->Arg(1)->Arg(2)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
