// The game's modes as a player sees them: the game in a 1024 x 768 window
// with the game's four samples, driven frame by frame. A soccer match
// (player 1 a crawler on keys, player 2 a wheeled robot driven by the
// computer, running from the first frame) and the race at its start (a
// wheeled robot on keys, paused behind the start line). Shared by the frame
// pixel tests and the frame benchmark.
#pragma once

#include "G3D/GApp.h"
#include "G3D/GImage.h"
#include "G3D/RenderDevice.h"
#include "raceapplet.h"
#include "soccerapplet.h"

class Game;

namespace harness {

// The window settings of the program (main.cpp): 1024 x 768, 4 samples, no
// network.
G3D::GApp::Settings gameSettings();

// A game mode with the wait phase optional, so a benchmark can run flat out
// while the frame stays the game's.
template <class Mode>
class MatchApplet : public Mode {
public:
    using Mode::Mode;
    void onWait(G3D::RealTime t, G3D::RealTime desiredFrameDuration) override {
        if (holdFrameRate) Mode::onWait(t, desiredFrameDuration);
    }
    // The game's drawing, then the finished frame into captured when
    // capture is set (before the buffers are swapped).
    void onGraphics(G3D::RenderDevice* rd) override {
        Mode::onGraphics(rd);
        if (capture && rd) rd->screenshotPic(captured);
    }

    bool holdFrameRate = false;
    bool capture = false;
    G3D::GImage captured;
};

// The game and one mode of it, started. Run from the install folder.
template <class Mode>
class Match {
public:
    ~Match();

    // One frame of the game (input, simulation, logic, wait, graphics).
    void frame() { applet->oneFrame(); }
    // The next frame, drawn into applet->captured.
    const G3D::GImage& capturedFrame();

    Game* game = nullptr;
    MatchApplet<Mode>* applet = nullptr;

protected:
    // Opens the window and starts the mode. Throws std::exception when no
    // window can be opened.
    explicit Match(const G3D::GApp::Settings& settings);
};

class SoccerMatch : public Match<SoccerApplet> {
public:
    // Both players made through the character menus; not paused.
    explicit SoccerMatch(const G3D::GApp::Settings& settings = gameSettings());
};

class RaceStart : public Match<RaceApplet> {
public:
    // The player's wheeled robot on keys made through the character menus;
    // paused, as a race starts.
    explicit RaceStart(const G3D::GApp::Settings& settings = gameSettings());
};

extern template class Match<SoccerApplet>;
extern template class Match<RaceApplet>;

}  // namespace harness
