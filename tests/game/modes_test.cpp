// The rules of the two game modes without a window: goals from the level's
// records, scoring once per touch, the ball sent away from the goal, score
// lines; the race clock, the finish, the reset key and the best times.
#include <stdexcept>
#include <string>

#include "G3D/Log.h"
#include "automatedcrawlercontroller.h"
#include "automatedwheeledcontroller.h"
#include "common/assertionrecorder.h"
#include "common/logcapture.h"
#include "game_fixture.h"
#include "raceapplet.h"
#include "soccerapplet.h"
#include "triggers.h"
#include "ui/gameui.h"
#include "vosk/camera.h"

using namespace G3D;
using namespace gametest;
using vosk::World;

namespace {

// Builds a level record in the form findScoreTriggers reads. The default model of -1 is what these
// tests use for a record with no brush model.
BSPMAP::MapEntity record(const std::string& name, const Vector3& origin, int model = -1) {
    BSPMAP::MapEntity e;
    e.name = name;
    e.origin = origin;
    e.model = model;
    return e;
}

const float INF = static_cast<float>(G3D::inf());
// An infinite origin in every coordinate stands for a record without an origin. For such a record
// findScoreTriggers must fall back to the brush model or make no goal.
const Vector3 NO_ORIGIN(INF, INF, INF);

// Each test gets a new fixture, so the headless game and its scores start fresh. SetUp starts the
// run, and its ASSERT stops the test when the level runs an applet that is not a SoccerApplet.
class SoccerRules : public ::testing::Test {
protected:
    void SetUp() override {
        g.applet->beginRun();
        soccer = dynamic_cast<SoccerApplet*>(g.applet);
        ASSERT_NE(nullptr, soccer);
    }
    HeadlessGame g{{"Velmarin"}};
    SoccerApplet* soccer = nullptr;
};

}  // namespace

TEST_F(SoccerRules, GoalsFromTheLevelsRecords) {
    EXPECT_EQ(2u, soccer->scores.size());
    for (const auto& s : soccer->scores) {
        // find returns 0 only when the team name begins with the prefix.
        EXPECT_EQ(0u, s.first.find("score__"));
        EXPECT_TRUE(World::instance()->entity(s.first).notNull()) << s.first;
    }

    Array<BSPMAP::Model> models;
    // The model's bounds are (2,0,4) and (4,2,8), so its centre is ((2+4)/2, (0+2)/2, (4+8)/2) =
    // (3,1,6), the position expected for goal 5 below.
    BSPMAP::Model m{Vector3(2, 0, 4), Vector3(4, 2, 8), 0, 0, 0, 0};
    models.append(m);
    Array<BSPMAP::MapEntity> records;
    records.append(record("score_a 1", Vector3(1, 2, 3)));
    records.append(record("score_push 2", Vector3(1, 2, 3)));           // push wins
    records.append(record("target_position_score 3", Vector3(1, 2, 3)));
    records.append(record("trigger_score 4", NO_ORIGIN, -1));           // nothing to stand on
    records.append(record("trigger_score 5", NO_ORIGIN, 0));            // brush model centre
    records.append(record("trigger_score 6", NO_ORIGIN, 9));            // no such model: skipped
    records.append(record("score_b 7", NO_ORIGIN, -1));                 // no origin, no trigger
    records.append(record("worldspawn 0", Vector3(0, 0, 0)));
    records.append(record("SCORE 8", Vector3(0, 0, 0)));                // case-sensitive
    // Of the nine records only two make goals: "score_a 1" from its origin and "trigger_score 5"
    // from model 0's centre. The push record, the target_position record, models -1 and 9, the
    // origin-less score_b, worldspawn and upper-case SCORE make none, and the goals come back in
    // record order.
    Array<vosk::EntityRef> goals = SoccerApplet::findScoreTriggers(records, models, soccer);
    ASSERT_EQ(2, goals.size());
    EXPECT_EQ("score_a 1", goals[0]->name());
    EXPECT_EQ("trigger_score 5", goals[1]->name());
    auto* t = dynamic_cast<ScoreTrigger*>(goals[1].pointer());
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(Vector3(3, 1, 6), t->position);
    // Making a goal also adds its name as a team to scores, and a record that made no goal adds
    // none.
    EXPECT_EQ(1u, soccer->scores.count("trigger_score 5"));
    EXPECT_EQ(0u, soccer->scores.count("trigger_score 6"));
}

