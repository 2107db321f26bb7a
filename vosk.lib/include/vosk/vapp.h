// The engine's application frame over G3D's GApp and GApplet.
//
// VApp adds what every program of the engine shares: the debug HUD, the sound
// system, a target of 60 frames per second, a pause state in which the
// application starts and a single-step mode. VApplet drives the World: two
// fixed half steps of physics per frame, the entities' logic, the World drawn
// through the right camera, then the HUD. appRunner runs one application.
//
// Engine keys (VApplet::onUserInput): F8 switches the World's debug view,
// F5 toggles pause, F10 lets one half step through and pauses again.
#pragma once

#include "G3D/GApp.h"
#include "G3D/GApplet.h"
#include "vosk/hudui.h"
#include "vosk/settings.h"

namespace FMOD {
class System;
}

namespace vosk {

// Holds the sound system: created and initialised (100 channels, flags 0, no
// driver data) by init, closed and released by the destructor.
class SoundSystem {
public:
    SoundSystem() {}
    ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    void init();

    FMOD::System* system = nullptr;
};

class VApp : public G3D::GApp {
public:
    // Opens the window (GApp), installs the World's post-processing factory,
    // makes the HUD and the sound system, sets mouse mode 1 on the debug
    // controller and starts paused. Throws std::runtime_error naming the
    // file when the debug font could not be loaded, or when the window
    // cannot be opened. With the renderer "GDI Generic" shows "Video Error"
    // and exits with -1.
    explicit VApp(const G3D::GApp::Settings& settings);
    // Closes and releases the sound system.
    ~VApp() override;

    // The application's body: empty here; the game overrides it.
    void main() override;

    // Makes applet current (not owned): it gets desiredFrameRate and the
    // current pause state. Null only clears the current applet.
    void setApplet(G3D::GApplet* applet);
    // While paused the current applet's simulation-time rate is 0.
    void setPaused(bool p);
    bool paused() const { return m_paused; }
    // true also unpauses: the next simulation phase runs one half step.
    void setSingleStep(bool s);
    bool singleStep() const { return m_singleStep; }

    HUDUI hudui;
    // Owned.
    SoundSystem* sound = nullptr;
    // Not owned; null until setApplet.
    G3D::GApplet* applet = nullptr;
    float desiredFrameRate = AppSettings::desiredFrameRate;
    float runningSimTimeRate = AppSettings::runningSimTimeRate;

private:
    bool m_paused = true;
    bool m_singleStep = false;
};

class VApplet : public G3D::GApplet {
public:
    explicit VApplet(VApp* app);
    ~VApplet() override;

    // G3D's default start and end of a run.
    void onInit() override;
    void onCleanup() override;
    // The engine keys, after the HUD has seen the input.
    void onUserInput(G3D::UserInput* ui) override;
    // Two World steps of idt / 2 each; single-step mode stops after the
    // first and pauses. rdt and sdt are not used.
    void onSimulation(G3D::RealTime rdt, G3D::SimTime sdt, G3D::SimTime idt) override;
    // World::logic.
    void onLogic() override;
    // The World through the debug camera while the debug controller is
    // active or the World has no active camera, else through the active
    // camera; then the HUD when appRunner shows it. Choice: with no render
    // device (headless) only the camera is chosen.
    void onGraphics(G3D::RenderDevice* rd) override;

    VApp* vapp;
};

// Runs one application and deletes it.
class AppRunner {
public:
    void setShowHUD(bool b) { m_showHUD = b; }
    bool showHUD() const { return m_showHUD; }

    // Checks the debug font, runs the application (G3D reports what its main
    // throws), then deletes it.
    void run(VApp* application);

    // The application being run; null outside run.
    VApp* app = nullptr;

private:
    bool m_showHUD = true;
};

// The program's one runner.
extern AppRunner appRunner;

}  // namespace vosk
