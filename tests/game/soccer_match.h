// A real soccer match as a player sees it: the game in a 1024 x 768 window
// with the game's four samples, player 1 a crawler on keys, player 2 a
// wheeled robot driven by the computer, running from the first frame. Shared
// by the soccer-frame pixel test and the frame benchmark.
#pragma once

#include <memory>

#include "G3D/GApp.h"
#include "G3D/GImage.h"
#include "soccerapplet.h"

class Game;

namespace soccermatch {

// The window settings of the program (main.cpp): 1024 x 768, 4 samples, no
// network.
G3D::GApp::Settings gameSettings();

// The soccer mode with the wait phase optional, so a benchmark can run flat
// out while the frame stays the game's.
class MatchApplet : public SoccerApplet {
public:
    using SoccerApplet::SoccerApplet;
    void onWait(G3D::RealTime t, G3D::RealTime desiredFrameDuration) override;
    // The game's drawing, then the finished frame into captured when
    // capture is set (before the buffers are swapped).
    void onGraphics(G3D::RenderDevice* rd) override;

    bool holdFrameRate = false;
    bool capture = false;
    G3D::GImage captured;
};

class Match {
public:
    // Opens the window, starts soccer and makes both players through the
    // character menus. Throws std::exception when no window can be opened.
    // Run from the install folder.
    explicit Match(const G3D::GApp::Settings& settings = gameSettings());
    ~Match();

    // One frame of the game (input, simulation, logic, wait, graphics).
    void frame() { applet->oneFrame(); }

    Game* game = nullptr;
    MatchApplet* applet = nullptr;
};

}  // namespace soccermatch
