/*
 * Opens a real soccer game for tests and closes it again. gameSettings gives the window settings,
 * and Match builds the Game, installs a MatchApplet, picks both players with the same menu clicks
 * a player would make, then unpauses. MatchApplet skips the frame-rate wait unless holdFrameRate
 * is set, and copies each drawn frame into captured when capture is set. The destructor ends the
 * applet's run before it deletes the game, then destroys the vosk world instance.
 */
#include "soccer_match.h"

#include <stdexcept>

#include "G3D/GApplet.h"
#include "G3D/RenderDevice.h"
#include "game.h"
#include "gameapplet.h"
#include "vosk/world.h"

namespace soccermatch {

G3D::GApp::Settings gameSettings() {
    G3D::GApp::Settings s;
    s.window.width = 1024;
    s.window.height = 768;
    s.window.fsaaSamples = 4;
    s.useNetwork = false;
    s.writeLicenseFile = false;
    return s;
}

void MatchApplet::onWait(G3D::RealTime t, G3D::RealTime desiredFrameDuration) {
    if (holdFrameRate) SoccerApplet::onWait(t, desiredFrameDuration);
}

void MatchApplet::onGraphics(G3D::RenderDevice* rd) {
    SoccerApplet::onGraphics(rd);
    if (capture && rd) rd->screenshotPic(captured);
}

Match::Match(const G3D::GApp::Settings& settings) {
    char name[] = "Velmarin";
    // Game takes a writable argv, so the program name sits in a local char array with a null
    // terminator after it.
    char* argv[] = {name, nullptr};
    game = new Game(1, argv, settings);
    if (!game->window()) {
        // A throwing constructor never reaches ~Match, so the game is freed here.
        delete game;
        throw std::runtime_error("no window for the soccer match");
    }
    // The game keeps the mode it made alive; this one replaces it when its
    // start registers it.
    applet = new MatchApplet(game);
    applet->beginRun();
    // The first character and control pair sets player 1, a crawler on direct control; the second
    // pair sets player 2, a wheeled robot under the computer.
    applet->onButtonClicked(applet->characterTypeButtons[GameApplet::CRAWLER]);
    applet->onButtonClicked(applet->controlTypeButtons[GameApplet::DIRECT]);
    applet->onButtonClicked(applet->characterTypeButtons[GameApplet::WHEELED]);
    applet->onButtonClicked(applet->controlTypeButtons[GameApplet::CPU]);
    applet->unpause();
}

Match::~Match() {
    applet->endRun();
    delete game;
    vosk::World::destroyInstance();
}

}  // namespace soccermatch
