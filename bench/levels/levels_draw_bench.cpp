// Frames per second drawing each level at 1024 x 768 from its start position,
// turning a full circle over the frames. Needs a display (run under Xvfb);
// without one it says so and exits successfully.
//   levels_draw_bench [frames per level]   (default 120)
#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "G3D/CoordinateFrame.h"
#include "G3D/GCamera.h"
#include "G3D/GWindow.h"
#include "G3D/Log.h"
#include "G3D/debugAssert.h"
#include "G3D/g3dmath.h"
#include "G3D/Matrix3.h"
#include "G3D/RenderDevice.h"
#include "levels_common.h"
#include "vosk/q3map/bspmap.h"

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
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
        std::printf("levels_draw_bench: no display (%s); nothing measured\n", e.what());
        return 0;
    }
    G3D::RenderDevice rd(window.get());
    std::printf("%-28s %8s %10s %10s\n", "level", "faces", "drawn/fr", "fps");
    for (const BenchLevel& level : benchLevels()) {
        BSPMAP::Map map;
        if (!map.load(level.folder, level.file)) {
            std::printf("%-28s does not load\n", level.file.c_str());
            continue;
        }
        long drawn = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < frames; ++f) {
            rd.beginFrame();
            rd.clear();
            G3D::GCamera camera;
            const float yaw = float(G3D::twoPi()) * f / frames;
            camera.setCoordinateFrame(G3D::CoordinateFrame(G3D::Matrix3::fromAxisAngle(G3D::Vector3::unitY(), yaw),
                                                           map.startPosition + G3D::Vector3(0, 1.2f, 0)));
            rd.setProjectionAndCameraMatrix(camera);
            map.render(&rd, camera);
            for (G3D::uint32 w : map.drawnFaces.bits) drawn += __builtin_popcount(w);
            rd.endFrame();
        }
        glFinish();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-28s %8d %10ld %10.1f\n", level.file.c_str(), map.faceArray.size(), drawn / frames,
                    frames / seconds);
    }
    return 0;
}
