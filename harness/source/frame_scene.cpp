/*
 * Builds a small test scene into the World singleton and runs it under a VApp. build resets the
 * world, then adds sky and lighting, the optional ground plane, level and stock entities, and
 * finally the followed ball and a FollowCamera. FrameTestApplet builds the scene in onInit, counts
 * frames to end the run, and skips the wait when holdFrameRate is false. FrameTestApp owns the
 * applet and destroys the World in its destructor.
 */
#include "harness/frame_scene.h"

#include "G3D/Matrix3.h"
#include "G3D/Sky.h"
#include "G3D/g3dmath.h"
#include "G3D/stringutils.h"
#include "harness/scratch_folder.h"
#include "vosk/camera.h"
#include "vosk/q3map.h"
#include "vosk/stockentities.h"
#include "vosk/world.h"

using namespace G3D;
using namespace vosk;

namespace harness {

const char* const FrameScene::ballName = "Ball";
const char* const FrameScene::cameraName = "View";

CoordinateFrame FrameScene::ballFrame() {
    // A rotation of pi about +y, with the ball's centre 0.4 above the origin.
    return CoordinateFrame(Matrix3::fromAxisAngle(Vector3::unitY(), static_cast<float>(pi())),
                           Vector3(0, 0.4f, 0));
}

Vector2 FrameScene::cameraOffset() {
    return Vector2(4, 2);
}

// Ten columns 1.3 apart span x from -5.85 to 5.85. Five rows recede along -z, and every 50
// entities start a layer 1.3 higher. For example, i = 57 is column 7, row 0, layer 1, at (3.25,
// 1.9, -2).
CoordinateFrame FrameScene::stockFrame(int i) {
    const int column = i % 10;
    const int row = (i / 10) % 5;
    const int layer = i / 50;
    return CoordinateFrame(Vector3(-5.85f + 1.3f * column, 0.6f + 1.3f * layer, -2.0f - 1.3f * row));
}

void FrameScene::build(const FrameSceneOptions& options, const std::string& dataDir) {
    World* world = World::instance();
    world->resetDebugMode();
    if (options.sky) {
        world->sky = Sky::create(nullptr, dataDir + "sky/", "plainsky/null_plainsky512_*.jpg", true, 1.0, 1);
    }
    world->initLighting();
    world->setGravity(Vector3(0, -9.8f, 0));

    if (options.groundPlane) {
        world->insertEntity(GroundPlane::create(), CoordinateFrame(Vector3(0, -0.01f, 0)));
    }
    if (options.level) {
        world->insertEntity(Q3Map::create("Map", "test_maps/", "ramps_and_stairs.bsp"), CoordinateFrame());
    }
    for (int i = 0; i < options.stockEntities; ++i) {
        // Even indices make crates and odd ones make balls named Ball<i>, so none is named "Ball"
        // like the followed ball.
        EntityRef e = (i % 2 == 0) ? Crate::create("") : Ball::create(format("Ball%d", i));
        world->insertEntity(e, stockFrame(i));
    }
    world->insertEntity(Ball::create(ballName), ballFrame());

    FollowCameraRef view = FollowCamera::create(cameraName);
    view->follow(ballName);
    view->setOffset(cameraOffset());
    // The camera is inserted where placement puts it for the ball's starting frame and the same
    // offset it is told to keep.
    world->insertEntity(view, FollowCamera::placement(CoordinateFrame(), ballFrame(), cameraOffset()));
    world->setCamera(CameraRef(view));
}

// ---- FrameTestApplet -------------------------------------------------------------

FrameTestApplet::FrameTestApplet(VApp* app, const FrameSceneOptions& o) : VApplet(app), options(o) {}

void FrameTestApplet::onInit() {
    VApplet::onInit();
    vapp->setApplet(this);
    FrameScene::build(options, vapp->dataDir);
    if (options.running) {
        vapp->setPaused(false);
    }
}

void FrameTestApplet::onLogic() {
    VApplet::onLogic();
    ++frames;
    // A maxFrames of 0 never ends the applet; otherwise endApplet is set on the frame whose count
    // reaches it.
    if (maxFrames > 0 && frames >= maxFrames) {
        endApplet = true;
    }
}

void FrameTestApplet::onWait(RealTime t, RealTime desiredFrameDuration) {
    if (holdFrameRate) {
        VApplet::onWait(t, desiredFrameDuration);
    }
}

// ---- FrameTestApp ---------------------------------------------------------------------

GApp::Settings FrameTestApp::settings(bool headless) {
    GApp::Settings s;
    s.window.width = 1024;
    s.window.height = 768;
    s.window.fsaaSamples = 1;
    s.window.caption = "Velmarin frame test";
    s.useNetwork = false;
    s.headless = headless;
    s.writeLicenseFile = false;
    // Every call makes a new scratch folder for the log, removed when the process exits.
    s.logFilename = makeScratchFolder("frame_scene") + "/log.txt";
    return s;
}

FrameTestApp::FrameTestApp(const GApp::Settings& s, const FrameSceneOptions& options) : VApp(s) {
    frameApplet = new FrameTestApplet(this, options);
}

FrameTestApp::~FrameTestApp() {
    // The applet is detached before it is deleted, and the World singleton is destroyed last.
    setApplet(nullptr);
    delete frameApplet;
    World::destroyInstance();
}

void FrameTestApp::main() {
    frameApplet->run();
}

}  // namespace harness
