// Frames per second of a real soccer match as the game draws it: 1024 x 768,
// four samples, level, sky, a crawler on keys against a computer-driven
// wheeled robot, ball, goals, post-processing, lens flare and HUD, running
// flat out (no wait). Then the price of each pass: the same match with that
// one pass switched off, measured in short blocks that take turns with the
// full frame so that the machine's load hits every case alike; then all of
// it again with one sample per pixel. Run under Xvfb from the install folder;
// LP_NUM_THREADS pins Mesa llvmpipe's rasteriser threads.
//
//   soccer_frame_bench [frames per block] [rounds]     (default 30 and 7)
//
// Wall-clock frames per second depend on what else the machine runs; the
// process's CPU time per frame (every rasteriser thread included) measures
// the work itself. With LP_NUM_THREADS=0 llvmpipe rasterises on the main
// thread, which steadies that figure further for comparing two versions on a
// busy machine.
//
// Exits with 1 when the match cannot be run (no window).
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "G3D/System.h"
#include "harness/game_match.h"
#include "vosk/postprocess.h"
#include "vosk/vapp.h"
#include "vosk/world.h"

#include "common/flatout.h"

using vosk::World;

namespace {

struct Cost {
    double wallMs = 0;
    double cpuMs = 0;
};

struct Case {
    const char* name;
    // Switches the pass off (on = false) or back on (on = true).
    std::function<void(bool on)> set;
    std::vector<Cost> perFrame;
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Wall and CPU milliseconds per frame over frames frames.
Cost timeFrames(harness::SoccerMatch& match, int frames) {
    const double wall = G3D::System::time();
    const double cpu = processCpuSeconds();
    for (int i = 0; i < frames; ++i) match.frame();
    Cost c{1000.0 * (G3D::System::time() - wall) / frames, 1000.0 * (processCpuSeconds() - cpu) / frames};
    return c;
}

// Medians over the rounds.
Cost medianCost(const std::vector<Cost>& costs) {
    std::vector<double> wall, cpu;
    for (const Cost& c : costs) {
        wall.push_back(c.wallMs);
        cpu.push_back(c.cpuMs);
    }
    return {median(wall), median(cpu)};
}

void printRow(const char* name, const Cost& c, const Cost& full) {
    std::printf("%-26s %8.1f %9.2f %10.2f %10.2f %10.2f\n", name, 1000.0 / c.wallMs, c.wallMs, c.cpuMs,
                full.wallMs - c.wallMs, full.cpuMs - c.cpuMs);
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("soccer match, 1024 x 768, rasteriser threads: %s\n", threads ? threads : "all cores");
    benchframe::printRunsWithoutWait();

    auto passes = [] { return &World::instance()->renderPasses; };
    const std::vector<Case> switchable = {
        {"full frame", [](bool) {}, {}},
        {"without sky", [&](bool on) { passes()->sky = on; }, {}},
        {"without level", [&](bool on) { passes()->level = on; }, {}},
        {"without entities", [&](bool on) { passes()->entities = on; }, {}},
        {"without lens flare", [&](bool on) { passes()->lensFlare = on; }, {}},
        {"without post-processing",
         [](bool on) {
             if (World::instance()->postProcess) World::instance()->postProcess->setEnabled(on);
         },
         {}},
        {"without HUD", [](bool on) { vosk::appRunner.setShowHUD(on); }, {}},
    };
    // The game's four samples first, then the same cases with one sample
    // (how much of each pass is the multisampling).
    const int sampleCounts[] = {4, 1};
    for (int samples : sampleCounts) {
        std::vector<Case> cases = switchable;
        try {
            vosk::appRunner.setShowHUD(true);
            G3D::GApp::Settings settings = harness::gameSettings();
            settings.window.fsaaSamples = samples;
            harness::SoccerMatch match(settings);
            // Warm-up: textures, shaders, the first bloom map; the robots land.
            timeFrames(match, 60);
            for (int r = 0; r < rounds; ++r) {
                for (Case& c : cases) {
                    c.set(false);
                    timeFrames(match, 2);  // the switch settles (screen copies re-made)
                    c.perFrame.push_back(timeFrames(match, frames));
                    c.set(true);
                }
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "soccer_frame_bench: cannot run the match (%s)\n", e.what());
            return 1;
        }
        const Cost full = medianCost(cases[0].perFrame);
        std::printf("%d sample%s per pixel%s\n", samples, samples > 1 ? "s" : "", samples == 4 ? " (the game)" : "");
        std::printf("%-26s %8s %9s %10s %10s %10s\n", "case (median of rounds)", "fps", "wall ms", "cpu ms",
                    "saves wall", "saves cpu");
        for (const Case& c : cases) printRow(c.name, medianCost(c.perFrame), full);
    }
    return 0;
}
