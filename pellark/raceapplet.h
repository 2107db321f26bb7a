// RaceApplet: one player drives a robot from the start line (x = -10) to the
// finish line (x = 5). The time between the lines is shown while racing;
// reaching the finish records it in the best-times list, puts the robot back
// behind the start and pauses; 'p' starts the next run, 'r' held restarts,
// 's' shows the best times.
#pragma once

#include <string>

#include "G3D/Array.h"
#include "G3D/Vector3.h"
#include "gameapplet.h"
#include "gamesettings.h"

class RaceApplet : public GameApplet {
public:
    // One entry of the best-times list.
    class Score {
    public:
        Score() {}
        Score(const std::string& name, double time) : name(name), time(time) {}
        std::string name;
        // Seconds.
        double time = 0;
    };

    explicit RaceApplet(Game* app);

    // The base start, the lines, the level "Map" and the player's menu.
    void onInit() override;
    // The base phase, then the race clock and the finish check.
    void onSimulation(G3D::RealTime rdt, G3D::SimTime sdt, G3D::SimTime idt) override;
    // The base input, then 'r' (held), 'p' and 's'.
    void onUserInput(G3D::UserInput* ui) override;
    // The base drawing, the time, the best times, the lines and "Paused".
    void onGraphics(G3D::RenderDevice* rd) override;
    // The view on the player; a computer controller is started and aimed
    // just past the middle of the finish line.
    void onCharacterCreated(const std::string& playerName) override;

    // A new run: clock 0, paused, the robot back at (-10, 1, 1) facing +x.
    void resetRace();
    // Inserts the entry before the first slower one (after equal times).
    void addScore(double time, const std::string& name);
    // The ten best entries at (100, 120 + 24 i).
    void drawScoreList(G3D::RenderDevice* rd);
    // The text of a best-times line ("%s: %.2f").
    static std::string scoreLine(const Score& s);
    // Where a computer racer is sent: just past the middle of the finish
    // line, because the computer controllers stop short of their target.
    G3D::Vector3 computerTarget() const;

    Game* game;
    vosk::World* raceWorld = nullptr;
    // Seconds spent between the lines in this run (real time).
    double raceTime = 0;
    bool showScores = false;
    // Choice: never set. A run ends with the reset at the finish line, which
    // records the time and pauses, rather than with a finished state; the
    // "Finished" text is drawn only while something sets this.
    bool finished = false;
    double startLineX = -10.0;
    double finishLineX = 5.0;
    G3D::Vector3 startLineStart, startLineEnd, finishLineStart, finishLineEnd;
    std::string playerName = "Player";
    // The player's robot exists.
    bool racing = false;
    G3D::Array<Score> scoreList;
};
