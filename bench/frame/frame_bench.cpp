// Frames per second of the engine-frame test program at 1024 x 768 (run it
// under Xvfb) with 0, 10 and 50 stock entities, with and without the
// post-processing pass, running (not paused) and without waiting between
// frames; and the average time of each frame phase.
//
//   frame_bench [frames per case]     (default 120)
//
// Exits with 1 when it cannot open a window.
#include <cstdio>
#include <cstdlib>

#include "G3D/System.h"
#include "common/flatout.h"
#include "harness/frame_scene.h"
#include "vosk/postprocess.h"
#include "vosk/world.h"

using namespace G3D;
using namespace harness;
using namespace vosk;

namespace {

struct PhaseTotals {
    double graphics = 0, logic = 0, network = 0, userInput = 0, simulation = 0, wait = 0;
};

void addPhases(const GApp& app, PhaseTotals& t) {
    t.graphics += app.graphicsWatch.elapsedTime();
    t.logic += app.logicWatch.elapsedTime();
    t.network += app.networkWatch.elapsedTime();
    t.userInput += app.userInputWatch.elapsedTime();
    t.simulation += app.simulationWatch.elapsedTime();
    t.wait += app.waitWatch.elapsedTime();
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
    FrameTestApp* app = nullptr;
    try {
        app = new FrameTestApp(FrameTestApp::settings(), FrameSceneOptions());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "frame_bench: no window (%s); nothing measured.\n", e.what());
        return 1;
    }
    FrameTestApplet* applet = app->frameApplet;
    applet->holdFrameRate = false;
    benchframe::printRunsWithoutWait();

    std::printf("%-10s %-12s %9s %9s %9s %9s %9s %9s %9s\n", "entities", "postprocess", "fps", "gfx ms",
                "sim ms", "logic ms", "input ms", "net ms", "wait ms");
    const int counts[] = {0, 10, 50};
    for (int count : counts) {
        for (int post = 0; post < 2; ++post) {
            World::destroyInstance();
            applet->options = FrameSceneOptions();
            applet->options.stockEntities = count;
            applet->options.running = true;
            applet->frames = 0;
            applet->maxFrames = 0;
            applet->beginRun();
            if (World::instance()->postProcess) {
                World::instance()->postProcess->setEnabled(post == 1);
            }
            // Warm-up: textures, shaders and the first bloom map.
            for (int i = 0; i < 10; ++i) applet->oneFrame();
            PhaseTotals t;
            const double start = System::time();
            for (int i = 0; i < frames; ++i) {
                applet->oneFrame();
                addPhases(*app, t);
            }
            const double elapsed = System::time() - start;
            // Whether the pass really drew (it makes its screen copy on first use).
            const bool passRan = World::instance()->postProcess &&
                                 World::instance()->postProcess->screenTexture().notNull();
            const double ms = 1000.0 / frames;
            std::printf("%-10d %-12s %9.1f %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f\n", count,
                        post ? (passRan ? "on" : "on (none)") : "off",
                        frames / elapsed, t.graphics * ms, t.simulation * ms, t.logic * ms, t.userInput * ms,
                        t.network * ms, t.wait * ms);
            applet->endRun();
        }
    }
    delete app;
    return 0;
}
