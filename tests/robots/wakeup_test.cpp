// A robot at rest answers its controls at once: after a rest that ends with
// every one of its bodies asleep, each control the menus offer moves it as
// far as the same input moves a robot that never slept.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include <ode/ode.h>

#include "G3D/UserInput.h"
#include "automatedcrawlercontroller.h"
#include "automatedwheeledcontroller.h"
#include "crawlercharacter.h"
#include "directcrawlercontroller.h"
#include "directhoppercontroller.h"
#include "gamewindow.h"
#include "hoppercharacter.h"
#include "humanoidcharacter.h"
#include "robotfixture.h"
#include "segmentedcrawlercontroller.h"
#include "segmentedhoppercontroller.h"
#include "wheeledcharacter.h"
#include "wheeledcontroller.h"

using namespace G3D;
using robottest::RobotWorldTest;

namespace {

// The centre of mass of all of e's parts (world space).
Vector3 centreOfMass(vosk::Entity& e) {
    Vector3 sum = Vector3::zero();
    float mass = 0;
    for (int i = 0; i < e.parts.size(); ++i) {
        const vosk::Entity::Part* p = e.parts[i];
        sum += p->massFrame().translation * p->mass();
        mass += p->mass();
    }
    return sum / mass;
}

int awakeBodies(vosk::Entity& e) {
    int n = 0;
    for (int i = 0; i < e.parts.size(); ++i) n += dBodyIsEnabled(e.parts[i]->body) ? 1 : 0;
    return n;
}

// ODE's automatic sleep of e's bodies on or off.
void setAutoDisable(vosk::Entity& e, bool on) {
    for (int i = 0; i < e.parts.size(); ++i) dBodySetAutoDisableFlag(e.parts[i]->body, on ? 1 : 0);
}

// Every body of e at rest, and asleep if asked, as ODE's auto-disable leaves
// a body it puts to sleep.
void stop(vosk::Entity& e, bool asleep) {
    for (int i = 0; i < e.parts.size(); ++i) {
        dBodyID b = e.parts[i]->body;
        if (asleep) dBodyDisable(b);
        dBodySetLinearVel(b, 0, 0, 0);
        dBodySetAngularVel(b, 0, 0, 0);
    }
}

// A robot with the controller a menu choice gives it.
struct Robot {
    vosk::EntityRef entity;
    std::unique_ptr<CharacterController> controller;
    // Run when the drive begins, with a point 10 ahead of the robot: a
    // computer controller is given it as its target and started.
    std::function<void(const Vector3& ahead)> begin = [](const Vector3&) {};
};

// The robot with a controller made for it.
template <class Controller, class CharacterRef>
Robot controlled(const CharacterRef& robot) {
    return Robot{robot, std::make_unique<Controller>(robot)};
}

// The robot with a computer controller, which the drive aims at the point
// ahead; the controller picks its direction in one short simulation phase
// (as the game runs one after making a robot) and is then started.
template <class Controller, class CharacterRef>
Robot computerControlled(const CharacterRef& robot) {
    Controller* controller = new Controller(robot);
    Robot r{robot, std::unique_ptr<CharacterController>(controller)};
    r.begin = [controller](const Vector3& ahead) {
        controller->setTarget(ahead);
        controller->onSimulation(0.001, 0.001, 0.001);
        controller->activate();
    };
    return r;
}

CrawlerCharacterRef crawler() { return CrawlerCharacter::create("crawler"); }
HopperCharacterRef hopper() { return HopperCharacter::create("hopper", hopperSkeletonFile, false, true); }
WheeledCharacterRef wheeled() { return WheeledCharacter::create("wheeled"); }
HumanoidCharacterRef humanoid() { return HumanoidCharacter::create("humanoid", "mocap/archery.bvh", true, false); }

// One robot and control, and its drive input by frame from the drive's start.
struct DriveCase {
    const char* what;
    std::function<Robot()> make;
    CoordinateFrame start;
    // ODE puts it to sleep at rest. The others never sleep by themselves:
    // servos that hold a goal keep their joints turning above the sleep
    // threshold, and the hopper moves its bare root part after every step,
    // which wakes it. Those rest awake and are put to sleep at the end.
    bool sleepsAtRest;
    std::function<void(int frame, UserInput&)> input;
    int driveFrames;
};

// The result of one run.
struct Drive {
    int awakeAtStart;  // bodies awake when the input begins
    float farthest;    // largest distance of the centre of mass from its start
};

class Wakeup : public RobotWorldTest {
protected:
    void SetUp() override {
        RobotWorldTest::SetUp();
        setHeadlessWindowSize(1024, 768);
    }

