/*
 * Runs a one-player timed race across the soccer level, between two lines across the field along
 * z. onInit builds the lines, loads the level and opens the character menu. onCharacterCreated
 * points the camera at the robot and starts an automated controller aimed past the finish line.
 * Each unpaused step, onSimulation adds real time to raceTime while the robot is between the
 * lines. Reaching the finish line stores the time in the sorted scoreList and calls resetRace,
 * which pauses and moves the robot back to the start.
 */
#include "raceapplet.h"

#include <cstdio>

#include "G3D/Draw.h"
#include "G3D/LineSegment.h"
#include "G3D/Matrix3.h"
#include "G3D/RenderDevice.h"
#include "G3D/UserInput.h"
#include "G3D/debugAssert.h"
#include "G3D/g3dmath.h"
#include "asfcharacter.h"
#include "robotsettings.h"
#include "game.h"
#include "gamelevel.h"
#include "vosk/q3map.h"
#include "vosk/world.h"

using namespace G3D;
using vosk::World;

// The name stored with every race time that onSimulation adds to the best-times list.
const char* const RaceSettings::scoreName = "qv512-8";

namespace {

// The short simulation phase run after the robot is made (seconds).
const double settleStep = 0.001;
// The lines run across the field along z at this height.
const float lineY = 0.5f;
// Each line runs from z = -20 to z = 20, so the lines are 40 units long.
const float lineHalfLength = 20;

}  // namespace

RaceApplet::RaceApplet(Game* app) : GameApplet(app), game(app) {}

void RaceApplet::onInit() {
    GameApplet::onInit();
    showScores = false;
    // The four line end points below are built from these two values, so any change to the x
    // positions must come before them.
    startLineX = -10.0;
    finishLineX = 5.0;
    startLineStart = Vector3(float(startLineX), lineY, -lineHalfLength);
    startLineEnd = Vector3(float(startLineX), lineY, lineHalfLength);
    finishLineStart = Vector3(float(finishLineX), lineY, -lineHalfLength);
    finishLineEnd = Vector3(float(finishLineX), lineY, lineHalfLength);
    raceWorld = World::instance();
    raceWorld->insertEntity(createLevel("Map", "test_maps/", "soccer.bsp"), CoordinateFrame());
    defaultBoneThickness = HumanoidControlSettings::boneThickness;
    playerName = "Player";
    // The robot starts exactly on the start line, at x = -10. The clock test in onSimulation is
    // strict, so the clock starts only once the robot has moved forward past -10.
    beginCharacterSelection(playerName, CoordinateFrame(Matrix3::fromAxisAngle(Vector3::unitY(), toRadians(90)),
                                                        Vector3(float(startLineX), 1.2f, 0)));
}

Vector3 RaceApplet::computerTarget() const {
    // The finish line's middle is (5, 0.5, 0). With an overshoot of 2, for example, the target
    // would be (7, 0.5, 0).
    const Vector3 middle = (finishLineStart + finishLineEnd) * 0.5f;
    return middle + Vector3(float(RaceSettings::computerOvershoot), 0, 0);
}

void RaceApplet::onCharacterCreated(const std::string& name) {
    CharacterConfig c = getCharacter(name);
    racing = true;
    currentCamera = 0;
    addCamera(c.camera);
    World::instance()->setCamera(c.camera);
    game->debugController.setActive(false);
    // Running this applet's own step also runs the base phase, the race clock and the finish check
    // once, before the controller starts.
    onSimulation(settleStep, settleStep, settleStep);
    const Vector3 target = computerTarget();
    startAutomatedController(c, &target);
}

void RaceApplet::onSimulation(RealTime rdt, SimTime sdt, SimTime idt) {
    GameApplet::onSimulation(rdt, sdt, idt);
    // The base phase still runs while paused, but the clock and the finish check do not.
    if (game->paused()) {
        return;
    }
    vosk::EntityRef robot = World::instance()->entity(playerName);
    if (robot.isNull()) {
        return;
    }
    const double x = robot->frame().translation.x;
    // Both bounds are strict, so the clock is stopped at the reset position x = -10 itself. The
    // clock adds rdt, which is real time rather than simulated time.
    if (startLineX < x && x < finishLineX) {
        raceTime += rdt;
    }
    // resetRace pauses the game and moves the robot back behind the line, so each crossing records
    // exactly one time.
    if (x >= finishLineX) {
        // The window benchmark reads this trace: the race clock beside the
        // simulated time, this frame's step included.
        debugPrintf("Race finish: %.6f s on the race clock, %.6f s simulated\n", raceTime, idealSimTime() + idt);
        addScore(raceTime, RaceSettings::scoreName);
        resetRace();
    }
}

