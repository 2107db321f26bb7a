// A Game (headless or with a window) and one developer applet started in it,
// with helpers that feed the applet frames of held keys and mouse.
#pragma once

#include <gtest/gtest.h>

#include <set>

#include "G3D/GApp.h"
#include "G3D/UserInput.h"
#include "G3D/Vector2.h"
#include "common/appsettings.h"
#include "common/assertionrecorder.h"
#include "game.h"
#include "gameapplet.h"
#include "vosk/world.h"

namespace applettest {

// The Game with its (unused) first game mode, and an applet A built for it.
template <class A>
class Harness {
public:
    explicit Harness(bool headless) {
        char name[] = "Velmarin";
        char* argv[] = {name, nullptr};
        game = new Game(1, argv, testsupport::appSettings(headless, 640, 480));
        applet = new A(game);
    }
    ~Harness() {
        delete applet;
        delete game->applet;  // the game never deletes its mode
        delete game;
        vosk::World::destroyInstance();
    }

    // One input phase: the keys in held are down for the whole frame (pressed
    // in the first such frame), every other key is up; the mouse is at mouse.
    void input(const std::set<int>& held, const G3D::Vector2& mouse = G3D::Vector2(320, 240)) {
        G3D::UserInput* ui = game->userInput;
        ui->beginEvents();
        ui->setMouseXY(mouse);
        for (int k : m_down)
            if (!held.count(k)) ui->releaseKey(k);
        for (int k : held)
            if (!m_down.count(k)) ui->pressKey(k);
        ui->endEvents();
        m_down = held;
        applet->onUserInput(ui);
    }
    // One simulation phase of a 60 Hz frame at the applet's rate.
    void step() {
        const double rate = applet->simTimeRate();
        applet->onSimulation(1.0 / 60, rate / 60, rate / 60);
        applet->onLogic();
    }

    Game* game;
    A* applet;

private:
    std::set<int> m_down;
};

// Records every failed assertion while alive; its report() names each one.
using testsupport::AssertionRecorder;

}  // namespace applettest
