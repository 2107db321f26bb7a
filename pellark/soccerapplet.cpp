/*
 * Sets up a two-robot soccer match: the level, a ball, and goals built from the map's score
 * records. onInit loads the level, opens the menu for Player1, drops the first ball and inserts
 * the goals that findScoreTriggers makes, each given this applet. Creating Player1 sets the
 * camera, starts its controller and opens the menu for Player2, whose creation starts its own
 * controller. addPoints raises a team's score and sends the ball back with returnBall, and
 * onGraphics lists each team's score.
 */
#include "soccerapplet.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

#include "G3D/Log.h"
#include "G3D/LogTally.h"
#include "G3D/Matrix3.h"
#include "G3D/RenderDevice.h"
#include "G3D/UserInput.h"
#include "G3D/debugAssert.h"
#include "G3D/g3dmath.h"
#include "G3D/stringutils.h"
#include "asfcharacter.h"
#include "game.h"
#include "gamelevel.h"
#include "gamesettings.h"
#include "robotsettings.h"
#include "triggers.h"
#include "vosk/q3map.h"
#include "vosk/stockentities.h"
#include "vosk/world.h"

using namespace G3D;
using vosk::World;

namespace {

// Speed of the ball sent back after a goal (world units per second).
const float ballReturnSpeed = 20;
// Where the ball is dropped.
const Vector3 ballDropPoint(0, 10, 0);
// The players' start positions and headings (degrees about y).
const Vector3 player1Start(0, 1, -10);
const double player1Heading = 90;
const Vector3 player2Start(0, 1, 10);
const double player2Heading = -90;
// The level: its folder and its file under the folder's "maps/".
constexpr const char* levelFolder = "test_maps/";
// On a refusal, the error names the level as folder + "maps/" + file, that is
// "test_maps/maps/soccer.bsp".
constexpr const char* levelFile = "soccer.bsp";
// The short simulation phase run after a robot is made (seconds).
const double settleStep = 0.001;

CoordinateFrame playerStart(const Vector3& position, double degrees) {
    return CoordinateFrame(Matrix3::fromAxisAngle(Vector3::unitY(), toRadians(degrees)), position);
}

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// A record counts as having no origin only when all three components are infinite. A single
// infinite component still counts as an origin.
bool hasOrigin(const BSPMAP::MapEntity& e) {
    return !(std::isinf(e.origin.x) && std::isinf(e.origin.y) && std::isinf(e.origin.z));
}

}  // namespace

SoccerApplet::SoccerApplet(Game* app) : GameApplet(app) {}

void SoccerApplet::onInit() {
    GameApplet::onInit();
    vosk::EntityRef map = createLevel("Map", levelFolder, levelFile);
    World::instance()->insertEntity(map, CoordinateFrame());
    defaultBoneThickness = HumanoidControlSettings::boneThickness;
    beginCharacterSelection("Player1", playerStart(player1Start, player1Heading));
    newBall();
    // A level that is not a Q3Map gets no goals.
    vosk::Q3Map* level = dynamic_cast<vosk::Q3Map*>(map.pointer());
    if (level) {
        Array<vosk::EntityRef> goals;
        try {
            goals = findScoreTriggers(level->mapEntities(), level->mapModels(), this);
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(std::string("Level \"") + levelFolder + "maps/" + levelFile + "\" refused: " +
                                     e.what());
        }
        for (int i = 0; i < goals.size(); ++i) {
            World::instance()->insertEntity(goals[i], CoordinateFrame());
        }
    }
}

// All goal positions are collected first, so that too many records throw before any trigger is
// created.
Array<vosk::EntityRef> SoccerApplet::findScoreTriggers(const Array<BSPMAP::MapEntity>& entities,
                                                       const Array<BSPMAP::Model>& models, SoccerApplet* applet) {
    // Where each goal stands, by its record, decided before any is made.
    std::vector<std::pair<int, Vector3>> goals;
    // Records that make no goal share one log line: the first's name, and how
    // many more.
    LogTally goalless([](const LogTally::Kind& kind) {
        return kind.count == 1
                   ? format("Score record \"%s\" has no origin and no brush model; no goal made.\n", kind.line.c_str())
                   : format("Score record \"%s\" and %d more have no origin and no brush model; no goals made.\n",
                            kind.line.c_str(), kind.count - 1);
    });
    for (int i = 0; i < entities.size(); ++i) {
        const BSPMAP::MapEntity& e = entities[i];
        const bool origin = hasOrigin(e);
        // A record with no origin is kept only when its name contains "trigger" and its model is
        // not -1.
        if (!origin && !(contains(e.name, "trigger") && e.model != -1)) {
            continue;
        }
        // Example: "trigger_score" passes this test, while "trigger_push_score" and any name
        // without "score" are skipped.
        if (contains(e.name, "target_position") || contains(e.name, "push") || !contains(e.name, "score")) {
            continue;
        }
        if (origin) {
            goals.emplace_back(i, e.origin);
        } else if (e.model >= 0 && e.model < models.size()) {
            // No origin of its own: the goal stands at its brush model's centre.
            const BSPMAP::Model& m = models[e.model];
            // Example: a model box from (-2, 0, -30) to (2, 4, -26) places the goal at (0, 2,
            // -28).
            goals.emplace_back(i, (m.min + m.max) * 0.5f);
        } else {
            // A model index below -1 or past the end of models makes no goal and is tallied on the
            // shared log line.
            goalless.add("goalless", e.name);
        }
    }
    if (goals.size() > size_t(TriggerSettings::maxGoals)) {
        throw std::runtime_error(format("its %d score records make more goals than the %d a field may hold",
                                        int(goals.size()), TriggerSettings::maxGoals));
    }
    Array<vosk::EntityRef> result;
    for (const auto& goal : goals) result.append(ScoreTrigger::create(entities[goal.first], goal.second, applet));
    // The tallied lines go to the common log only after every goal has been created.
    goalless.writeEach([](const std::string& line) { Log::common()->printf("%s", line.c_str()); });
    return result;
}

