// Game: the engine application specialised for the game. It names the
// window, publishes it through gameWindow, creates the one game mode the
// command line asks for ("race" as the first argument: the race; anything
// else: soccer) and runs that mode once; the program ends with it.
#pragma once

#include "vosk/vapp.h"

class GameApplet;

class Game : public vosk::VApp {
public:
    // Opens the window (caption "Velmarin"), sets gameWindow and creates the
    // first game mode from argv[1]. The mode registers itself through
    // setApplet when its start runs.
    Game(int argc, char** argv, const G3D::GApp::Settings& settings);
    // Records whether the run ended with an error (see lastRunFailed).
    ~Game() override;

    // VApp::setApplet, then applet := a (null allowed).
    void setApplet(GameApplet* a);
    // Runs the current game mode once with G3D's debug mode off; the game
    // mode handles Escape and Tab itself.
    void main() override;

    // The current game mode; never deleted by the game.
    GameApplet* applet = nullptr;

    // True when the last Game destroyed had ended its run with a thrown
    // message, so main can exit with a failure status.
    static bool lastRunFailed;
};
