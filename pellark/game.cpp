#include "game.h"

#include <cstring>
#include <vector>

#include "G3D/GWindow.h"
#include "gameapplet.h"
#include "gamewindow.h"
#include "raceapplet.h"
#include "soccerapplet.h"

bool Game::lastRunFailed = false;

namespace {

// Game modes live until the process ends (the game never deletes one); held
// here so they stay reachable after the Game itself is gone.
std::vector<GameApplet*>& liveApplets() {
    static std::vector<GameApplet*> applets;
    return applets;
}

void keepAlive(GameApplet* a) {
    if (a) {
        liveApplets().push_back(a);
    }
}

}  // namespace

Game::Game(int argc, char** argv, const G3D::GApp::Settings& settings) : vosk::VApp(settings) {
    if (window()) {
        window()->setCaption("Velmarin");
    }
    gameWindow = window();
    if (argc > 1 && argv[1] && std::strcmp(argv[1], "race") == 0) {
        applet = new RaceApplet(this);
    } else {
        applet = new SoccerApplet(this);
    }
    keepAlive(applet);
}

Game::~Game() { lastRunFailed = endedWithError(); }

void Game::setApplet(GameApplet* a) {
    vosk::VApp::setApplet(a);
    if (a != applet) {
        keepAlive(a);
    }
    applet = a;
}

void Game::main() {
    setDebugMode(false);
    debugShowText = false;
    debugQuitOnEscape = true;
    if (applet) {
        applet->run();
    }
}
