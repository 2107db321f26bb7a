// frame_demo [frames] [stock entities] [level]: runs the engine frame over the
// test scene in a window; 0 frames (the default) runs until the window
// closes. F5 plays and pauses, F10 steps, F8 shows the debug view, the HUD's
// legend opens its windows. Run it in the install folder (the data files):
//   cd build/install && ../tests/frame/frame_demo 0 10 level
#include <cstdlib>
#include <string>

#include "harness/frame_scene.h"

using namespace harness;

int main(int argc, char** argv) {
    FrameSceneOptions options;
    int frames = 0;
    if (argc > 1) frames = std::atoi(argv[1]);
    if (argc > 2) options.stockEntities = std::atoi(argv[2]);
    if (argc > 3) options.level = (std::string(argv[3]) == "level");
    FrameTestApp* app = new FrameTestApp(FrameTestApp::settings(), options);
    app->frameApplet->maxFrames = frames;
    vosk::appRunner.run(app);
    return 0;
}
