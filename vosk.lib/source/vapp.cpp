/*
 * Holds the application object, the per-frame applet and the runner that runs them. VApp owns an
 * FMOD sound system and the HUD, and keeps the pause and single-step state, which it turns into a
 * simulation time rate on the current applet. VApplet passes input to the HUD and to the World
 * singleton and advances the world in two half-steps per frame. It also chooses between the
 * world's camera and the debug camera before rendering. AppRunner runs one VApp to completion and
 * then deletes it.
 */
#include "vosk/vapp.h"

#include <cstdlib>
#include <stdexcept>

#include "G3D/GLCaps.h"
#include "G3D/Log.h"
#include "G3D/RenderDevice.h"
#include "G3D/UserInput.h"
#include "G3D/debugAssert.h"
#include "G3D/fileutils.h"
#include "fmod/fmod.hpp"
#include "vosk/camera.h"
#include "vosk/postprocess.h"
#include "vosk/world.h"

using namespace G3D;

namespace vosk {

const char* const AppSettings::softwareRenderer = "GDI Generic";
const char* const AppSettings::videoErrorText =
    "This machine has no OpenGL driver.  Please download and install the correct driver.  "
    "Graphics drivers are available from the maker of your graphics card or computer.";

AppRunner appRunner;

// ---- SoundSystem -------------------------------------------------------------------

void SoundSystem::init() {
    // System_Create may leave system null, and init is called only when an object was made. The
    // destructor relies on the same null test.
    FMOD::System_Create(&system);
    if (system != nullptr) {
        system->init(AppSettings::soundChannels, 0, nullptr);
    }
}

SoundSystem::~SoundSystem() {
    if (system != nullptr) {
        // The system is closed before it is released, and the pointer is then cleared, so a second
        // pass does nothing.
        system->close();
        system->release();
        system = nullptr;
    }
}

// ---- VApp ---------------------------------------------------------------------------------

VApp::VApp(const GApp::Settings& settings) : GApp(settings) {
    // The HUD draws with the debug font every frame: without it the
    // application cannot start (a data file, so an error, not an assertion).
    // Checked before anything is made that the destructor would release.
    if (debugFont.isNull()) {
        throw std::runtime_error(debugFontError);
    }
    // Every World from now on draws with the post-processing pass.
    World::setPostProcessFactory(&PostProcess::make);
    // There is no applet until setApplet is called, and setPaused only records its flag until
    // then.
    applet = nullptr;
    sound = new SoundSystem();
    sound->init();
    debugController.setMouseMode(ManualCameraController::MOUSE_DIRECT_RIGHT_BUTTON);
    desiredFrameRate = AppSettings::desiredFrameRate;
    // The application starts paused, so the world does not advance until F5 is pressed.
    m_paused = true;
    m_singleStep = false;
    runningSimTimeRate = AppSettings::runningSimTimeRate;
    hudui.init(this, debugFont);
    debugShowRenderingStats = false;
    debugShowText = false;

    // This runs after the sound system and HUD are set up. On the software renderer, the user sees
    // a message box and the process ends without returning from the constructor.
    if (GLCaps::renderer() == AppSettings::softwareRenderer) {
        msgBox(AppSettings::videoErrorText, "Video Error");
        ::exit(-1);
    }
}

VApp::~VApp() {
    delete sound;
    sound = nullptr;
}

void VApp::main() {}

void VApp::setApplet(GApplet* a) {
    applet = a;
    if (a == nullptr) {
        return;
    }
    a->setDesiredFrameRate(desiredFrameRate);
    // The stored pause state is applied to the new applet, so a replaced applet starts at a rate
    // of 0 or at the running rate, just like the old one.
    setPaused(m_paused);
}

void VApp::setPaused(bool p) {
    m_paused = p;
    if (applet != nullptr) {
        // A rate of 0 stops simulation time while paused; otherwise the configured running rate is
        // used.
        applet->setSimTimeRate(p ? 0.0 : runningSimTimeRate);
    }
}

void VApp::setSingleStep(bool s) {
    m_singleStep = s;
    // Single-stepping unpauses the application. onSimulation then turns the flag off and pauses
    // again after one half-step.
    if (s) {
        setPaused(false);
    }
}

// ---- VApplet ------------------------------------------------------------------------------

VApplet::VApplet(VApp* a) : GApplet(a), vapp(a) {}

VApplet::~VApplet() {}

void VApplet::onInit() {
    GApplet::onInit();
}

void VApplet::onCleanup() {
    GApplet::onCleanup();
}

void VApplet::onUserInput(UserInput* ui) {
    vapp->hudui.onUserInput(ui);
    World* world = World::instance();
    if (ui->keyPressed(UserInput::GKEY_F8)) {
        world->toggleDebugMode();
    }
    if (ui->keyPressed(UserInput::GKEY_F5)) {
        vapp->setPaused(! vapp->paused());
    }
    if (ui->keyPressed(UserInput::GKEY_F10)) {
        vapp->setSingleStep(true);
    }
}

void VApplet::onSimulation(RealTime, SimTime, SimTime idt) {
    World* world = World::instance();
    // Each frame's step is split in two. For example, idt = 0.02 gives two steps of 0.01. In
    // single-step mode, only the first 0.01 step runs before the application pauses again.
    for (int i = 0; i < 2; ++i) {
        world->simulate(idt / 2);
        if (vapp->singleStep()) {
            vapp->setSingleStep(false);
            vapp->setPaused(true);
            break;
        }
    }
}

void VApplet::onLogic() {
    World::instance()->logic();
}

void VApplet::onGraphics(RenderDevice* rd) {
    debugAssert(vapp);
    if (vapp == nullptr) {
        return;
    }
    World* world = World::instance();
    CameraRef camera = world->camera();
    // Without an active camera (the debug camera turned off before any
    // robot exists) the debug camera still gives a view.
    if (vapp->debugController.active() || camera.isNull()) {
        world->gcamera = &vapp->debugCamera;
    } else {
        world->gcamera = &camera->g3dCamera;
    }
    // With no device, the camera is still chosen but nothing is drawn.
    if (rd == nullptr) {
        return;
    }
    world->render(rd);
    // The HUD is drawn after the world, so it appears on top.
    if (appRunner.showHUD()) {
        vapp->hudui.render(rd);
    }
}

// ---- AppRunner ------------------------------------------------------------------------------

void AppRunner::run(VApp* application) {
    app = application;
    debugAssert(app->debugFont.notNull());
    app->run();
    // run returns only after the application loop ends. The application is then deleted, so the
    // caller must not use the pointer afterwards.
    delete app;
    app = nullptr;
}

}  // namespace vosk