// Model 99998 lies beyond the empty model list. Whether one record or 5000 fail this way, exactly
// one log line comes out: it names the first record and counts the rest, so 5000 gives "and 4999
// more" with the plural "goals".
TEST_F(SoccerRules, ScoreRecordsThatMakeNoGoalShareOneLogLine) {
    // Records without an origin whose brush model the level does not have.
    const struct {
        int records;
        const char* line;
    } cases[] = {
        {1, "Score record \"trigger_score 1\" has no origin and no brush model; no goal made.\n"},
        {5000, "Score record \"trigger_score 1\" and 4999 more have no origin and no brush model; no goals made.\n"},
    };
    for (const auto& c : cases) {
        Array<BSPMAP::MapEntity> records;
        for (int i = 1; i <= c.records; ++i) {
            records.append(record("trigger_score " + std::to_string(i), NO_ORIGIN, 99998));
        }
        // Made inside the loop, the capture holds only the text logged for this case.
        testsupport::LogCapture log;
        EXPECT_EQ(0, SoccerApplet::findScoreTriggers(records, Array<BSPMAP::Model>(), soccer).size());
        EXPECT_EQ(c.line, log.text());
    }
}

// The loop tries exactly maxGoals records, then one more. The expected message holds the numbers
// 65 and 64, so it matches only while maxGoals is 64.
TEST_F(SoccerRules, ALevelMakesAtMostTheGoalsAFieldMayHoldAndNoneWhenItAsksForMore) {
    for (const int count : {TriggerSettings::maxGoals, TriggerSettings::maxGoals + 1}) {
        Array<BSPMAP::MapEntity> records;
        // Each record gets its own origin (i,1,0), so every record can make a goal.
        for (int i = 1; i <= count; ++i) records.append(record("score_" + std::to_string(i), Vector3(i, 1, 0)));
        const size_t teamsBefore = soccer->scores.size();
        if (count <= TriggerSettings::maxGoals) {
            EXPECT_EQ(count, SoccerApplet::findScoreTriggers(records, Array<BSPMAP::Model>(), soccer).size());
            continue;
        }
        try {
            SoccerApplet::findScoreTriggers(records, Array<BSPMAP::Model>(), soccer);
            ADD_FAILURE() << count << " goals were made";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ("its 65 score records make more goals than the 64 a field may hold", std::string(e.what()));
        }
        // An unchanged team count after the throw shows the limit is checked before any goal or
        // team is added.
        EXPECT_EQ(teamsBefore, soccer->scores.size()) << "no goal is made before the refusal";
    }
}

