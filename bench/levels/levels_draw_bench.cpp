// Frames per second drawing each level with its textures at 1024 x 768 from
// its deathmatch spawn as a player sees it: the last info_player_deathmatch,
// the eye 26 Quake units above it, looking along the spawn's angle with
// Quake's default 90 degrees of horizontal view; and the faces drawn per
// frame.
//
// For oa_dm1 also the reference, when Debian's ioquake3 and OpenArena are
// installed: ioquake3's opengl1 renderer, level only, playing demos with
// timedemo (ioquake3_reference.sh) on three views: that spawn view, the
// spawn at the end of the long west corridor (eye at -656 976 50 looking
// along +y), and a run forward from every deathmatch spawn in turn. A
// standing view's demo is checked to hold ioquake3's eye exactly where ours
// is; along the run ours follows ioquake3's eye from the demo, 50 ms of demo
// time per frame as timedemo draws it. Both sides draw as many frames as the
// demo plays, in turn for a number of rounds (3 by default); the ratio is the
// median of the rounds' ratios, each round's two runs being close in time on
// a shared machine.
// Run under Xvfb from the install folder; LP_NUM_THREADS pins llvmpipe's
// rasteriser threads for both.
//
//   levels_draw_bench [frames] [--no-reference] [--rounds N] [--shots DIR]
//                     [level.bsp ...]
//
// Frames default to 300 (also the length of each reference demo); naming
// levels measures only those; --shots saves each reference view's first
// frame from both sides into DIR. Exits with 1 when a level does not load,
// no window opens, or the reference is installed but cannot be measured
// (it is reported as absent when it is not installed).
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "G3D/GCamera.h"
#include "G3D/GImage.h"
#include "G3D/GWindow.h"
#include "G3D/Log.h"
#include "G3D/RenderDevice.h"
#include "G3D/debugAssert.h"
#include "ioquake3_reference.h"
#include "levels_common.h"
#include "harness/quake_eye.h"
#include "vosk/q3map/bspmap.h"

using namespace harness;

