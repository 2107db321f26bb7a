// The wheeled robot: its body, the wheel torques of both controllers, and
// driving on a plane.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "G3D/Cylinder.h"
#include "G3D/Matrix3.h"
#include "G3D/Shape.h"
#include "G3D/UserInput.h"
#include "G3D/g3dmath.h"
#include "automatedwheeledcontroller.h"
#include "robotfixture.h"
#include "robotsettings.h"
#include "vosk/graphicsdata.h"
#include "wheeledcharacter.h"
#include "wheeledcontroller.h"

using namespace G3D;
using robottest::RobotWorldTest;

namespace {

// Per front wheel: equal torques drive, opposite torques turn.
const float T = RobotSettings::wheelDriveTorque;
// The cases below give one front wheel +U and the other −U when the robot turns.
const float U = RobotSettings::wheelTurnTorque;

// Each test gets a fresh robot from SetUp, which is not yet in the world until place() inserts it.
class Wheeled : public RobotWorldTest {
protected:
    void SetUp() override {
        RobotWorldTest::SetUp();
        robot = WheeledCharacter::create("wheeled");
    }
    // The default start puts the body 0.32 up. The wheels have radius 0.3, so it drops only a
    // little before it rests at about 0.3, as StandsOnThePlane checks.
    void place(const CoordinateFrame& f = CoordinateFrame(Vector3(0, 0.32f, 0))) { world->insertEntity(robot, f); }
    // The torque accumulated on a wheel's body for the coming step.
    Vector3 torque(const char* wheel) {
        // This reads ODE's force accumulator for the body, which holds the torques added since the
        // last step. A step of the world empties it, which is why the cases below call simulate(0)
        // between them.
        const dReal* t = dBodyGetTorque(robot->part(wheel)->body);
        return Vector3(float(t[0]), float(t[1]), float(t[2]));
    }
    // The body's x axis flattened onto the ground.
    Vector3 side() {
        // y is zeroed and the vector is not renormalised. On a level body it stays unit length; on
        // a body rolled onto its side it shrinks towards zero.
        Vector3 d = robot->frame().rotation * Vector3(1, 0, 0);
        d.y = 0;
        return d;
    }
    // The body's z axis, the direction it drives in.
    Vector3 heading() { return robot->frame().rotation * Vector3(0, 0, 1); }
    // Counts the recorded traces that are exactly equal to text, newline included.
    int traceCount(const std::string& text) {
        int n = 0;
        for (const std::string& t : rec.traces) n += (t == text);
        return n;
    }
    WheeledCharacterRef robot;
};

// The robot has four parts, a body and three wheels, joined by three universal joints and driven
// with no servos.
TEST_F(Wheeled, HasABodyOnThreeWheelJointsAndNoServos) {
    EXPECT_EQ(4, robot->parts.size());
    EXPECT_EQ(0, robot->servos.size());
    ASSERT_EQ(3, robot->joints.size());
    struct Case {
        const char* joint;
        const char* wheel;
        Vector3 anchor;
    } cases[] = {
        // Each anchor at its wheel's centre: the front wheels beside the
        // box, the back wheel behind it.
        {"leftFrontWheelbody", "leftFrontWheel", Vector3(0.45f, 0, 0.5f)},
        {"rightFrontWheelbody", "rightFrontWheel", Vector3(-0.45f, 0, 0.5f)},
        {"backWheelbody", "backWheel", Vector3(0, 0, -1.375f)},
    };
    for (const Case& c : cases) {
        const vosk::Entity::Joint* j = robot->joint(c.joint);
        ASSERT_NE(nullptr, j) << c.joint;
        EXPECT_EQ(vosk::Entity::Joint::UNIVERSAL, j->jointType);
        EXPECT_EQ("body", j->part1->name());
        EXPECT_EQ(c.wheel, j->part2->name());
        // Each joint's anchor must coincide with its wheel's position, so that each wheel turns
        // about its own centre.
        robottest::expectNear(c.anchor, j->m_anchor, 1e-6f, c.joint);
        robottest::expectNear(c.anchor, robot->partFrame(c.wheel).translation, 1e-6f, c.wheel);
        robottest::expectNear(Vector3(-1, 0, 0), j->axis1, 1e-6f, c.joint);
        robottest::expectNear(Vector3(0, 0, 1), j->axis2, 1e-6f, c.joint);
        // The wheel's axle (its part's y axis) lies along the body's x axis.
        const Vector3 axle = robot->partFrame(c.wheel).rotation * Vector3(0, 1, 0);
        // abs() is taken because a wheel's axle may point either way along x.
        EXPECT_NEAR(1, std::abs(axle.x), 1e-6) << c.wheel;
        // Each wheel's first physics geometry must be a cylinder of radius 0.3 and length 0.4,
        // with its axis along the part's y axis.
        const Cylinder& cyl = robot->part(c.wheel)->m_physicsArray[0].g3dGeometry->cylinder();
        EXPECT_NEAR(0.3f, cyl.radius(), 1e-6);
        EXPECT_NEAR(0.4f, (cyl.getPoint2() - cyl.getPoint1()).length(), 1e-6);
        EXPECT_NEAR(1, std::abs(cyl.axis().y), 1e-6) << c.wheel;
    }
    place();
    // The body's volume is 0.5 × 0.15 × 1.75 at density 3000, about 393.75. Each wheel is a
    // cylinder π·0.3²·0.4 at density 300, about 33.93.
    EXPECT_NEAR(0.5 * 0.15 * 1.75 * 3000, robot->part("body")->mass(), 1e-2);
    EXPECT_NEAR(pi() * 0.3 * 0.3 * 0.4 * 300, robot->part("backWheel")->mass(), 1e-2);
}

TEST_F(Wheeled, TheBodyIsDrawnWhereItCollides) {
    const vosk::Entity::Part* body = robot->part("body");
    const Box& box = body->m_physicsArray[0].g3dGeometry->box();
    // The collision box is offset 0.2 towards the back of the body. The drawn model's part, placed
    // by the graphics offset, must sit at the same centre.
    robottest::expectNear(Vector3(0, 0, -0.2f), box.center(), 1e-6f);
    const vosk::GraphicsData& g = *body->m_graphicsArray[0];
    robottest::expectNear(box.center(), (g.offset * g.model->partArray[0].cframe).translation, 1e-6f);
}

TEST_F(Wheeled, OnlyItsOwnWheelsPassThroughEachOther) {
    WheeledCharacterRef other = WheeledCharacter::create("other");
    // Only a pair of this robot's own wheels is vetoed. Its body and wheel still collide, and so
    // do its wheels with another robot's wheels.
    robottest::expectVetoes(*robot, {
        {"leftFrontWheel", robot.pointer(), "backWheel", true},
        {"body", robot.pointer(), "backWheel", false},
        {"leftFrontWheel", other.pointer(), "leftFrontWheel", false},
    });
}

TEST_F(Wheeled, StandsOnThePlane) {
    place();
    // After 120 frames it must rest on its wheels, with the body up about one wheel radius (0.3)
    // and its up axis within a small tilt of world y.
    frames(120);
    ASSERT_TRUE(robottest::allFinite(*robot));
    EXPECT_NEAR(0.3f, robot->position().y, 0.05f);
    EXPECT_GT((robot->frame().rotation * Vector3(0, 1, 0)).y, 0.95f);
}

// Holding 'i' gives both front wheels +T and 'k' gives both −T. 'j' gives right +U and left −U,
// and 'l' the reverse. With 'i' and 'j' held together the torques add to T + U and T − U, and an
// unbound key such as 'x' gives nothing.
TEST_F(Wheeled, HeldKeysAddTheirFrontWheelTorques) {
    struct Case {
        std::vector<int> keys;
        float right, left;  // torques along side
    } cases[] = {
        {{'i'}, T, T}, {{'k'}, -T, -T}, {{'j'}, U, -U}, {{'l'}, -U, U}, {{'i', 'j'}, T + U, T - U}, {{'x'}, 0, 0},
    };
    // The robot is turned 0.5 rad about y, so the torques must follow the body's side axis and not
    // world x.
    place(CoordinateFrame(Matrix3::fromAxisAngle(Vector3(0, 1, 0), 0.5f), Vector3(0, 0.32f, 0)));
    WheeledController ctl(robot);
    for (const Case& c : cases) {
        world->simulate(0);  // drops the torques of the previous case
        UserInput ui;
        ui.beginEvents();
        for (int k : c.keys) ui.pressKey(k);
        ui.endEvents();
        ctl.onUserInput(ui);
        robottest::expectNear(c.right * side(), torque("rightFrontWheel"), 1e-2f, "right");
        robottest::expectNear(c.left * side(), torque("leftFrontWheel"), 1e-2f, "left");
        // The back wheel is never driven, so its torque is compared with a tolerance of exactly 0.
        robottest::expectNear(Vector3::zero(), torque("backWheel"), 0, "back");
    }
}

TEST_F(Wheeled, OnItsSideItHardlyDrives) {
    // The robot is rolled a quarter turn about z, which puts its x axis along world y. side() then
    // flattens to nearly zero, and so does the torque the controller applies along it.
    place(CoordinateFrame(Matrix3::fromAxisAngle(Vector3(0, 0, 1), float(halfPi())), Vector3(0, 1, 0)));
    WheeledController ctl(robot);
    UserInput ui;
    ui.pressKey('i');
    ctl.onUserInput(ui);
    EXPECT_LT(torque("rightFrontWheel").length(), 1e-3f * T);
}

TEST_F(Wheeled, DrivesForwardWithIAndTurnsLeftWithJ) {
    place();
    WheeledController ctl(robot);
    // The robot settles for 30 frames before the drive, so that the starting position is taken at
    // rest.
    frames(30, &ctl);
    const Vector3 start = robot->position();
    // 'i' is pressed once and stays down, through this call and into the next, until it is swapped
    // for 'j' at frame 150.
    frames(120, &ctl, [](int f, UserInput& ui) {
        if (f == 30) ui.pressKey('i');
    });
    // The robot must have covered more than half a unit along +z, with its heading still within a
    // small angle of +z.
    EXPECT_GT((robot->position() - start).dot(Vector3(0, 0, 1)), 0.5f);
    EXPECT_GT(heading().z, 0.95f);

    frames(180, &ctl, [](int f, UserInput& ui) {
        if (f == 150) {
            ui.releaseKey('i');
            ui.pressKey('j');
        }
    });
    ASSERT_TRUE(robottest::allFinite(*robot));
    // Turning left swings the heading towards +x.
    EXPECT_GT(heading().x, 0.2f);
}

// From the race's start frame with 'i' held the robot rolls on all three
// wheels along its heading and covers the 15 units to the finish line: its
// wheels neither brake nor spin out.
TEST_F(Wheeled, HoldingIDrivesItStraightAcrossTheRace) {
    // A half-π turn about y points the heading (+z) along world x. The robot starts at x = −10,
    // 1.2 up, so the drop onto its wheels happens in the first second, and x = 5 is 15 units on.
    place(CoordinateFrame(Matrix3::fromAxisAngle(Vector3(0, 1, 0), float(halfPi())), Vector3(-10, 1.2f, 0)));
    WheeledController ctl(robot);
    float lastX = robot->position().x;
    int seconds = 0;
    // The loop runs one second of 60 frames at a time, stopping at the finish or after 15 seconds,
    // whichever comes first.
    while (robot->position().x < 5 && seconds < 15) {
        frames(60, &ctl, [](int f, UserInput& ui) {
            if (f == 0) ui.pressKey('i');
        });
        ++seconds;
        ASSERT_TRUE(robottest::allFinite(*robot));
        const float x = robot->position().x;
        // Once down on its wheels it never crawls.
        if (seconds > 1) {
            EXPECT_GT(x - lastX, 1.0f) << "second " << seconds;
        }
        lastX = x;
        // Each second the robot must stay within 0.5 of the line z = 0, keep heading along +x and
        // stay upright.
        EXPECT_NEAR(0, robot->position().z, 0.5f) << "second " << seconds;
        EXPECT_GT(heading().x, 0.99f) << "second " << seconds;
        EXPECT_GT((robot->frame().rotation * Vector3(0, 1, 0)).y, 0.99f) << "second " << seconds;
        // The back wheel's centre stays near its radius of 0.3, so it is not lifted off the
        // ground.
        EXPECT_LT(robot->partFrame("backWheel").translation.y, 0.35f) << "second " << seconds;
    }
    EXPECT_GE(robot->position().x, 5) << "after " << seconds << " s";
    // Finishing 15 units within 10 seconds means an average of at least 1.5 units per second.
    EXPECT_LE(seconds, 10);
}

TEST_F(Wheeled, TheComputerTracesEveryFrameAndPushesOnlyWhileActive) {
    place();
    AutomatedWheeledController ctl(robot);
    // A new computer controller starts inactive with direction FORWARD. One simulation phase must
    // trace its direction but add no torque until activate().
    EXPECT_FALSE(ctl.isActive());
    EXPECT_EQ(AutomatedWheeledController::FORWARD, ctl.direction);
    ctl.setTarget(Vector3(0, 0, 5));
    ctl.onSimulation(robottest::kFrame, robottest::kFrame, robottest::kFrame);
    EXPECT_EQ(1, traceCount("direction: FORWARD\n"));
    EXPECT_EQ(Vector3::zero(), torque("rightFrontWheel"));

    ctl.activate();
    // activate() itself adds a second trace and the forward push of T.
    EXPECT_EQ(2, traceCount("direction: FORWARD\n"));
    robottest::expectNear(T * side(), torque("rightFrontWheel"), 1e-2f);

    // Each direction's trace and push; a target 0.4 away stops it.
    struct Case {
        Vector3 target;
        const char* trace;
        float right, left;
    } cases[] = {
        {Vector3(0, 0, -5), "direction: BACKWARD\n", -T, -T},
        {Vector3(5, 0, 0), "direction: CONTERCLOCKWISE\n", U, -U},
        {Vector3(-5, 0, 0), "direction: CLOCKWISE\n", -U, U},
        {Vector3(0, 0.3f, 0.4f), "direction: STOPPED\n", 0, 0},
    };
    for (const Case& c : cases) {
        // simulate(0) drops the previous case's torques, and the trace list is cleared, so each
        // case sees only its own trace and push.
        world->simulate(0);
        rec.traces.clear();
        ctl.setTarget(robot->position() + c.target);
        ctl.onSimulation(0, 0, 0);
        // Exactly one trace must come from each simulation phase.
        EXPECT_EQ(std::vector<std::string>{c.trace}, rec.traces);
        robottest::expectNear(c.right * side(), torque("rightFrontWheel"), 1e-2f, c.trace);
        robottest::expectNear(c.left * side(), torque("leftFrontWheel"), 1e-2f, c.trace);
    }
}

// The computer-driven robot must reach each target, one per case.
TEST_F(Wheeled, TheComputerDrivesToItsTarget) {
    struct Case {
        const char* what;
        Vector3 target;
    } cases[] = {
        {"ahead", Vector3(0, 0, 5)},
        {"to the left", Vector3(4, 0, 1)},
        {"behind to the right", Vector3(-3, 0, -3)},
    };
    for (const Case& c : cases) {
        // Each case starts from a new world and a new robot, so earlier drives do not carry over.
        SetUp();
        robot = WheeledCharacter::create("wheeled");
        place();
        AutomatedWheeledController ctl(robot);
        frames(30, &ctl);
        ctl.setTarget(c.target);
        ctl.activate();
        int n = 0;
        // The loop gives up after 1800 frames if the controller has not reached STOPPED.
        while (n < 60 * 30 && ctl.direction != AutomatedWheeledController::STOPPED) {
            frames(1, &ctl);
            ++n;
        }
        ASSERT_TRUE(robottest::allFinite(*robot)) << c.what;
        // The distance is taken over the ground only, since the target lies at y = 0 while the
        // body rides above it.
        Vector3 d = robot->position() - c.target;
        d.y = 0;
        EXPECT_EQ(AutomatedWheeledController::STOPPED, ctl.direction) << c.what << ": " << d.length() << " away";
        EXPECT_LT(d.length(), 0.5f) << c.what;
        // SetUp was called again for this case, so each case is torn down before the next.
        TearDown();
    }
}

}  // namespace
