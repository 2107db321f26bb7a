// SoccerApplet: the default game mode. Two players choose their robots, a
// ball is dropped in the middle of the level, and goal volumes made from the
// level's "score" records give their team a point when the ball touches them
// and send the ball back across the field.
#pragma once

#include <map>
#include <string>

#include "G3D/Array.h"
#include "G3D/Vector3.h"
#include "gameapplet.h"
#include "vosk/entity.h"
#include "vosk/q3map/bspmap.h"

class SoccerApplet : public GameApplet {
public:
    explicit SoccerApplet(Game* app);

    // The base start, the level "Map", the first player's menu, the ball and
    // the goal volumes.
    void onInit() override;
    // 'p' toggles the pause, then the base input handling.
    void onUserInput(G3D::UserInput* ui) override;
    // The base drawing, then (without a menu) the score lines and "Paused".
    void onGraphics(G3D::RenderDevice* rd) override;
    // "Player1": the view on that player, then the menu for "Player2".
    // "Player2": its computer controller (crawler or wheeled) is started.
    void onCharacterCreated(const std::string& playerName) override;

    // Goal volumes for the level's "score" records (see the rules in the
    // source); models are read for records without an origin.
    static G3D::Array<vosk::EntityRef> findScoreTriggers(const G3D::Array<BSPMAP::MapEntity>& entities,
                                                          const G3D::Array<BSPMAP::Model>& models,
                                                          SoccerApplet* applet);
    // scores[team] := 0.
    void addTeam(const std::string& team);
    // Where the goal of team stands (world units); the ball is sent away
    // from it after a goal.
    void setGoalPosition(const std::string& team, const G3D::Vector3& position);
    // scores[team] += points (a new team starts at 0), then the ball is sent
    // back away from that team's goal.
    void addPoints(int points, const std::string& team);
    // Makes "Ball<n>" and drops it at (0, 10, 0).
    void newBall();
    // Sends the ball back along x at ballReturnSpeed, away from the goal of
    // team when its position is known, else against the ball's x velocity.
    void returnBall(const std::string& team = std::string());
    // The text of score line i as drawn ("%s: %i", label characters 7 to 13
    // of the team name).
    static std::string scoreLine(const std::string& team, int points);

    std::string ballName;
    int ballCount = 0;
    std::map<std::string, int> scores;
    std::map<std::string, G3D::Vector3> goalPositions;

protected:
    // Activates name's automated controller when it chose CPU (crawler or
    // wheeled robot), without a target.
    void startComputerController(const std::string& name);
};
