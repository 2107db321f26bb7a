// A headless Game (no window, no GL) with its first game mode started, and
// helpers that feed the mode one frame of keys and mouse as a player would.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "G3D/GApp.h"
#include "G3D/UserInput.h"
#include "G3D/Vector2.h"
#include "common/appsettings.h"
#include "game.h"
#include "gameapplet.h"
#include "vosk/world.h"

namespace gametest {


class HeadlessGame {
public:
    explicit HeadlessGame(std::vector<std::string> args) : m_args(std::move(args)) {
        for (std::string& a : m_args) m_argv.push_back(&a[0]);
        m_argv.push_back(nullptr);
        game = new Game(static_cast<int>(m_args.size()), m_argv.data(), testsupport::appSettings(true, 1024, 768));
        applet = game->applet;
    }
    ~HeadlessGame() {
        delete game;
        delete applet;  // the game never deletes its mode; the test does
        vosk::World::destroyInstance();
    }

    // One input phase with keys going down (and released right after) and
    // the mouse at mouse.
    void frame(std::initializer_list<int> keys, const G3D::Vector2& mouse = G3D::Vector2(900, 700)) {
        G3D::UserInput* ui = game->userInput;
        ui->beginEvents();
        ui->setMouseXY(mouse);
        for (int k : keys) ui->pressKey(k);
        ui->endEvents();
        applet->onUserInput(ui);
        ui->beginEvents();
        for (int k : keys) ui->releaseKey(k);
        ui->endEvents();
    }
    void click(float x, float y) { frame({G3D::UserInput::GKEY_LEFT_MOUSE}, G3D::Vector2(x, y)); }
    // One simulation phase of a 60 Hz frame at the application's rate.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            const double rate = applet->simTimeRate();
            applet->onSimulation(1.0 / 60, rate / 60, rate / 60);
        }
    }

    Game* game;
    GameApplet* applet;

private:
    std::vector<std::string> m_args;
    std::vector<char*> m_argv;
};

// Centres of the menu buttons (character column x 10..110, control column
// x 120..220, rows 60 apart from y 10).
inline G3D::Vector2 characterButton(int k) { return G3D::Vector2(60, 35 + 60.0f * k); }
inline G3D::Vector2 controlButton(int i) { return G3D::Vector2(170, 35 + 60.0f * i); }

}  // namespace gametest
