// Frames per second drawing each level with its textures at 1024 x 768 from
// its deathmatch spawn as a player sees it: the last info_player_deathmatch,
// the eye 26 Quake units above it, looking along the spawn's angle with
// Quake's default 90 degrees of horizontal view; and the faces drawn per
// frame. For oa_dm1 also the reference in the same run, when Debian's
// ioquake3 and OpenArena are installed: ioquake3's opengl1 renderer on the
// same view, level only (ioquake3_reference.sh); our figure is measured
// before and after it and averaged. Run under Xvfb from the install folder;
// LP_NUM_THREADS pins llvmpipe's rasteriser threads for both.
//
//   levels_draw_bench [frames per level] [--no-reference] [level.bsp ...]
//
// Frames default to 300; naming levels measures only those.
// Exits with 1 when a level does not load or no window opens.
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "G3D/CoordinateFrame.h"
#include "G3D/GCamera.h"
#include "G3D/GWindow.h"
#include "G3D/Log.h"
#include "G3D/g3dmath.h"
#include "G3D/Matrix3.h"
#include "G3D/RenderDevice.h"
#include "G3D/debugAssert.h"
#include "levels_common.h"
#include "vosk/q3map/bspmap.h"

namespace {

// Quake's eye height above a player's origin, and its default field of view.
const float EYE_HEIGHT = 26.0f;
const double HORIZONTAL_FOV_DEGREES = 90.0;
const double ASPECT = 1024.0 / 768.0;
// The level ioquake3 is compared on.
const char* const REFERENCE_LEVEL = "oa_dm1.bsp";

struct Spawn {
    G3D::Vector3 position;  // world units (the spawn's origin)
    float yawDegrees = 0;   // Quake's "angle": 0 looks along file +x
};

// The spawn the map's start position comes from (the last one).
Spawn lastDeathmatchSpawn(const BSPMAP::Map& map) {
    Spawn s;
    s.position = map.startPosition;
    for (int i = map.entityArray.size() - 1; i >= 0; --i) {
        const BSPMAP::MapEntity& e = map.entityArray[i];
        if (e.name.find("info_player_deathmatch") == std::string::npos) continue;
        const size_t key = e.otherText.find("\"angle\"");
        if (key != std::string::npos) s.yawDegrees = static_cast<float>(std::atof(e.otherText.c_str() + key + 9));
        break;
    }
    return s;
}

G3D::GCamera spawnCamera(const Spawn& s) {
    G3D::GCamera camera;
    const double vertical = 2 * std::atan(std::tan(HORIZONTAL_FOV_DEGREES * M_PI / 360) / ASPECT);
    camera.setFieldOfView(vertical);
    const G3D::Vector3 eye = s.position + G3D::Vector3(0, EYE_HEIGHT * BSPMAP::MAP_SCALE, 0);
    // File (x, y, z) is world (x, z, -y): yaw a looks along (cos a, 0, -sin a).
    const float a = s.yawDegrees * static_cast<float>(M_PI / 180);
    G3D::CoordinateFrame frame(eye);
    frame.lookAt(eye + G3D::Vector3(std::cos(a), 0, -std::sin(a)));
    camera.setCoordinateFrame(frame);
    return camera;
}

struct Measure {
    double fps = 0;
    int faces = 0;  // drawn in the last frame
};

Measure drawFrames(G3D::RenderDevice& rd, BSPMAP::Map& map, const G3D::GCamera& camera, int frames) {
    Measure m;
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        rd.beginFrame();
        rd.clear();
        rd.setProjectionAndCameraMatrix(camera);
        map.render(&rd, camera);
        rd.endFrame();
    }
    glFinish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.fps = frames / seconds;
    m.faces = map.opaqueFaces.size() + map.translucentFaces.size();
    return m;
}

// ioquake3's frames per second on the spawn view; negative when it is not
// installed (-2) or fails (-1).
double referenceFps(const std::string& level, const Spawn& s) {
    const G3D::Vector3 q(s.position.x / BSPMAP::MAP_SCALE, -s.position.z / BSPMAP::MAP_SCALE,
                         s.position.y / BSPMAP::MAP_SCALE);
    char command[512];
    std::snprintf(command, sizeof(command), "'%s' '%s' %.0f %.0f %.0f %.0f", IOQUAKE3_REFERENCE,
                  level.substr(0, level.size() - 4).c_str(), q.x, q.y, q.z, s.yawDegrees);
    FILE* out = popen(command, "r");
    if (!out) return -1;
    char line[64] = {0};
    const bool read = std::fgets(line, sizeof(line), out) != nullptr;
    const int status = pclose(out);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) return -2;
    return (read && status == 0) ? std::atof(line) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 300;
    bool reference = true;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-reference") {
            reference = false;
        } else if (arg.size() > 4 && arg.compare(arg.size() - 4, 4, ".bsp") == 0) {
            only.push_back(arg);
        } else {
            frames = std::max(1, std::atoi(argv[i]));
        }
    }
    G3D::Log::setCommonFile("/dev/null");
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
    std::printf("levels from their deathmatch spawn, 1024 x 768, rasteriser threads: %s\n",
                threads ? threads : "all cores");
    std::printf("%-28s %8s %8s %10s\n", "level", "faces", "drawn", "fps");
    int failures = 0;
    for (const BenchLevel& level : benchLevels()) {
        if (!only.empty() && std::find(only.begin(), only.end(), level.file) == only.end()) continue;
        BSPMAP::Map map;
        if (!map.load(level.folder, level.file)) {
            std::printf("%-28s does not load\n", level.file.c_str());
            ++failures;
            continue;
        }
        const Spawn spawn = lastDeathmatchSpawn(map);
        const G3D::GCamera camera = spawnCamera(spawn);
        drawFrames(rd, map, camera, 5);  // warm-up: textures reach the renderer
        const Measure before = drawFrames(rd, map, camera, frames);
        if (!reference || level.file != REFERENCE_LEVEL) {
            std::printf("%-28s %8d %8d %10.1f\n", level.file.c_str(), map.faceArray.size(), before.faces, before.fps);
            continue;
        }
        const double ref = referenceFps(level.file, spawn);
        const Measure after = drawFrames(rd, map, camera, frames);
        const double ours = 0.5 * (before.fps + after.fps);
        std::printf("%-28s %8d %8d %10.1f  (before and after the reference: %.1f, %.1f)\n", level.file.c_str(),
                    map.faceArray.size(), after.faces, ours, before.fps, after.fps);
        if (ref > 0) {
            std::printf("%-28s %8s %8s %10.1f  ioquake3 opengl1, same view: ours is %.2fx\n", "  reference", "", "",
                        ref, ours / ref);
        } else {
            std::printf("%-28s %s\n", "  reference",
                        ref == -2 ? "absent (ioquake3 and OpenArena not installed)" : "failed to run");
        }
    }
    return failures ? 1 : 0;
}