// Each line is the team name with the "score__" prefix removed and cut to seven characters, then
// ": points". "score__abcdefghij" becomes "abcdefg", and a name without the prefix ("abc") or with
// nothing after it gives an empty name.
TEST_F(SoccerRules, ScoreLines) {
    struct Case {
        const char* team;
        int points;
        const char* line;
    } cases[] = {
        {"score__red 2", 1, "red 2: 1"},
        {"score__", 3, ": 3"},
        {"score__abcdefghij", 12, "abcdefg: 12"},
        {"abc", 0, ": 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.line, SoccerApplet::scoreLine(c.team, c.points));
}

TEST_F(SoccerRules, AGoalCountsOncePerTouch) {
    vosk::EntityRef goal = ScoreTrigger::create(record("score_x 9", Vector3(20, 1, 0)), soccer);
    auto* t = dynamic_cast<ScoreTrigger*>(goal.pointer());
    vosk::EntityRef ball = World::instance()->entity(soccer->ballName);
    vosk::EntityRef crawler = World::instance()->entity("Map");
    // Imitates one 0.01 s simulation step on the goal, which is never inserted in the world: start
    // of step, the given contacts, end of step.
    auto stepWith = [&](int contacts, const vosk::EntityRef& other) {
        t->onBeforeSimulation(0.01);
        for (int i = 0; i < contacts; ++i) t->onContact("Root", other, "Root", Vector3());
        t->onAfterSimulation(0.01);
    };
    // The goal scores on the step where contact begins, and the three contacts within that step
    // count as one.
    stepWith(3, ball);  // three contacts in one step
    EXPECT_EQ(1, soccer->scores["score_x 9"]);
    stepWith(2, ball);  // still touching
    EXPECT_EQ(1, soccer->scores["score_x 9"]);
    // A zero-length step neither scores nor counts toward the time the ball must stay away.
    t->onAfterSimulation(0);  // a setFrame is no step
    stepWith(1, ball);
    EXPECT_EQ(1, soccer->scores["score_x 9"]);
    // A short hop off the goal (less than the leave time) is no new touch.
    for (int i = 0; i < 5; ++i) stepWith(0, ball);
    stepWith(1, ball);
    EXPECT_EQ(1, soccer->scores["score_x 9"]);
    // The leave time therefore lies above 0.05 s and at most 0.25 s.
    for (int i = 0; i < 25; ++i) stepWith(0, ball);  // 0.25 s: it has left
    stepWith(1, ball);
    EXPECT_EQ(2, soccer->scores["score_x 9"]);
    for (int i = 0; i < 30; ++i) stepWith(0, ball);
    // After 0.3 s away the goal could score again, so the unchanged score shows that contacts only
    // count when they come from the ball.
    stepWith(4, crawler);  // not a ball
    EXPECT_EQ(2, soccer->scores["score_x 9"]);
}

TEST_F(SoccerRules, BallIsSentAwayFromTheTouchedGoal) {
    // The east goal lies at +x and the west goal at -x.
    soccer->setGoalPosition("east", Vector3(24, 3, 0));
    soccer->setGoalPosition("west", Vector3(-24, 3, 0));
    vosk::EntityRef ball = World::instance()->entity(soccer->ballName);
    struct Case {
        const char* team;
        Vector3 velocity;
        float expectedX;
    } cases[] = {
        {"east", Vector3(0, 0, 0), -20},  {"east", Vector3(-3, 0, 0), -20}, {"east", Vector3(5, 1, 0), -20},
        {"west", Vector3(0, 0, 0), 20},   {"west", Vector3(4, 0, 0), 20},   {"west", Vector3(-4, 0, 0), 20},
        {"nowhere", Vector3(1, 0, 0), -20}, {"nowhere", Vector3(0, 0, 0), 20},
    };
    // Scoring sets the ball's velocity to 20 along x, away from the goal, and clears y and z
    // whatever the ball was doing. For a team without a goal position the ball goes against its x
    // velocity: (1,0,0) gives -20, and zero gives +20.
    for (const Case& c : cases) {
        ball->setLinearVelocity("Root", c.velocity);
        soccer->addPoints(1, c.team);
        EXPECT_EQ(Vector3(c.expectedX, 0, 0), ball->linearVelocity("Root")) << c.team;
    }
    // Each addPoints(1) adds one point, and three cases went to each team.
    EXPECT_EQ(3, soccer->scores["east"]);
    EXPECT_EQ(3, soccer->scores["west"]);
}

TEST_F(SoccerRules, BallDroppedOnAGoalScoresOnce) {
    vosk::EntityRef goal = ScoreTrigger::create(record("score__drop 9", Vector3(0, 1, 0)), soccer);
    World::instance()->insertEntity(goal, CoordinateFrame());
    // After beginRun the game is paused, so 'p' has to start the simulation.
    g.frame({'p'});
    ASSERT_FALSE(g.game->paused());
    g.step(100);  // the ball falls for about 1.1 s
    EXPECT_EQ(1, soccer->scores["score__drop 9"]);
    vosk::EntityRef ball = World::instance()->entity("Ball1");
    // Being sent away at 20 units per second moves the ball well off the goal, so the 30 extra
    // steps cannot touch the goal again and score.
    EXPECT_GT(std::fabs(ball->frame().translation.x), 2.0f);
    g.step(30);
    EXPECT_EQ(1, soccer->scores["score__drop 9"]);
}

TEST_F(SoccerRules, PauseKeyToggles) {
    g.frame({'p'});
    EXPECT_FALSE(g.game->paused());
    // Unpausing leaves the simulation at a time rate of 1.
    EXPECT_EQ(1.0, g.applet->simTimeRate());
    g.frame({'p'});
    EXPECT_TRUE(g.game->paused());
}

namespace {

class Race : public ::testing::Test {
protected:
    void SetUp() override {
        g.applet->beginRun();
        race = dynamic_cast<RaceApplet*>(g.applet);
        ASSERT_NE(nullptr, race);
    }
    // Clicks the character row, then the control row. The race only starts with the second click.
    void chooseRobot(int characterIndex, int controlIndex) {
        g.click(characterButton(characterIndex).x, characterButton(characterIndex).y);
        g.click(controlButton(controlIndex).x, controlButton(controlIndex).y);
        ASSERT_TRUE(race->racing);
    }
    // Row 2 is the wheeled robot, as in the RobotsStand cases.
    void chooseWheeled(int controlIndex) { chooseRobot(2, controlIndex); }
    // Runs until the first finish or for at most seconds of simulation; true
    // when the robot finished.
    bool runUntilFinish(double seconds) {
        // Choosing a robot leaves the game paused, so one pause key press starts it. At 60 steps
        // per simulated second the loop runs for at most the given seconds.
        g.frame({GameSettings::keyPause});
        for (int frames = 0; frames < 60 * seconds; ++frames) {
            g.step();
            if (race->scoreList.size() > 0) return true;
        }
        return false;
    }
    vosk::EntityRef robot() { return World::instance()->entity("Player"); }
    void placeAt(float x) { robot()->setFrame(CoordinateFrame(Vector3(x, 1, 0)), true); }
    HeadlessGame g{{"Velmarin", "race"}};
    RaceApplet* race = nullptr;
};

}  // namespace

TEST_F(Race, StartAndCharacter) {
    ASSERT_NE(nullptr, race->menu);
    EXPECT_EQ("Select Player's character type.", race->menu->texts[race->promptText]->text);
    EXPECT_EQ(Vector3(-10, 1.2f, 0), race->startFrame.translation);
    EXPECT_EQ(Vector3(-10, 0.5f, -20), race->startLineStart);
    EXPECT_EQ(Vector3(5, 0.5f, 20), race->finishLineEnd);
    EXPECT_FALSE(race->racing);
    // Before a robot is chosen, steps leave the clock at zero.
    g.step(5);  // no robot yet: nothing happens
    EXPECT_EQ(0, race->raceTime);
    chooseWheeled(0);
    EXPECT_EQ(World::instance()->camera(), race->getCharacter("Player").camera);
    ASSERT_EQ(1u, race->cameras.size());
    EXPECT_FALSE(g.game->debugController.active());
    EXPECT_TRUE(g.game->paused());
}

// The start line lies at x=-10 and the finish line at x=5. At x=-10.5, behind the start, the clock
// stays at zero. At x=0, 30 steps of 1/60 s make 0.5 s.
TEST_F(Race, ClockCountsBetweenTheLinesAndTheFinishResets) {
    chooseWheeled(0);
    g.frame({'p'});
    placeAt(-10.5f);
    g.step(3);
    EXPECT_EQ(0, race->raceTime);
    placeAt(0);
    g.step(30);
    EXPECT_NEAR(0.5, race->raceTime, 1e-9);
    g.frame({'p'});  // paused: the clock stands
    g.step(30);
    EXPECT_NEAR(0.5, race->raceTime, 1e-9);
    g.frame({'p'});
    placeAt(5.2f);
    // Started right before the finishing step, so its text holds only that step's trace.
    testsupport::TraceRecorder traces;
    g.step(1);
    ASSERT_EQ(1, race->scoreList.size());
    EXPECT_EQ("qv512-8", race->scoreList[0].name);
    // The finishing step itself adds nothing: the recorded time is 0.5 s, not 0.5 + 1/60 s.
    EXPECT_NEAR(0.5, race->scoreList[0].time, 1e-9);
    // The finish is traced for the window benchmark: the clock, and the
    // simulated time with the finish frame's step. (Here only simulation
    // phases run, not whole frames, so that step is all there is.)
    EXPECT_EQ("Race finish: 0.500000 s on the race clock, 0.016667 s simulated\n", traces.text());
    // The finish resets the clock, pauses the game and puts the robot back at the start at
    // (-10,1,1), at rest.
    EXPECT_EQ(0, race->raceTime);
    EXPECT_TRUE(g.game->paused());
    const CoordinateFrame f = robot()->frame();
    EXPECT_NEAR(-10, f.translation.x, 1e-4);
    EXPECT_NEAR(1, f.translation.y, 1e-4);
    EXPECT_NEAR(1, f.translation.z, 1e-4);
    // The velocity is read from the "body" part when the robot has one, and from "Root" otherwise.
    EXPECT_EQ(Vector3::zero(), robot()->linearVelocity(robot()->part(std::string("body")) ? "body" : "Root"));
    // The robot faces along the 90-degree turn about y: its -z axis is -x.
    EXPECT_NEAR(-1, (-f.rotation.getColumn(2)).x, 1e-4);
    // Paused, the view shows it there (not the empty finish).
    const CoordinateFrame view = World::instance()->camera()->g3dCamera.coordinateFrame();
    const Vector3 toRobot = f.translation - view.translation;
    EXPECT_LT(toRobot.length(), 10);
    // A dot product above 0.95 keeps the robot within about 18 degrees of the view's centre line.
    EXPECT_GT(view.lookVector().dot(toRobot.direction()), 0.95f);
}

TEST_F(Race, ResetKeyHeldPausesEveryFrame) {
    chooseWheeled(0);
    placeAt(0);
    g.frame({'p'});
    // The game was unpaused just before, so the clock runs.
    g.step(6);
    ASSERT_GT(race->raceTime, 0);
    UserInput* ui = g.game->userInput;
    // 'r' goes down with 'p': unpaused at the end of that frame only.
    ui->beginEvents();
    ui->pressKey('r');
    ui->pressKey('p');
    ui->endEvents();
    // In the frame where both keys go down, 'r' clears the clock and 'p' unpauses.
    race->onUserInput(ui);
    EXPECT_EQ(0, race->raceTime);
    EXPECT_FALSE(g.game->paused());
    ui->beginEvents();
    ui->releaseKey('p');
    ui->endEvents();
    // A held 'r' pauses again in every later frame.
    race->onUserInput(ui);  // 'r' still held
    EXPECT_TRUE(g.game->paused());
    ui->beginEvents();
    // Releasing 'r' leaves no key held down after the test.
    ui->releaseKey('r');
    ui->endEvents();
}

TEST_F(Race, HoldingResetKeepsTheRobotAtTheStart) {
    chooseWheeled(0);
    UserInput* ui = g.game->userInput;
    // Each empty event frame below keeps 'r' held down.
    ui->beginEvents();
    ui->pressKey('r');
    ui->endEvents();
    // 120 frames is two simulated seconds with the key held.
    for (int i = 0; i < 120; ++i) {
        race->onUserInput(ui);
        g.step();
        ui->beginEvents();
        ui->endEvents();
    }
    const CoordinateFrame f = robot()->frame();
    EXPECT_NEAR(-10, f.translation.x, 1e-3);
    EXPECT_NEAR(1, f.translation.z, 1e-3);
    // At the start the robot stands turned 90 degrees about y.
    const Matrix3 expected = Matrix3::fromAxisAngle(Vector3::unitY(), float(pi() / 2));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(expected[r][c], f.rotation[r][c], 1e-3) << r << c;
    EXPECT_TRUE(g.game->paused());
}

TEST_F(Race, BestTimesAreSortedWithTiesInArrivalOrder) {
    const double times[] = {3.0, 1.0, 2.0, 1.0, 0.5, 9, 8, 7, 6, 5, 4};
    // Eleven scores are added, and all eleven are kept.
    for (int i = 0; i < 11; ++i) race->addScore(times[i], "run" + std::to_string(i));
    ASSERT_EQ(11, race->scoreList.size());
    const char* order[] = {"run4", "run1", "run3", "run2", "run0"};
    // The times are sorted ascending. The two 1.0 times keep their arrival order, run1 before
    // run3, and the 9 s of run5 comes last.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(order[i], race->scoreList[i].name);
    EXPECT_EQ("run5", race->scoreList[10].name);
    // Times print with two decimals, rounded: 12.345678 becomes 12.35.
    EXPECT_EQ("qv512-8: 12.35", RaceApplet::scoreLine(RaceApplet::Score("qv512-8", 12.345678)));
    EXPECT_EQ("qv512-8: 0.00", RaceApplet::scoreLine(RaceApplet::Score("qv512-8", 0)));
    // Each 's' toggles the score list.
    g.frame({'s'});
    EXPECT_TRUE(race->showScores);
    g.frame({'s'});
    EXPECT_FALSE(race->showScores);
}

TEST_F(Race, ComputerRacerIsAimedJustPastTheFinishLine) {
    chooseWheeled(1);  // CPU
    auto* cpu = dynamic_cast<AutomatedWheeledController*>(race->getCharacter("Player").controller);
    ASSERT_NE(nullptr, cpu);
    EXPECT_TRUE(cpu->isActive());
    // The target lies beyond the finish line's x of 5.
    EXPECT_GT(cpu->target.x, 5.5f);
    EXPECT_NEAR(0, cpu->target.z, 1e-6);
    EXPECT_EQ(cpu->target, race->computerTarget());
    // Aimed past the line, the computer finishes the run (which pauses).
    EXPECT_TRUE(runUntilFinish(60)) << "x = " << robot()->frame().translation.x;
    EXPECT_EQ(1, race->scoreList.size());
    EXPECT_TRUE(g.game->paused());
}

TEST_F(Race, TheComputerCrawlerWalksAcrossTheFinishLine) {
    chooseRobot(0, 2);  // crawler, CPU
    auto* cpu = dynamic_cast<AutomatedCrawlerController*>(race->getCharacter("Player").controller);
    ASSERT_NE(nullptr, cpu);
    EXPECT_TRUE(cpu->isActive());
    EXPECT_EQ(cpu->target, race->computerTarget());
    EXPECT_TRUE(runUntilFinish(60)) << "x = " << robot()->frame().translation.x;
    EXPECT_EQ(1, race->scoreList.size());
    EXPECT_TRUE(g.game->paused());
}

namespace {

// Every robot stands for 30 simulated seconds on the soccer level without
// input, under each control type its menu offers: nothing becomes NaN, and
// once it has landed its root stays above a height at which it is upright.
TEST(RobotsStand, EveryRobotStandsUnderEveryControlItsMenuOffers) {
    // Minus infinity marks a robot allowed to fall: any finite height passes the GT check, and the
    // upright check is skipped.
    const float fallen = -G3D::inf();
    struct Case {
        const char* what;
        int character, control;  // menu button rows
        float lowestRoot;        // after landing (world units)
    } cases[] = {
        {"crawler, keyboard", 0, 0, 0.6f},
        {"crawler, mouse", 0, 1, 0.6f},
        {"crawler, computer", 0, 2, 0.6f},
        {"hopper, keyboard", 1, 0, 0.3f},
        {"hopper, mouse", 1, 1, 0.3f},
        {"wheeled robot, keyboard", 2, 0, 0.2f},
        {"wheeled robot, computer", 2, 1, 0.2f},
        // Levitation holds it up by its head.
        {"humanoid, mouse", 3, 0, 0.4f},
        // Made without a controller: nothing holds it, and it falls.
        {"humanoid, PCA", 3, 1, fallen},
    };
    const Vector2 still(512, 384);  // the window's centre: no mouse sector
    for (const Case& c : cases) {
        // Each case builds its own game and starts its own run.
        HeadlessGame g{{"Velmarin"}};
        g.applet->beginRun();
        g.click(characterButton(c.character).x, characterButton(c.character).y);
        g.click(controlButton(c.control).x, controlButton(c.control).y);
        vosk::EntityRef robot = World::instance()->entity("Player1");
        ASSERT_TRUE(robot.notNull()) << c.what;
        // The key press that unpauses also puts the mouse at the still point.
        g.frame({GameSettings::keyPause}, still);
        float lowest = G3D::inf();
        // 1800 steps make 30 s at 60 per second. The first 60 steps, one second, are left out of
        // the lowest height so the robot can land.
        for (int frame = 0; frame < 60 * 30; ++frame) {
            g.step();
            if (frame >= 60) lowest = std::min(lowest, robot->frame().translation.y);
        }
        // Every part's position must stay finite: a NaN or infinite coordinate fails.
        for (int i = 0; i < robot->parts.size(); ++i) {
            const Vector3 p = robot->parts[i]->frame().translation;
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.what;
        }
        EXPECT_GT(lowest, c.lowestRoot) << c.what;
        if (c.lowestRoot != fallen) {
            // An up-axis y above 0.9 keeps the root within about 26 degrees of upright.
            EXPECT_GT((robot->frame().rotation * Vector3(0, 1, 0)).y, 0.9f) << c.what;
        }
    }
}

}  // namespace
