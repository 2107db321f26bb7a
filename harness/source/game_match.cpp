/*
 * Runs the game inside the test process. gameSettings gives an offline 1024×768 window with 4×
 * antialiasing that logs into a scratch folder. Match builds a Game from a one-entry argv,
 * installs a MatchApplet of the chosen mode and begins its run; the destructor ends the run,
 * deletes the game and only then destroys the world singleton. capturedFrame raises the applet's
 * capture flag for one frame() call and returns the image the applet kept.
 */
#include "harness/game_match.h"

#include <stdexcept>

#include "G3D/GApplet.h"
#include "game.h"
#include "gameapplet.h"
#include "harness/scratch_folder.h"
#include "vosk/world.h"

namespace harness {

G3D::GApp::Settings gameSettings() {
    G3D::GApp::Settings s;
    s.window.width = 1024;
    s.window.height = 768;
    s.window.fsaaSamples = 4;
    s.useNetwork = false;
    s.writeLicenseFile = false;
    s.logFilename = makeScratchFolder("game_match") + "/log.txt";
    return s;
}

template <class Mode>
Match<Mode>::Match(const G3D::GApp::Settings& settings) {
    char name[] = "Velmarin";
    char* argv[] = {name, nullptr};
    game = new Game(1, argv, settings);
    if (!game->window()) {
        // The throw skips the destructor, so the game has to be freed here.
        delete game;
        throw std::runtime_error("no window for the game");
    }
    // The game keeps the mode it made alive; this one replaces it when its
    // start registers it.
    applet = new MatchApplet<Mode>(game);
    applet->beginRun();
}

template <class Mode>
Match<Mode>::~Match() {
    applet->endRun();
    delete game;
    vosk::World::destroyInstance();
}

template <class Mode>
const G3D::GImage& Match<Mode>::capturedFrame() {
    applet->capture = true;
    frame();
    applet->capture = false;
    return applet->captured;
}

template class Match<SoccerApplet>;
template class Match<RaceApplet>;

SoccerMatch::SoccerMatch(const G3D::GApp::Settings& settings) : Match(settings) {
    // Each character-type click is followed by a control-type click: crawler with direct, then
    // wheeled with CPU.
    applet->onButtonClicked(applet->characterTypeButtons[GameApplet::CRAWLER]);
    applet->onButtonClicked(applet->controlTypeButtons[GameApplet::DIRECT]);
    applet->onButtonClicked(applet->characterTypeButtons[GameApplet::WHEELED]);
    applet->onButtonClicked(applet->controlTypeButtons[GameApplet::CPU]);
    applet->unpause();
}

RaceStart::RaceStart(const G3D::GApp::Settings& settings) : Match(settings) {
    applet->onButtonClicked(applet->characterTypeButtons[GameApplet::WHEELED]);
    applet->onButtonClicked(applet->controlTypeButtons[GameApplet::DIRECT]);
}

}  // namespace harness