// Calling this again for a team resets that team's score to 0.
void SoccerApplet::addTeam(const std::string& team) { scores[team] = 0; }

void SoccerApplet::setGoalPosition(const std::string& team, const Vector3& position) {
    goalPositions[team] = position;
}

void SoccerApplet::addPoints(int points, const std::string& team) {
    // A team not added before is first given a score of 0 by the lookup, then gets the points. The
    // ball is sent back after every score.
    scores[team] += points;
    returnBall(team);
}

void SoccerApplet::newBall() {
    ++ballCount;
    // Each ball gets a new name (Ball1, Ball2, and so on). ballName tracks only the latest ball,
    // which is the one returnBall moves.
    ballName = "Ball" + std::to_string(ballCount);
    World::instance()->insertEntity(vosk::Ball::create(ballName), CoordinateFrame(ballDropPoint));
}

void SoccerApplet::returnBall(const std::string& team) {
    vosk::EntityRef ball = World::instance()->entity(ballName);
    if (ball.isNull()) {
        return;
    }
    // By default the ball is sent against its current x velocity, and +x when that velocity is 0.
    // A known goal with x not 0 overrides this: for a goal at x = 30, s = -1 and the ball gets
    // velocity (-20, 0, 0).
    float s = (ball->linearVelocity("Root").x > 0) ? -1.0f : 1.0f;
    auto goal = goalPositions.find(team);
    if (goal != goalPositions.end() && goal->second.x != 0) {
        // Away from the goal that was touched, towards the field's middle.
        s = (goal->second.x > 0) ? -1.0f : 1.0f;
    }
    ball->setLinearVelocity("Root", Vector3(ballReturnSpeed * s, 0, 0));
}

void SoccerApplet::onCharacterCreated(const std::string& name) {
    // Names other than Player1 and Player2 start nothing.
    if (name == "Player2") {
        onSimulation(settleStep, settleStep, settleStep);
        startComputerController(name);
    } else if (name == "Player1") {
        currentCamera = 0;
        World::instance()->setCamera(getCharacter(name).camera);
        app->debugController.setActive(false);
        onSimulation(settleStep, settleStep, settleStep);
        // The first player's computer controller starts as the second's does.
        startComputerController(name);
        // Player2's menu opens only once Player1 exists, so the two selections run one after the
        // other.
        beginCharacterSelection("Player2", playerStart(player2Start, player2Heading));
    }
}

void SoccerApplet::startComputerController(const std::string& name) {
    const CharacterConfig c = getCharacter(name);
    // Only the debug trace depends on the type. Every character gets an automated controller.
    if (c.controlType == CPU && c.characterType == CRAWLER) {
        debugPrintf("AUTO CRAWLER");
    }
    startAutomatedController(c);
}

void SoccerApplet::onUserInput(UserInput* ui) {
    // The pause key is handled before the base input.
    if (ui->keyPressed(GameSettings::keyPause)) {
        app->setPaused(!app->paused());
    }
    GameApplet::onUserInput(ui);
}

std::string SoccerApplet::scoreLine(const std::string& team, int points) {
    // The label is up to seven characters starting at index 7. For example, "abcdefgBlue" with 3
    // points gives "Blue: 3", and a name of seven characters or fewer gives an empty label.
    const std::string label = team.size() > 7 ? team.substr(7, 7) : std::string();
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%s: %i", label.c_str(), points);
    return buf;
}

void SoccerApplet::onGraphics(RenderDevice* rd) {
    GameApplet::onGraphics(rd);
    // Nothing of this applet is drawn while the menu is open.
    if (menu || !rd || app->debugFont.isNull()) {
        return;
    }
    rd->push2D();
    int i = 0;
    for (const auto& s : scores) {
        // One row per team, 24 pixels apart, from y = 10.
        app->debugFont->draw2D(rd, scoreLine(s.first, s.second), Vector2(10, 10 + 24.0f * i), 20,
                               Color4(0, 0, 0, 1), Color4::clear(), GFont::XALIGN_LEFT, GFont::YALIGN_TOP);
        ++i;
    }
    if (app->paused()) {
        app->debugFont->draw2D(rd, "Paused", Vector2(5, rd->height() - 50.0f), 40, Color4(1, 0, 0, 1),
                               Color4::clear());
    }
    rd->pop2D();
}
