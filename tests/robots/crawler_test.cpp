// The crawler's body, its leg actions and the decisions of its three control
// schemes (headless; the World is not stepped unless a test says so).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "G3D/Capsule.h"
#include "G3D/Shape.h"
#include "G3D/UserInput.h"
#include "G3D/g3dmath.h"
#include "actionspy.h"
#include "automatedcrawlercontroller.h"
#include "crawlercharacter.h"
#include "directcrawlercontroller.h"
#include "gamewindow.h"
#include "robotfixture.h"
#include "segmentedcrawlercontroller.h"
#include "vosk/graphicsdata.h"

using namespace G3D;
using robottest::RobotWorldTest;

namespace {

// The task steps below use this frame length, 1/60 s.
const double kFrame = robottest::kFrame;

class Crawler : public RobotWorldTest {
protected:
    // The headless window is 1024 x 768, the same size the mouse-sector tests pass to sectorAt,
    // whose centre is (512, 384).
    void SetUp() override {
        RobotWorldTest::SetUp();
        setHeadlessWindowSize(1024, 768);
        crawler = CrawlerCharacter::create("crawler");
    }
    // A fresh crawler per test; it is not in the World until a test inserts it.
    CrawlerCharacterRef crawler;
};

// ---------------------------------------------------------------- body

TEST_F(Crawler, HasNinePartsEightJointsAndEightActiveServosAtRest) {
    // There are nine parts (the body plus an upper and a lower part for each of four legs) and
    // eight joints (a hip and a knee per leg), each joint with a servo.
    EXPECT_EQ(9, crawler->parts.size());
    EXPECT_EQ(8, crawler->joints.size());
    ASSERT_EQ(8, crawler->servos.size());
    for (int i = 0; i < crawler->servos.size(); ++i) {
        EXPECT_TRUE(crawler->servos[i]->active);
        // With no controller attached, every goal is exactly zero.
        robottest::expectNear(Vector3::zero(), crawler->servos[i]->goal, 0, crawler->servos[i]->joint->name);
    }
    for (const CrawlerCharacter::LegNames& n : CrawlerCharacter::legNames) {
        EXPECT_EQ(vosk::Entity::Joint::UNIVERSAL, crawler->joint(n.hipJoint)->jointType);
        EXPECT_EQ(vosk::Entity::Joint::BALL, crawler->joint(n.kneeJoint)->jointType);
        EXPECT_EQ(std::string("body"), crawler->part(n.upperPart)->parent->name());
        EXPECT_EQ(std::string(n.upperPart), crawler->part(n.lowerPart)->parent->name());
    }
    EXPECT_EQ("body", crawler->rootPart->name());
    // The hip is the top of the upper leg.
    robottest::expectNear(Vector3(-0.31f, -0.5f, -0.44f), crawler->partFrame("upperBackRightLeg").translation, 1e-6f);
    robottest::expectNear(Vector3(-0.31f, -0.5f, -0.44f), crawler->joint("upperBackRightJoint")->m_anchor, 1e-6f);
    // The knee anchor is at the bottom of the 0.25-long upper leg.
    robottest::expectNear(Vector3(0, -0.25f, 0), crawler->joint("lowerBackRightJoint")->m_anchor, 1e-6f);
}

TEST_F(Crawler, MassesComeFromTheBodyBoxAndTheLegCapsules) {
    world->insertEntity(crawler, CoordinateFrame(Vector3(0, 2, 0)));
    EXPECT_NEAR(225.0, crawler->part("body")->mass(), 1e-3);
    // The reference capsule has the leg segment's shape (0.25 long, radius 0.06) and its mass is
    // the volume times 1000.
    const float capsule = Capsule(Vector3::zero(), Vector3(0, -0.25f, 0), 0.06f).volume() * 1000;
    for (const CrawlerCharacter::LegNames& n : CrawlerCharacter::legNames) {
        EXPECT_NEAR(capsule, crawler->part(n.upperPart)->mass(), 1e-3) << n.upperPart;
        EXPECT_NEAR(capsule, crawler->part(n.lowerPart)->mass(), 1e-3) << n.lowerPart;
    }
}

TEST_F(Crawler, TheBodyIsAtTheHipsAndDrawnWhereItCollides) {
    vosk::Entity::Part* body = crawler->part("body");
    ASSERT_EQ(1, body->m_physicsArray.size());
    ASSERT_EQ(1, body->m_graphicsArray.size());
    const Box& box = body->m_physicsArray[0].g3dGeometry->box();
    robottest::expectNear(Vector3(0, -0.5f, 0), box.center(), 1e-6f);
    const vosk::GraphicsData& g = *body->m_graphicsArray[0];
    // The drawn box's placement is its offset times the model part's frame, and its translation
    // must land on the collision box's centre.
    robottest::expectNear(box.center(), (g.offset * g.model->partArray[0].cframe).translation, 1e-6f);
}

TEST_F(Crawler, OnlyItsOwnLegsPassThroughEachOther) {
    CrawlerCharacterRef other = CrawlerCharacter::create("other");
    // In each row, the last field says whether a contact between the crawler's part and the other
    // entity's part is expected to be vetoed; only leg-against-leg pairs within one crawler are.
    robottest::expectVetoes(*crawler, {
        {"lowerFrontLeftLeg", crawler.pointer(), "upperBackLeftLeg", true},
        {"upperBackLeftLeg", crawler.pointer(), "lowerFrontLeftLeg", true},
        {"body", crawler.pointer(), "lowerBackRightLeg", false},
        {"lowerBackRightLeg", crawler.pointer(), "body", false},
        {"lowerFrontLeftLeg", other.pointer(), "lowerFrontLeftLeg", false},
        {"lowerFrontLeftLeg", other.pointer(), "body", false},
    });
}

// ---------------------------------------------------------------- leg actions

// The goals of the eight servos, named "FLh.x" (front-left hip, axis x) ...
std::vector<std::pair<std::string, float>> goals(CrawlerCharacter& c) {
    // The labels assume legNames lists the legs in the order front-left, front-right, back-left,
    // back-right.
    static const char* const legs[4] = {"FL", "FR", "BL", "BR"};
    // Three goals per leg (hip x, hip y and knee z) give twelve entries, always in leg order.
    std::vector<std::pair<std::string, float>> out;
    for (int i = 0; i < 4; ++i) {
        const CrawlerCharacter::LegNames& n = CrawlerCharacter::legNames[i];
        const Vector3 h = c.servo(n.hipJoint)->goal;
        const Vector3 k = c.servo(n.kneeJoint)->goal;
        const std::string l = legs[i];
        out.push_back({l + "h.x", h.x});
        out.push_back({l + "h.y", h.y});
        out.push_back({l + "k.z", k.z});
    }
    return out;
}

// Starts one action with every goal set to a sentinel, then runs task steps
// of 1/60 s; lists each goal change as "<call> <goal>=<degrees>", call 0 being
// the action itself.
template <class Start>
std::vector<std::string> goalChanges(CrawlerController& ctl, CrawlerCharacter& c, Start start, int calls) {
    // The sentinel differs from every angle the actions use, so each goal an action sets shows up
    // as a change.
    for (int i = 0; i < c.servos.size(); ++i) c.servos[i]->setGoal(Vector3(9, 9, 9));
    std::vector<std::string> out;
    auto before = goals(c);
    start();
    for (int call = 0; call <= calls; ++call) {
        // Call 0 captures what start() itself set; each later call advances the task clock by one
        // frame.
        if (call > 0) ctl.onSimulation(kFrame, kFrame, kFrame);
        auto after = goals(c);
        for (size_t i = 0; i < after.size(); ++i) {
            // The comparison is exact, so setting a goal to the value it already holds records
            // nothing.
            if (after[i].second != before[i].second) {
                char buf[64];
                std::snprintf(buf, sizeof(buf), "%d %s=%g", call, after[i].first.c_str(),
                              std::round(toDegrees(after[i].second) * 1000) / 1000);
                out.push_back(buf);
            }
        }
        // Moving the snapshot forward attributes each change to the call in which it happened.
        before = after;
    }
    return out;
}

// Delays d = 0.075, 2d = 0.15 and 3d = 0.225 (floats) fall due on the 5th,
// 10th and 14th task step of 1/60 s.
TEST_F(Crawler, LegActionsSetTheirGoalsAtOnceAndAfterD2DAnd3D) {
    // The changes list the expected goalChanges output; within one call, entries follow goals()
    // order (leg first, then h.x, h.y, k.z).
    struct Case {
        const char* name;
        void (CrawlerController::*action)();
        std::vector<std::string> changes;
    } cases[] = {
        {"step front left A", &CrawlerController::stepFrontLeftA,
         {"0 FLh.y=-75", "0 FLk.z=75", "5 FLh.x=45", "10 FLh.y=-45", "10 FLk.z=45"}},
        {"step back right B", &CrawlerController::stepBackRightB,
         {"0 BRh.y=75", "0 BRk.z=-75", "5 BRh.x=45", "10 BRh.y=45", "10 BRk.z=-45"}},
        {"push front right A", &CrawlerController::pushFrontRightA, {"0 FRh.x=-45", "0 FRh.y=45", "0 FRk.z=-45"}},
        {"push back left B", &CrawlerController::pushBackLeftB, {"0 BLh.x=-45", "0 BLh.y=-45", "0 BLk.z=45"}},
        {"stride back left A", &CrawlerController::strideBackLeftA,
         {"0 BLh.y=-75", "0 BLk.z=75", "5 BLh.x=45", "10 BLh.y=-45", "10 BLk.z=45", "14 BLh.x=-45"}},
        {"stride front right B", &CrawlerController::strideFrontRightB,
         {"0 FRh.y=75", "0 FRk.z=-75", "5 FRh.x=45", "10 FRh.y=45", "10 FRk.z=-45", "14 FRh.x=-45"}},
        {"high swing front left", &CrawlerController::highSwingFrontLeft,
         {"0 FLh.x=90", "0 FLh.y=-90", "0 FLk.z=0", "10 FLh.x=45", "14 FLh.y=-45", "14 FLk.z=45"}},
        // Not mirrored: the same three angles as the left leg.
        {"high swing front right", &CrawlerController::highSwingFrontRight,
         {"0 FRh.x=90", "0 FRh.y=-90", "0 FRk.z=0", "10 FRh.x=-45", "14 FRh.y=45", "14 FRk.z=-45"}},
    };
    for (const Case& c : cases) {
        // Each case gets a new controller on the same crawler; the sentinel in goalChanges resets
        // the goals the previous case left.
        DirectCrawlerController ctl(crawler);
        // Twenty calls reach past the 14th step, where the last 3d task falls due.
        auto got = goalChanges(ctl, *crawler, [&] { (ctl.*c.action)(); }, 20);
        EXPECT_EQ(c.changes, got) << c.name;
    }
}

TEST_F(Crawler, StartPoseSwingsFrontLegsToAAndBackLegsToBPlanted) {
    DirectCrawlerController ctl(crawler);
    // The values follow goals() order. For example, front-left (45, -45, 45) is where
    // stepFrontLeftA ends, and back-left (-45, -45, 45) is what pushBackLeftB sets.
    const float expected[12] = {45, -45, 45, -45, 45, -45, -45, -45, 45, 45, 45, -45};
    auto g = goals(*crawler);
    for (size_t i = 0; i < g.size(); ++i) EXPECT_NEAR(expected[i], toDegrees(g[i].second), 1e-4) << g[i].first;
    for (const CrawlerCharacter::LegNames& n : CrawlerCharacter::legNames) {
        // Knee servos drive only z; their x and y goals stay exactly zero.
        EXPECT_EQ(0, crawler->servo(n.kneeJoint)->goal.x);
        EXPECT_EQ(0, crawler->servo(n.kneeJoint)->goal.y);
    }
}

// Worked trace: the push runs within call 0 and overwrites the step's lift, so only the net values
// appear at call 0. The step's d task still sets h.x = 45 at step 5. Its 2d tasks set -45 and 45,
// which equal the push's values, so they record nothing at step 10.
TEST_F(Crawler, AStepInterruptedByAPushStillRunsItsPendingTasks) {
    DirectCrawlerController ctl(crawler);
    auto got = goalChanges(ctl, *crawler, [&] {
        ctl.stepFrontLeftA();
        ctl.pushFrontLeftB();
    }, 12);
    const std::vector<std::string> expected = {"0 FLh.x=-45", "0 FLh.y=-45", "0 FLk.z=45", "5 FLh.x=45"};
    EXPECT_EQ(expected, got);
}

// ---------------------------------------------------------------- keyboard

TEST_F(Crawler, EachKeyStartsItsActionWhenItGoesDownAndItsPushWhenItGoesUp) {
    // The cases cover ten keys; the high swings have no action on release.
    struct Case {
        int key;
        const char* down;
        const char* up;  // "" for none
    } cases[] = {
        {'j', "stepFrontLeftA", "pushFrontLeftB"},  {'h', "stepFrontLeftB", "pushFrontLeftA"},
        {'i', "highSwingFrontLeft", ""},            {'k', "stepFrontRightA", "pushFrontRightB"},
        {'l', "stepFrontRightB", "pushFrontRightA"}, {'o', "highSwingFrontRight", ""},
        {'n', "stepBackLeftA", "pushBackLeftB"},    {'b', "stepBackLeftB", "pushBackLeftA"},
        {'m', "stepBackRightA", "pushBackRightB"},  {',', "stepBackRightB", "pushBackRightA"},
    };
    // One spy serves all cases, so its log is cleared before each key.
    ActionSpy<DirectCrawlerController> ctl(crawler);
    UserInput ui;
    for (const Case& c : cases) {
        ctl.log.clear();
        ui.beginEvents();
        ui.pressKey(c.key);
        ui.endEvents();
        ctl.onUserInput(ui);
        // An event frame with the key still held must start nothing further.
        ui.beginEvents();
        ui.endEvents();
        ctl.onUserInput(ui);  // held: nothing more
        ui.beginEvents();
        ui.releaseKey(c.key);
        ui.endEvents();
        ctl.onUserInput(ui);
        std::vector<std::string> expected = {c.down};
        // An empty up string means releasing the key adds no action.
        if (*c.up) expected.push_back(c.up);
        EXPECT_EQ(expected, ctl.log) << "key " << char(c.key);
    }
    // Down and up in one frame: only the down action.
    ctl.log.clear();
    ui.beginEvents();
    ui.pressKey('j');
    ui.releaseKey('j');
    ui.endEvents();
    ctl.onUserInput(ui);
    EXPECT_EQ(std::vector<std::string>{"stepFrontLeftA"}, ctl.log);
    // Keys outside the table start nothing.
    ctl.log.clear();
    ui.beginEvents();
    ui.pressKey('x');
    // A mouse button code is also outside the table.
    ui.pressKey(UserInput::GKEY_LEFT_MOUSE);
    ui.endEvents();
    ctl.onUserInput(ui);
    EXPECT_TRUE(ctl.log.empty());
}

// ---------------------------------------------------------------- mouse sectors

TEST_F(Crawler, TheMouseSectorPicksTheLegThatStrides) {
    // Screen y grows downward: 0 is upper right, 1 upper left, 2 lower left, 3 lower right, and -1
    // is within 150 of the centre (512, 384), the ring included. Points on the axes land as
    // follows: right in 3, left in 2, above in 1, below in 2. A pixel above or below the right
    // axis decides between 0 and 3.
    struct Case {
        float x, y;
        int sector;
        const char* action;  // "" for none
    } cases[] = {
        {512, 384, -1, ""},
        {512, 384 + 150, -1, ""},  // on the ring: still the dead zone
        {700, 200, 0, "strideFrontRightA"},
        {300, 200, 1, "strideFrontLeftA"},
        {300, 600, 2, "strideBackLeftA"},
        {700, 600, 3, "strideBackRightA"},
        {700, 384, 3, "strideBackRightA"},  // straight right
        {300, 384, 2, "strideBackLeftA"},   // straight left
        {512, 100, 1, "strideFrontLeftA"},  // straight above
        {512, 700, 2, "strideBackLeftA"},   // straight below
        {1023, 383, 0, "strideFrontRightA"},
        {1023, 385, 3, "strideBackRightA"},
    };
    UserInput ui;
    for (const Case& c : cases) {
        // A new spy per case, so no stride from an earlier position is still queued.
        ActionSpy<SegmentedCrawlerController> ctl(crawler);
        EXPECT_EQ(c.sector, ctl.sectorAt(Vector2(c.x, c.y), 1024, 768)) << c.x << ", " << c.y;
        ui.setMouseXY(Vector2(c.x, c.y));
        // The mouse position alone, with no key, starts the sector's stride A; the dead zone
        // starts none.
        ctl.onUserInput(ui);
        std::vector<std::string> expected;
        if (*c.action) expected.push_back(c.action);
        EXPECT_EQ(expected, ctl.log) << c.x << ", " << c.y;
    }
}

// The grid is sampled every 3 pixels over the whole window.
TEST_F(Crawler, SectorIndexStaysWithinTheFourSectorsEverywhere) {
    SegmentedCrawlerController ctl(crawler);
    for (int y = 0; y < 768; y += 3) {
        for (int x = 0; x < 1024; x += 3) {
            const int s = ctl.sectorAt(Vector2(float(x), float(y)), 1024, 768);
            ASSERT_GE(s, -1);
            ASSERT_LE(s, 3);
        }
    }
    // Right of the centre along the axis, where a single-precision quotient
    // would reach 4.
    for (float dx = 151; dx < 2000; dx += 0.5f) {
        // dx starts at 151, just outside the 150 dead zone, and runs far beyond the window's right
        // edge.
        ASSERT_EQ(3, ctl.sectorAt(Vector2(512 + dx, 384), 1024, 768)) << dx;
    }
}

TEST_F(Crawler, ARestingMouseKeepsOneStrideQueuedPerLegAlsoWhilePaused) {
    // The spy's actions schedule no tasks, so anything waiting comes from the segmented controller
    // itself.
    ActionSpy<SegmentedCrawlerController> spy(crawler);
    UserInput ui;
    ui.setMouseXY(Vector2(700, 200));
    // Paused: the task clock stands still.
    for (int i = 0; i < 100; ++i) {
        spy.onUserInput(ui);
        // A zero time step means the first stride never ends, so the repeated input must not queue
        // another.
        spy.onSimulation(0, 0, 0);
    }
    EXPECT_EQ(1, spy.count("strideFrontRightA"));
    EXPECT_LE(spy.waiting(), 1u);

    // Running, the leg strides again once the previous stride is over (3d).
    for (int i = 0; i < 13; ++i) {
        spy.onUserInput(ui);
        spy.onSimulation(kFrame, kFrame, kFrame);
    }
    // Thirteen steps of 1/60 s (0.2167 s) fall short of 3d = 0.225, so the first stride is still
    // running.
    EXPECT_EQ(1, spy.count("strideFrontRightA"));
    spy.onUserInput(ui);
    spy.onSimulation(kFrame, kFrame, kFrame);
    // After the 14th step (0.2333 s) the stride is over, and the next input starts the second one.
    spy.onUserInput(ui);
    EXPECT_EQ(2, spy.count("strideFrontRightA"));

    // Another sector is not held up by the first.
    ui.setMouseXY(Vector2(300, 600));
    // Back-left strides at once even though front-right's stride may still be recorded as running.
    spy.onUserInput(ui);
    EXPECT_EQ(1, spy.count("strideBackLeftA"));
}

TEST_F(Crawler, TheRealStrideQueueStaysBoundedWhilePaused) {
    // The real actions (not the spy's) schedule their swing, plant and push.
    class Counting : public SegmentedCrawlerController {
    public:
        using SegmentedCrawlerController::SegmentedCrawlerController;
        // The count is the same active-plus-pending sum that ActionSpy::waiting reports.
        size_t waiting() const { return activeTasks.size() + pendingTasks.size(); }
    } ctl(crawler);
    UserInput ui;
    ui.setMouseXY(Vector2(700, 200));
    // Five hundred inputs with a zero clock must not grow the queue beyond one stride's tasks.
    for (int i = 0; i < 500; ++i) {
        ctl.onUserInput(ui);
        ctl.onSimulation(0, 0, 0);
    }
    // swing, plant, push, and the segment's own end-of-stride mark.
    EXPECT_EQ(4u, ctl.waiting());
}

// ---------------------------------------------------------------- computer

TEST_F(Crawler, DirectionChoiceFollowsDistanceAndAngle) {
    // chooseDirection takes the facing, the robot's position and the target, all in the ground
    // plane.
    typedef AutomatedCrawlerController A;
    const double deg = toRadians(1.0);
    struct Case {
        const char* what;
        Vector2 target;
        // The cases trace the choice: within 0.4 is STOPPED in any direction; up to 44 degrees off
        // the facing is FORWARD; 90 and 130 degrees turn towards the side (+x is left when facing
        // +z); 136 degrees and straight behind are BACKWARD.
        A::Direction expected;
    } cases[] = {
        {"0.4 ahead", Vector2(0, 0.4f), A::STOPPED},
        {"0.4 behind", Vector2(0, -0.4f), A::STOPPED},
        {"5 ahead", Vector2(0, 5), A::FORWARD},
        {"straight behind", Vector2(0, -5), A::BACKWARD},
        {"30 degrees left", Vector2(float(5 * std::sin(30 * deg)), float(5 * std::cos(30 * deg))), A::FORWARD},
        {"44 degrees right", Vector2(float(-5 * std::sin(44 * deg)), float(5 * std::cos(44 * deg))), A::FORWARD},
        {"90 degrees left (+x)", Vector2(5, 0), A::COUNTERCLOCKWISE},
        {"90 degrees right (-x)", Vector2(-5, 0), A::CLOCKWISE},
        {"130 degrees left", Vector2(float(5 * std::sin(130 * deg)), float(5 * std::cos(130 * deg))),
         A::COUNTERCLOCKWISE},
        {"136 degrees right", Vector2(float(-5 * std::sin(136 * deg)), float(5 * std::cos(136 * deg))), A::BACKWARD},
    };
    for (const Case& c : cases) {
        // The robot is at the origin facing +z.
        EXPECT_EQ(c.expected, A::chooseDirection(Vector2(0, 1), Vector2(0, 0), c.target)) << c.what;
        // The same seen from a robot elsewhere, facing -x (its left is +z).
        const Vector2 turned(-c.target.y, c.target.x);
        // (-y, x) rotates each target offset by 90 degrees, exactly as the facing (0, 1) becomes
        // (-1, 0), so the expected direction must not change.
        EXPECT_EQ(c.expected, A::chooseDirection(Vector2(-1, 0), Vector2(3, 4), Vector2(3, 4) + turned)) << c.what;
    }
}

TEST_F(Crawler, ComputerGaitsMoveDiagonalLegsTogether) {
    typedef AutomatedCrawlerController A;
    struct Case {
        A::Direction d;
        std::vector<std::string> atOnce;
        std::vector<std::string> later;
    } cases[] = {
        {A::FORWARD,
         {"stepFrontLeftA", "pushFrontRightB", "pushBackLeftB", "stepBackRightA"},
         {"pushFrontLeftB", "stepFrontRightA", "stepBackLeftA", "pushBackRightB"}},
        {A::BACKWARD,
         {"stepFrontLeftB", "pushFrontRightA", "pushBackLeftA", "stepBackRightB"},
         {"pushFrontLeftA", "stepFrontRightB", "stepBackLeftB", "pushBackRightA"}},
        {A::CLOCKWISE,
         {"stepFrontLeftA", "pushFrontRightA", "pushBackLeftB", "stepBackRightB"},
         {"pushFrontLeftB", "stepFrontRightB", "stepBackLeftA", "pushBackRightA"}},
        {A::COUNTERCLOCKWISE,
         {"stepFrontLeftB", "pushFrontRightB", "pushBackLeftA", "stepBackRightA"},
         {"pushFrontLeftA", "stepFrontRightA", "stepBackLeftB", "pushBackRightB"}},
    };
    for (const Case& c : cases) {
        // A new spy per direction, so each log starts empty.
        ActionSpy<A> ctl(crawler);
        // The controller is activated first; test AnInactiveComputerChoosesDirectionsButMovesNoLeg
        // shows that an inactive one starts no leg action.
        ctl.activate();
        ctl.setDirection(c.d);
        EXPECT_EQ(c.atOnce, ctl.log) << c.d;
        ctl.log.clear();
        // stepPeriod 0.15 s: the tenth step; the next cycle on the 19th.
        for (int i = 0; i < 9; ++i) ctl.CharacterController::onSimulation(kFrame, kFrame, kFrame);
        EXPECT_TRUE(ctl.log.empty()) << c.d;
        // The qualified name calls the CharacterController version directly, not any override in
        // AutomatedCrawlerController; this tenth step releases the second half of the cycle.
        ctl.CharacterController::onSimulation(kFrame, kFrame, kFrame);
        EXPECT_EQ(c.later, ctl.log) << c.d;
        ctl.log.clear();
        for (int i = 0; i < 9; ++i) ctl.CharacterController::onSimulation(kFrame, kFrame, kFrame);
        EXPECT_EQ(c.atOnce, ctl.log) << c.d;
    }
}

TEST_F(Crawler, AnInactiveComputerChoosesDirectionsButMovesNoLeg) {
    // The crawler is in the World here because frames() steps the simulation with this controller
    // attached.
    world->insertEntity(crawler, CoordinateFrame(Vector3(0, 1.2f, 0)));
    ActionSpy<AutomatedCrawlerController> ctl(crawler);
    EXPECT_FALSE(ctl.isActive());
    EXPECT_EQ(AutomatedCrawlerController::STOPPED, ctl.direction);
    ctl.setTarget(Vector3(0, 0, 5));
    // While inactive, the controller still updates direction from the target 5 ahead.
    frames(30, &ctl);
    EXPECT_EQ(AutomatedCrawlerController::FORWARD, ctl.direction);
    EXPECT_TRUE(ctl.log.empty());
    // Activation walks the direction chosen meanwhile.
    ctl.activate();
    // Activation immediately starts the gait for the FORWARD direction chosen while inactive.
    EXPECT_EQ(1, ctl.count("stepFrontLeftA"));
    // A second activate() must not start the gait a second time.
    ctl.activate();
    EXPECT_EQ(1, ctl.count("stepFrontLeftA"));
}

TEST_F(Crawler, StoppingEndsTheGaitAtItsNextCycle) {
    ActionSpy<AutomatedCrawlerController> ctl(crawler);
    ctl.activate();
    ctl.setDirection(AutomatedCrawlerController::FORWARD);
    // The cycle's first half has already started by the time of the stop.
    ctl.setDirection(AutomatedCrawlerController::STOPPED);
    ctl.log.clear();
    // Sixty steps (1 s) cover several cycle periods, so any new cycle would show in the log.
    for (int i = 0; i < 60; ++i) ctl.CharacterController::onSimulation(kFrame, kFrame, kFrame);
    // The half cycle already scheduled still runs; no new cycle starts.
    EXPECT_EQ(4u, ctl.log.size());
    EXPECT_EQ(0u, ctl.waiting());
}

TEST_F(Crawler, AFlickeringDirectionKeepsOneGaitCycleRunning) {
    typedef AutomatedCrawlerController A;
    ActionSpy<A> ctl(crawler);
    ctl.activate();
    ctl.setDirection(A::FORWARD);
    // The direction flickers and comes back within 0.3 s, many times.
    for (int i = 0; i < 240; ++i) {
        // Every seventh step for the first 200 steps, the direction leaves FORWARD and returns
        // within the same step; the last 40 steps settle the gait.
        if (i < 200 && i % 7 == 3) {
            ctl.setDirection(A::CLOCKWISE);
            ctl.setDirection(A::FORWARD);
        }
        ctl.CharacterController::onSimulation(kFrame, kFrame, kFrame);
    }
    ctl.log.clear();
    // Steady: one cycle every 0.3 s (19 steps of 1/60 s), so exactly two in 38.
    for (int i = 0; i < 38; ++i) ctl.CharacterController::onSimulation(kFrame, kFrame, kFrame);
    // Each cycle runs stepFrontLeftA once and pushFrontLeftB once, so a restarted or duplicated
    // cycle would raise these counts.
    EXPECT_EQ(2, ctl.count("stepFrontLeftA"));
    EXPECT_EQ(2, ctl.count("pushFrontLeftB"));
    // The queue stays at a handful of tasks instead of growing with each flicker.
    EXPECT_LE(ctl.waiting(), 5u);
}

}  // namespace