void RaceApplet::resetRace() {
    raceTime = 0;
    finished = false;
    game->setPaused(true);
    vosk::EntityRef robot = World::instance()->entity(playerName);
    if (robot.notNull()) {
        robot->setFrame(CoordinateFrame(Matrix3::fromAxisAngle(Vector3::unitY(), pi() / 2),
                                        Vector3(float(startLineX), 1, 1)),
                        true);
        // Paused, the World no longer moves the follow camera: the view is
        // brought to the start with the robot.
        getCharacter(playerName).camera->catchUp();
    }
}

void RaceApplet::addScore(double time, const std::string& name) {
    int i = 0;
    // The scan stops at the first slower time, so equal times keep their arrival order. For
    // example, 4.0 added to [3.0, 4.0, 5.0] stops at i = 2 and goes in before 5.0. On an empty
    // list, i stays 0.
    while (i < scoreList.size() && scoreList[i].time <= time) {
        ++i;
    }
    scoreList.insert(i, Score(name, time));
}

void RaceApplet::onUserInput(UserInput* ui) {
    GameApplet::onUserInput(ui);
    // keyDown is true on every frame the key is held, so the robot is held at the start and kept
    // paused until the key is released.
    if (ui->keyDown(GameSettings::keyRestart)) {
        resetRace();
    }
    if (ui->keyPressed(GameSettings::keyPause)) {
        game->setPaused(!game->paused());
    }
    if (ui->keyPressed(GameSettings::keyBestTimes)) {
        showScores = !showScores;
    }
}

std::string RaceApplet::scoreLine(const Score& s) {
    char buf[128];
    std::snprintf(buf, sizeof(buf), "%s: %.2f", s.name.c_str(), s.time);
    return buf;
}

void RaceApplet::drawScoreList(RenderDevice* rd) {
    rd->push2D();
    // Draws at most RaceSettings::shownScores rows, 24 pixels apart from y = 120. A shorter list
    // draws only its own entries.
    const int n = std::min(scoreList.size(), RaceSettings::shownScores);
    for (int i = 0; i < n; ++i) {
        game->debugFont->draw2D(rd, scoreLine(scoreList[i]), Vector2(100, 120 + 24.0f * i), 20,
                                Color4(0, 0, 0, 1), Color4::clear());
    }
    rd->pop2D();
}

void RaceApplet::onGraphics(RenderDevice* rd) {
    GameApplet::onGraphics(rd);
    // Without a device or a font, nothing of this applet is drawn, not even the lines.
    if (!rd || game->debugFont.isNull()) {
        return;
    }
    if (racing) {
        char buf[64];
        std::snprintf(buf, sizeof(buf), "Time: %.2f", raceTime);
        rd->push2D();
        game->debugFont->draw2D(rd, buf, Vector2(10, 10), 24, Color4(0, 0, 0, 1), Color4::clear(),
                                GFont::XALIGN_LEFT, GFont::YALIGN_TOP);
        rd->pop2D();
    }
    if (showScores) {
        drawScoreList(rd);
    }
    // The lines are drawn in 3D after pop2D: green for the start line, red for the finish line.
    Draw::lineSegment(LineSegment::fromTwoPoints(startLineStart, startLineEnd), rd, Color4(0, 1, 0, 1), 1);
    Draw::lineSegment(LineSegment::fromTwoPoints(finishLineStart, finishLineEnd), rd, Color4(1, 0, 0, 1), 1);
    if (finished) {
        rd->push2D();
        game->debugFont->draw2D(rd, "Finished", Vector2(100, 100), 40, Color4(0, 0, 0, 1), Color4::clear());
        rd->pop2D();
    }
    if (game->paused()) {
        rd->push2D();
        game->debugFont->draw2D(rd, "Paused", Vector2(5, rd->height() - 50.0f), 40, Color4(1, 0, 0, 1),
                                Color4::clear());
        rd->pop2D();
    }
}