namespace {

// The level ioquake3 is compared on, and the spawn of its second view.
const char* const REFERENCE_LEVEL = "oa_dm1.bsp";
const G3D::Vector3 CORRIDOR_SPAWN(-656, 976, 24);
// How far ioquake3's eye at a standing view may be from ours (file units,
// degrees).
const float EYE_TOLERANCE = 0.01f;

struct Options {
    int frames = 300;
    bool reference = true;
    int rounds = 3;
    std::string shots;
    std::vector<std::string> only;
};

struct Measure {
    double fps = 0;
    int faces = 0;  // drawn in the last frame
};

QuakeEye eyeAbove(const QuakeEye& spawn) {
    QuakeEye eye = spawn;
    eye.position.z += QUAKE_VIEW_HEIGHT;
    return eye;
}

// Draws one frame per camera, back to back.
Measure drawFrames(G3D::RenderDevice& rd, BSPMAP::Map& map, const std::vector<G3D::GCamera>& cameras) {
    Measure m;
    const auto start = std::chrono::steady_clock::now();
    for (const G3D::GCamera& camera : cameras) {
        rd.beginFrame();
        rd.clear();
        rd.setProjectionAndCameraMatrix(camera);
        map.render(&rd, camera);
        rd.endFrame();
    }
    glFinish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.fps = cameras.size() / seconds;
    m.faces = map.opaqueFaces.size() + map.translucentFaces.size();
    return m;
}

// A few untimed frames first: textures reach the renderer, and its threads
// are awake after the other side's run.
void warmUp(G3D::RenderDevice& rd, BSPMAP::Map& map, const std::vector<G3D::GCamera>& cameras) {
    drawFrames(rd, map, {cameras.begin(), cameras.begin() + std::min<size_t>(5, cameras.size())});
}

std::vector<G3D::GCamera> still(const QuakeEye& eye, int frames) {
    return std::vector<G3D::GCamera>(frames, cameraAt(eye));
}

// Our frames along ioquake3's eyes: as many as it drew, the ends aligned
// (timedemo's first frame already shows a snapshot or two in).
std::vector<G3D::GCamera> along(const std::vector<QuakeEye>& eyes, int frames) {
    std::vector<G3D::GCamera> cameras;
    const int skip = static_cast<int>(eyes.size()) - frames;
    for (int f = 0; f < frames; ++f) {
        cameras.push_back(cameraAt(eyes[std::clamp(f + skip, 0, static_cast<int>(eyes.size()) - 1)]));
    }
    return cameras;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double loadAverage() {
    double load = -1;
    getloadavg(&load, 1);
    return load;
}

std::string describe(const QuakeEye& eye) {
    char text[96];
    std::snprintf(text, sizeof(text), "eye (%.0f %.0f %.0f) yaw %.0f", eye.position.x, eye.position.y,
                  eye.position.z, eye.yaw);
    return text;
}

// How far ioquake3's eyes stray from the one we stand at: the largest
// distance (file units) or angle (degrees).
float largestStray(const std::vector<QuakeEye>& eyes, const QuakeEye& ours) {
    float stray = 0;
    for (const QuakeEye& e : eyes) {
        stray = std::max({stray, (e.position - ours.position).length(), std::abs(turnBetween(ours.yaw, e.yaw)),
                          std::abs(turnBetween(ours.pitch, e.pitch))});
    }
    return stray;
}

void saveShot(G3D::RenderDevice& rd, BSPMAP::Map& map, const G3D::GCamera& camera, const std::string& file) {
    drawFrames(rd, map, {camera});
    G3D::GImage image;
    rd.screenshotPic(image);
    image.save(file);
}

// One reference view: what ioquake3 records, and what ours draws.
struct ReferenceView {
    Ioquake3Reference::View asked;
    std::string description;
};

// The views of the reference level: the table's spawn view, the corridor
// spawn's and the run; none when the level lacks either spawn.
std::vector<ReferenceView> referenceViews(const std::vector<QuakeEye>& spawns, const Options& options) {
    const auto corridor = std::find_if(spawns.begin(), spawns.end(),
                                       [](const QuakeEye& s) { return s.position == CORRIDOR_SPAWN; });
    if (corridor == spawns.end()) return {};
    const double seconds = options.frames * QUAKE_DEMO_STEP_MS / 1000;
    const QuakeEye spawnEye = eyeAbove(spawns.back());
    const QuakeEye corridorEye = eyeAbove(*corridor);
    char run[96];
    std::snprintf(run, sizeof(run), "run: forward from each of the %zu spawns, %.2f s each", spawns.size(),
                  seconds / spawns.size());
    return {{{"spawn", false, seconds, {spawnEye}}, "spawn (the view above): " + describe(spawnEye)},
            {{"corridor", false, seconds, {corridorEye}}, "corridor: " + describe(corridorEye)},
            {{"run", true, seconds / spawns.size(), spawns}, run}};
}

// Each round: ioquake3 plays the view's demo once, then ours draws as many
// frames along the same eyes.
struct Rounds {
    std::vector<double> ours, theirs;  // frames per second
    size_t oursFrames = 0;
    int theirFrames = 0;
};

bool measureRounds(G3D::RenderDevice& rd, BSPMAP::Map& map, const Ioquake3Reference& reference,
                   const ReferenceView& view, const std::vector<QuakeEye>& eyes, const Options& options,
                   Rounds& rounds) {
    const Ioquake3Reference::View& v = view.asked;
    for (int r = 0; r < options.rounds; ++r) {
        Ioquake3Reference::Timing timing;
        if (!reference.play(v.name, timing)) return false;
        const std::vector<G3D::GCamera> cameras = v.run ? along(eyes, timing.frames) : still(v.places[0], timing.frames);
        if (r == 0 && !options.shots.empty()) {
            saveShot(rd, map, cameras.front(), options.shots + "/" + v.name + "_ours.png");
            std::error_code ignored;
            if (!v.run) {
                std::filesystem::copy_file(reference.screenshot(v.name), options.shots + "/" + v.name + "_ioquake3.jpg",
                                           std::filesystem::copy_options::overwrite_existing, ignored);
            }
        }
        warmUp(rd, map, cameras);
        rounds.theirs.push_back(timing.fps);
        rounds.ours.push_back(drawFrames(rd, map, cameras).fps);
        rounds.oursFrames = cameras.size();
        rounds.theirFrames = timing.frames;
    }
    return true;
}

void printRounds(const ReferenceView& view, const Rounds& rounds) {
    std::vector<double> ratios;
    for (size_t r = 0; r < rounds.ours.size(); ++r) ratios.push_back(rounds.ours[r] / rounds.theirs[r]);
    std::printf("%-62s %7zu/%-7d %9.1f %9.1f %7.2fx\n", view.description.c_str(), rounds.oursFrames,
                rounds.theirFrames, median(rounds.ours), median(rounds.theirs), median(ratios));
    std::printf("  rounds: ours");
    for (double f : rounds.ours) std::printf(" %.1f", f);
    std::printf("; ioquake3");
    for (double f : rounds.theirs) std::printf(" %.1f", f);
    std::printf("\n");
}

// Measures ours against ioquake3 on the reference level's views; returns
// false when the reference is installed but could not be measured.
bool compareWithReference(G3D::RenderDevice& rd, BSPMAP::Map& map, const std::string& level,
                          const Options& options) {
    std::printf("\nioquake3 on %s: opengl1 renderer, level only, timedemo; each view %d rounds of ioquake3 "
                "then ours; medians of the frame rates and of each round's ratio\n",
                level.c_str(), options.rounds);
    const std::vector<ReferenceView> views = referenceViews(deathmatchSpawns(map), options);
    if (views.empty()) {
        std::printf("  %s has no deathmatch spawn at (%.0f %.0f %.0f) for the corridor view\n", level.c_str(),
                    CORRIDOR_SPAWN.x, CORRIDOR_SPAWN.y, CORRIDOR_SPAWN.z);
        return false;
    }
    Ioquake3Reference reference;
    std::vector<Ioquake3Reference::View> asked;
    for (const ReferenceView& v : views) asked.push_back(v.asked);
    const double loadBefore = loadAverage();
    switch (reference.record(level.substr(0, level.size() - 4), asked)) {
        case Ioquake3Reference::Status::ABSENT:
            std::printf("  absent (ioquake3 and OpenArena not installed)\n");
            return true;
        case Ioquake3Reference::Status::FAILED:
            std::printf("  failed: ioquake3 could not record the views\n");
            return false;
        case Ioquake3Reference::Status::RECORDED:
            break;
    }
    std::printf("%-62s %15s %9s %9s %8s\n", "view", "frames ours/q3", "ours fps", "q3 fps", "ours/q3");
    bool measured = true;
    for (const ReferenceView& v : views) {
        const std::vector<QuakeEye> eyes = reference.eyes(v.asked.name);
        const float stray = v.asked.run || eyes.empty() ? 0 : largestStray(eyes, v.asked.places[0]);
        Rounds rounds;
        if (eyes.empty()) {
            std::printf("%-62s no eye read back from ioquake3's demo\n", v.description.c_str());
        } else if (stray > EYE_TOLERANCE) {
            std::printf("%-62s ioquake3 stood elsewhere: %s, off by up to %.3f\n", v.description.c_str(),
                        describe(eyes.front()).c_str(), stray);
        } else if (!measureRounds(rd, map, reference, v, eyes, options, rounds)) {
            std::printf("%-62s ioquake3's timedemo failed\n", v.description.c_str());
        } else {
            printRounds(v, rounds);
            if (!v.asked.run) {
                std::printf("  ioquake3's eye within %.3f of ours in all %zu demo steps\n", stray, eyes.size());
            }
            continue;
        }
        measured = false;
    }
    std::printf("load average (1 minute): %.1f before, %.1f after\n", loadBefore, loadAverage());
    return measured;
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-reference") {
            o.reference = false;
        } else if (arg == "--rounds" && i + 1 < argc) {
            o.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--shots" && i + 1 < argc) {
            o.shots = argv[++i];
        } else if (arg.size() > 4 && arg.compare(arg.size() - 4, 4, ".bsp") == 0) {
            o.only.push_back(arg);
        } else {
            o.frames = std::max(1, std::atoi(argv[i]));
        }
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    G3D::Log::setCommonFile("");
    // A real level with a flat brush model trips the loader's bound
    // assertion; report it and measure on.
    G3D::setAssertionHook([](const char* expression, const std::string&, const char*, int) {
        std::fprintf(stderr, "assertion: %s\n", expression);
        return true;
    });
    G3D::GWindow::Settings settings;
    settings.width = 1024;
    settings.height = 768;
    settings.caption = "levels_draw_bench";
    std::unique_ptr<G3D::GWindow> window;
    try {
        window.reset(G3D::GWindow::create(settings));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "levels_draw_bench: no display (%s); nothing measured\n", e.what());
        return 1;
    }
    G3D::RenderDevice rd(window.get());
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("levels from their deathmatch spawn, 1024 x 768, %d frames, rasteriser threads: %s\n",
                options.frames, threads ? threads : "all cores");
    std::printf("%-28s %8s %8s %10s\n", "level", "faces", "drawn", "fps");
    int failures = 0;
    for (const BenchLevel& level : benchLevels()) {
        if (!options.only.empty() &&
            std::find(options.only.begin(), options.only.end(), level.file) == options.only.end()) {
            continue;
        }
        BSPMAP::Map map;
        if (!map.load(level.folder, level.file)) {
            std::printf("%-28s does not load\n", level.file.c_str());
            ++failures;
            continue;
        }
        const std::vector<QuakeEye> spawns = deathmatchSpawns(map);
        QuakeEye eye;
        if (spawns.empty()) {
            eye.position = quakeFromWorld(map.startPosition);
        } else {
            eye = spawns.back();
        }
        const std::vector<G3D::GCamera> cameras = still(eyeAbove(eye), options.frames);
        warmUp(rd, map, cameras);
        const Measure m = drawFrames(rd, map, cameras);
        std::printf("%-28s %8d %8d %10.1f\n", level.file.c_str(), map.faceArray.size(), m.faces, m.fps);
        if (options.reference && level.file == REFERENCE_LEVEL &&
            !compareWithReference(rd, map, level.file, options)) {
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