    // Rests the robot for 4 s without its controller (the humanoid's
    // levitation would push it all along; the other controls do nothing
    // without input), then drives it. The robot that never slept rests with
    // ODE's sleep off; both rest alike wherever the robot does not sleep by
    // itself, and both start the drive at rest, so their drives differ only
    // in the sleep.
    Drive drive(const DriveCase& c, bool sleep) {
        SetUp();
        // QuickStep orders its constraints at random.
        dRandSetSeed(1);
        Robot r = c.make();
        world->insertEntity(r.entity, c.start);
        setAutoDisable(*r.entity, sleep && c.sleepsAtRest);
        frames(240);
        setAutoDisable(*r.entity, true);
        stop(*r.entity, sleep);
        Drive d{awakeBodies(*r.entity), 0};

        const Vector3 from = centreOfMass(*r.entity);
        r.begin(r.entity->frame().pointToWorldSpace(Vector3(0, 0, 10)));
        const int first = frameCount;
        for (int i = 0; i < c.driveFrames; ++i) {
            frames(1, r.controller.get(), [&](int f, UserInput& ui) { c.input(f - first, ui); });
            d.farthest = std::max(d.farthest, (centreOfMass(*r.entity) - from).length());
        }
        r.controller.reset();
        TearDown();
        return d;
    }
};

// Keys that go down at a frame and up at the next.
void tap(UserInput& ui, int frame, int at, std::initializer_list<int> keys) {
    for (int k : keys) {
        if (frame == at) ui.pressKey(k);
        if (frame == at + 1) ui.releaseKey(k);
    }
}

// The segmented crawler's sectors in a 1024 x 768 window, front right, front
// left, back left, back right; the window's centre is in the dead zone.
const Vector2 sector[4] = {Vector2(700, 200), Vector2(324, 200), Vector2(324, 568), Vector2(700, 568)};
const Vector2 windowCentre(512, 384);

TEST_F(Wakeup, ARobotThatSleptAnswersItsControlsAsOneThatNeverSlept) {
    const CoordinateFrame crawlerStart(Vector3(0, 1.2f, 0));
    const CoordinateFrame hopperStart(Vector3(0, 0.6f, 0));
    const CoordinateFrame wheeledStart(Vector3(0, 0.32f, 0));
    const DriveCase cases[] = {
        {"crawler, direct",
         [] { return controlled<DirectCrawlerController>(crawler()); },
         crawlerStart, false, robottest::KeyScript{'j', 'm', 'k', 'n'}, 180},
        {"crawler, segmented: one stride per leg in turn",
         [] { return controlled<SegmentedCrawlerController>(crawler()); },
         crawlerStart, false,
         [](int f, UserInput& ui) {
             const int legs[4] = {1, 3, 0, 2};
             ui.setMouseXY(f % 9 == 0 ? sector[legs[(f / 9) % 4]] : windowCentre);
         },
         180},
        {"crawler, computer",
         [] { return computerControlled<AutomatedCrawlerController>(crawler()); },
         crawlerStart, false, [](int, UserInput&) {}, 180},
        {"hopper, direct: all legs in, then out",
         [] { return controlled<DirectHopperController>(hopper()); },
         hopperStart, false,
         [](int f, UserInput& ui) {
             tap(ui, f, 0, {'g', 'v', 'k', 'm'});
             tap(ui, f, 30, {'h', 'j', 'b', 'n'});
         },
         75},
        {"hopper, segmented: legs by the top-left corner's distance, then out",
         [] { return controlled<SegmentedHopperController>(hopper()); },
         hopperStart, false,
         [](int f, UserInput& ui) {
             ui.setMouseXY(Vector2(0, 0));
             tap(ui, f, 0, {'h'});
             tap(ui, f, 30, {'g'});
         },
         75},
        {"wheeled, direct: 'i' held",
         [] { return controlled<WheeledController>(wheeled()); },
         wheeledStart, true,
         [](int f, UserInput& ui) {
             if (f == 0) ui.pressKey('i');
         },
         180},
        {"wheeled, computer",
         [] { return computerControlled<AutomatedWheeledController>(wheeled()); },
         wheeledStart, true, [](int, UserInput&) {}, 180},
        {"humanoid, segmented: each leg in turn",
         [] { return controlled<SegmentedHumanoidController>(humanoid()); },
         CoordinateFrame(Vector3(0, 1, 0)), false,
         [](int f, UserInput& ui) {
             ui.setMouseXY((f / 20) % 2 ? Vector2(900, 100) : Vector2(100, 600));
             tap(ui, f % 20, 0, {' '});
         },
         180},
    };
    for (const DriveCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Drive slept = drive(c, true);
        ASSERT_EQ(0, slept.awakeAtStart) << "bodies still awake after the rest";
        const Drive awake = drive(c, false);
        // The input moves the robot that never slept, at the least by a
        // hop's height or a few steps.
        EXPECT_GT(awake.farthest, 0.2f);
        EXPECT_NEAR(awake.farthest, slept.farthest, 0.1f * awake.farthest);
    }
}

}  // namespace
