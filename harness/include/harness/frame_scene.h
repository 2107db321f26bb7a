// The engine-frame test program: an application and applet that run the
// engine frame over a small scene (sky, lighting, a ground plane or a level,
// stock entities, a ball followed by a follow camera). Not part of the game;
// used by the frame tests, the frame benchmark and the frame_demo program.
#pragma once

#include <string>

#include "G3D/CoordinateFrame.h"
#include "G3D/Vector2.h"
#include "vosk/vapp.h"

namespace harness {

struct FrameSceneOptions {
    // The sky "plainsky" and the lighting with its environment map.
    bool sky = true;
    // The ground plane at (0, -0.01, 0).
    bool groundPlane = true;
    // The level "ramps_and_stairs.bsp" from "test_maps/" as the entity "Map".
    bool level = false;
    // Crates and balls (alternating) in rows in front of the view.
    int stockEntities = 0;
    // Start running instead of paused.
    bool running = false;
};

// The scene's names and places.
struct FrameScene {
    // The ball the view follows, and the view.
    static const char* const ballName;
    static const char* const cameraName;
    // The ball rests on the floor facing +z, so its follow camera stands on
    // the +z side looking north (away from the morning sun).
    static G3D::CoordinateFrame ballFrame();
    static G3D::Vector2 cameraOffset();
    // Where stock entity i starts.
    static G3D::CoordinateFrame stockFrame(int i);

    // Fills the World (which should be empty) with the scene; dataDir holds
    // "sky/".
    static void build(const FrameSceneOptions& options, const std::string& dataDir);
};

class FrameTestApplet : public vosk::VApplet {
public:
    FrameTestApplet(vosk::VApp* app, const FrameSceneOptions& options);

    // Registers with the application and builds the scene.
    void onInit() override;
    // Counts frames; ends the applet after maxFrames (0: never).
    void onLogic() override;
    // G3D's wait unless holdFrameRate is false (benchmarks run flat out).
    void onWait(G3D::RealTime t, G3D::RealTime desiredFrameDuration) override;

    FrameSceneOptions options;
    int frames = 0;
    int maxFrames = 0;
    bool holdFrameRate = true;
};

class FrameTestApp : public vosk::VApp {
public:
    // A 1024 x 768 window (headless: none) with one sample.
    static G3D::GApp::Settings settings(bool headless = false);

    FrameTestApp(const G3D::GApp::Settings& settings, const FrameSceneOptions& options);
    ~FrameTestApp() override;

    // Runs the applet to its end.
    void main() override;

    FrameTestApplet* frameApplet;
};

}  // namespace harness
