// Joints and servos: building rules, the ODE joints made at insertion,
// commands, measurements, limits, and servos reaching their goals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "G3D/g3dmath.h"
#include "vosk/odehelper.h"
#include "vosk/settings.h"
#include "worldfixture.h"

using namespace G3D;
using namespace vosk;

namespace {

// JointTest runs on the same WorldTest fixture, with its world and recorder rec.
typedef WorldTest JointTest;

// Infinite goal parts: +infinity leaves a servo axis undriven, and -infinity keeps that axis's
// previous goal, as ServoStepsFollowTheirRules shows.
const float kInf = std::numeric_limits<float>::infinity();

// Two unit boxes side by side along x: "a" at the root, "b" two units along.
EntityRef makePair(const std::string& name, bool simulated = true) {
    // Root part a sits at the entity frame and b two units along x; simulated is passed as both of
    // the constructor's first two flags.
    EntityRef e = new Entity(name, "a", simulated, simulated, false);
    e->addGeometry("a", boxShape(Vector3::zero(), Vector3(1, 1, 1)), 1);
    e->addPart("b", "", CoordinateFrame(Vector3(2, 0, 0)));
    e->addGeometry("b", boxShape(Vector3::zero(), Vector3(1, 1, 1)), 1);
    return e;
}

// Reads the hinge motor's target velocity straight from ODE, so it needs an inserted joint whose
// ID is set.
float hingeVelocity(Entity::Joint* j) {
    return static_cast<float>(dJointGetHingeParam(j->ID, dParamVel));
}

}  // namespace

TEST_F(JointTest, NonSimulatedEntitiesGetNoJoints) {
    EntityRef e = makePair("static", false);
    // On a non-simulated pair the hinge still reports its unknown part, but the other three adds
    // record nothing and no joint of any type is stored.
    e->addHingeJoint("h", "a", "misspelt", Vector3::unitZ(), Vector3::zero(), -1, 1, 1, 1);
    EXPECT_TRUE(rec.sawMessage("No part named 'misspelt'."));
    rec.clear();
    e->addUniversalJoint("u", "a", "misspelt", Vector3::unitZ(), Vector3::unitY(), Vector3::zero(), 1, -1, -1, 1, 1, 1);
    e->addBallJoint("b", "a", "misspelt", Vector3::unitX(), Vector3::unitY(), Vector3::unitZ(), Vector3::zero(), 1,
                    -1, -1, -1, 1, 1, 1, 1);
    e->addSliderJoint("s", "a", "misspelt", Vector3::unitX(), 1, -1, 1, 1);
    EXPECT_TRUE(rec.failures.empty());
    EXPECT_EQ(0, e->joints.size());
    EXPECT_FALSE(e->hasJoints());
}

TEST_F(JointTest, WorldSidesAreCheckedPerJointType) {
    struct Case {
        const char* name;
        std::function<void(Entity&)> add;
        const char* message;  // nullptr: accepted
        bool added;
    };
    // hinge and universal accept World on either side; World on both sides and a slider to World
    // assert yet are still stored; a ball joint to World asserts and is not stored.
    const std::vector<Case> cases = {
        {"hinge to World",
         [](Entity& e) { e.addHingeJoint("j", "a", "World", Vector3::unitZ(), Vector3::zero(), -1, 1, 1, 1); },
         nullptr, true},
        {"universal from World",
         [](Entity& e) {
             e.addUniversalJoint("j", "World", "a", Vector3::unitZ(), Vector3::unitY(), Vector3::zero(), 1, -1, -1, 1, 1, 1);
         },
         nullptr, true},
        {"hinge World to World",
         [](Entity& e) { e.addHingeJoint("j", "World", "World", Vector3::unitZ(), Vector3::zero(), -1, 1, 1, 1); },
         "At least one part must not be the World", true},
        {"slider to World", [](Entity& e) { e.addSliderJoint("j", "a", "World", Vector3::unitX(), 1, -1, 1, 1); },
         "At least one part must not be the World", true},
        {"ball to World",
         [](Entity& e) {
             e.addBallJoint("j", "a", "World", Vector3::unitX(), Vector3::unitY(), Vector3::unitZ(), Vector3::zero(), 1,
                            -1, -1, -1, 1, 1, 1, 1);
         },
         "A ball joint needs a part on both sides, not the World.", false},
    };
    for (const Case& c : cases) {
        rec.clear();
        EntityRef e = makePair("e");
        c.add(*e);
        if (c.message) {
            EXPECT_TRUE(rec.sawMessage(c.message)) << c.name;
        } else {
            EXPECT_TRUE(rec.failures.empty()) << c.name;
        }
        EXPECT_EQ(c.added ? 1 : 0, e->joints.size()) << c.name;
        // Only accepted cases are inserted: insertion gives the joint an ODE ID, and removal sets
        // it back to null.
        if (! c.message) {
            world->insertEntity(e, CoordinateFrame());
            step(2);
            EXPECT_NE(nullptr, e->joint("j")->ID) << c.name;
            world->removeEntity(e);
            step(1);
            EXPECT_EQ(nullptr, e->joint("j")->ID) << c.name;
        }
    }
}

TEST_F(JointTest, BallAxesMustBeOrthogonalAndRightHanded) {
    struct Case {
        Vector3 a1, a2, a3;
        const char* message;
    };
    // Scaled axes are accepted: the second case's normalised dot is about 0.033 and axis1 × axis2
    // points along +z, like axis3; in the third, x × z is -y while axis3 is +y.
    const std::vector<Case> cases = {
        {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), nullptr},
        {Vector3(2, 0, 0), Vector3(0.1f, 3, 0), Vector3(0, 0, 0.5f), nullptr},
        {Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(0, 1, 0), "Axes must right-handed (axis3 = axis1 x axis2)"},
        // A dot product of 0.707 still passes: the test is |dot| < 0.8.
        {Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 0, 1), nullptr},
        {Vector3(1, 0, 0), Vector3(1, 0.5f, 0), Vector3(0, 0, 1), "Axes must be approximately orthogonal."},
    };
    for (const Case& c : cases) {
        rec.clear();
        EntityRef e = makePair("e");
        e->addBallJoint("ball", "a", "b", c.a1, c.a2, c.a3, Vector3(1, 0, 0), 1, -1, -1, -1, 1, 1, 1, 1);
        if (c.message) {
            EXPECT_TRUE(rec.sawMessage(c.message)) << c.message;
        } else {
            EXPECT_TRUE(rec.failures.empty());
            Entity::Joint* j = e->joint("ball");
            // Stored: unit axis 1 and unit axis 2 made orthogonal to it.
            EXPECT_NEAR(1, j->axis1.length(), 1e-6);
            EXPECT_NEAR(1, j->axis2.length(), 1e-6);
            EXPECT_NEAR(0, j->axis1.dot(j->axis2), 1e-6);
        }
    }
}

TEST_F(JointTest, ActuationHasAFloorOfATenth) {
    EntityRef e = makePair("e");
    e->addHingeJoint("h", "a", "b", Vector3::unitZ(), Vector3(1, 0, 0), -1, 1, 10, 1);
    world->insertEntity(e, CoordinateFrame());
    Entity::Joint* j = e->joint("h");
    struct Case {
        float command, expected;
    };
    // Commands below 0.1 in size are raised to ±0.1 with their sign kept and 0 becomes +0.1, while
    // larger commands such as 3 pass unchanged.
    for (const Case& c : {Case{0.05f, 0.1f}, Case{-0.05f, -0.1f}, Case{0, 0.1f}, Case{3, 3}, Case{-0.1f, -0.1f}}) {
        j->actuate(0, c.command);
        EXPECT_FLOAT_EQ(c.expected, hingeVelocity(j)) << c.command;
    }
    // setHingeVelocity skips that floor, so 0.05 reaches ODE as it is.
    e->setHingeVelocity("h", 0.05f);
    EXPECT_FLOAT_EQ(0.05f, hingeVelocity(j));
    // A hinge has only axis 0: axis 1 asserts and leaves the velocity as it was, while angle(3)
    // simply reads 0.
    j->actuate(1, 2);
    EXPECT_TRUE(rec.sawMessage("Invalid axisNum."));
    EXPECT_FLOAT_EQ(0.05f, hingeVelocity(j));
    EXPECT_EQ(0, j->angle(3));
}

TEST_F(JointTest, SetHingeVelocityChecksTheJointType) {
    EntityRef e = makePair("e");
    e->addSliderJoint("s", "a", "b", Vector3::unitX(), 10, -1, 1, 1);
    world->insertEntity(e, CoordinateFrame());
    e->setHingeVelocity("s", 1);
    EXPECT_TRUE(rec.sawMessage("Joint 's' is not a hinge."));
}

TEST_F(JointTest, ASliderCommandIsAForceForOneStep) {
    EntityRef e = makePair("e");
    // The axis (2,0,0) is stored normalised as (1,0,0), with a force limit of 1000.
    e->addSliderJoint("s", "a", "b", Vector3(2, 0, 0), 1000, -1, 1, 1);
    world->insertEntity(e, CoordinateFrame());
    Entity::Joint* j = e->joint("s");
    expectVectorNear(Vector3(1, 0, 0), j->axis1, 0);
    // On a slider, actuate(0, 50) adds a force of 50 along the axis instead of setting a motor
    // velocity.
    j->actuate(0, 50);
    // ODE pushes body 1 along the axis and body 2 back.
    expectVectorNear(Vector3(50, 0, 0), toVector3(dBodyGetForce(e->part("a")->body)), 1e-6f);
    expectVectorNear(Vector3(-50, 0, 0), toVector3(dBodyGetForce(e->part("b")->body)), 1e-6f);
    // ODE clears each body's force accumulator after a step, so the push lasts exactly one step.
    step(1);
    expectVectorNear(Vector3::zero(), toVector3(dBodyGetForce(e->part("a")->body)), 0);
    // Body 1 moves along the axis relative to body 2: the position grows.
    EXPECT_GT(j->angleRate(0), 0);
    EXPECT_GT(e->part("a")->linearVelocity().x, 0);
}

TEST_F(JointTest, AMotorMovesTheHingeOnlyWithAForceLimit) {
    for (float maxTorque : {1000.0f, 0.0f}) {
        EntityRef e = makePair("e");
        // Hinge to World with a force limit of 1000 or 0; with 1000 the motor holds the commanded
        // 1 rad/s, so 60 steps of 1/120 s give about 0.5 rad.
        e->addHingeJoint("h", "a", "World", Vector3::unitZ(), Vector3::zero(), -10, 10, maxTorque, 1);
        world->insertEntity(e, CoordinateFrame());
        Entity::Joint* j = e->joint("h");
        for (int i = 0; i < 60; ++i) {
            j->actuate(0, 1);
            world->simulate(1.0 / 120);
        }
        if (maxTorque > 0) {
            EXPECT_NEAR(0.5, std::fabs(j->angle(0)), 0.05);
            EXPECT_NEAR(1, std::fabs(j->angleRate(0)), 0.05);
        } else {
            // With a zero force limit the motor cannot push, and the angle stays exactly 0.
            EXPECT_EQ(0, j->angle(0));
        }
        // Removing the entity and stepping once empties the world before the next force limit is
        // tried.
        world->removeEntity(e);
        step(1);
    }
    EXPECT_TRUE(rec.failures.empty());
}

TEST_F(JointTest, BallJointsMeasureEulerAnglesAndReportNoRate) {
    EntityRef e = makePair("e");
    // Stops of ±0.3 on all three axes and the anchor (1,0,0) in entity terms, which insertion at
    // (0,2,0) moves to (1,2,0).
    e->addBallJoint("ball", "a", "b", Vector3::unitX(), Vector3::unitY(), Vector3::unitZ(), Vector3(1, 0, 0), 100,
                    -0.3f, -0.3f, -0.3f, 0.3f, 0.3f, 0.3f, 1);
    world->insertEntity(e, CoordinateFrame(Vector3(0, 2, 0)));
    Entity::Joint* j = e->joint("ball");
    // Besides its ball joint the entity gets a second ODE joint, an angular motor in Euler mode,
    // which carries the stops on its three axes.
    ASSERT_NE(nullptr, j->motorID);
    EXPECT_EQ(3, j->numAxes());
    EXPECT_EQ(dAMotorEuler, dJointGetAMotorMode(j->motorID));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(0, j->angleRate(i));
        const int lo[3] = {dParamLoStop, dParamLoStop2, dParamLoStop3};
        const int hi[3] = {dParamHiStop, dParamHiStop2, dParamHiStop3};
        // The float limits are stored in ODE as doubles, hence the comparison with double(±0.3f).
        EXPECT_EQ(double(-0.3f), dJointGetAMotorParam(j->motorID, lo[i])) << i;
        EXPECT_EQ(double(0.3f), dJointGetAMotorParam(j->motorID, hi[i])) << i;
    }
    expectVectorNear(Vector3(1, 0, 0), j->axis(0), 1e-6f, "motor axis 0 is part a's x");
    expectVectorNear(Vector3(0, 0, 1), j->axis(2), 1e-6f, "motor axis 2 is part a's z");
    expectVectorNear(Vector3(1, 2, 0), j->anchor(), 1e-6f, "anchor");
    step(1);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(0, j->angle(i), 1e-6);
    EXPECT_TRUE(rec.failures.empty());
}

TEST_F(JointTest, ServosDriveEachJointTypeToItsGoal) {
    struct Case {
        const char* name;
        std::function<void(Entity&)> add;
        Vector3 goal;
        int axes;
    };
    // Axes a joint lacks get kInf goals so the servo leaves them undriven, and axes limits the
    // check to the axes the joint has.
    const std::vector<Case> cases = {
        {"hinge", [](Entity& e) { e.addHingeJoint("j", "a", "b", Vector3::unitZ(), Vector3(1, 0, 0), -1, 1, 500, 1); },
         Vector3(0.4f, kInf, kInf), 1},
        {"universal",
         [](Entity& e) {
             e.addUniversalJoint("j", "a", "b", Vector3::unitZ(), Vector3::unitY(), Vector3(1, 0, 0), 500, -1, -1, 1, 1, 1);
         },
         Vector3(0.3f, -0.2f, kInf), 2},
        {"ball",
         [](Entity& e) {
             e.addBallJoint("j", "a", "b", Vector3::unitX(), Vector3::unitY(), Vector3::unitZ(), Vector3(1, 0, 0), 500,
                            -1, -1, -1, 1, 1, 1, 1);
         },
         Vector3(0.2f, 0.1f, -0.3f), 3},
    };
    for (const Case& c : cases) {
        rec.clear();
        EntityRef e = makePair("e");
        c.add(*e);
        // The servo is added before insertion, while its goal is set only after it.
        e->addServo("j", 50, -10);
        world->insertEntity(e, CoordinateFrame(Vector3(0, 3, 0)));
        e->servo("j")->setGoal(c.goal);
        step(360);
        Entity::Joint* j = e->joint("j");
        for (int i = 0; i < c.axes; ++i) {
            // After 360 steps each driven axis must be within 0.05 of its goal.
            EXPECT_NEAR(c.goal[i], j->angle(i), 0.05) << c.name << " axis " << i;
        }
        EXPECT_TRUE(rec.failures.empty()) << c.name;
        world->removeEntity(e);
        step(1);
    }
}

TEST_F(JointTest, StopsHoldAgainstTheServos) {
    // Each joint is driven past its limits; it ends at the limit.
    struct Case {
        const char* name;
        std::function<void(Entity&)> add;
        Vector3 goal;
        Vector3 limit;
        int axes;
    };
    // Each goal lies far past the stops, 2 against ±0.25 for the hinge, so the angle settles at
    // the stop on the goal's side.
    const std::vector<Case> cases = {
        {"hinge", [](Entity& e) { e.addHingeJoint("j", "a", "World", Vector3::unitZ(), Vector3::zero(), -0.25f, 0.25f, 500, 1); },
         Vector3(2, kInf, kInf), Vector3(0.25f, 0, 0), 1},
        {"universal",
         [](Entity& e) {
             e.addUniversalJoint("j", "a", "b", Vector3::unitZ(), Vector3::unitY(), Vector3(1, 0, 0), 500, -0.2f, -0.3f,
                                 0.2f, 0.3f, 1);
         },
         Vector3(-2, 2, kInf), Vector3(-0.2f, 0.3f, 0), 2},
        {"ball",
         [](Entity& e) {
             e.addBallJoint("j", "a", "b", Vector3::unitX(), Vector3::unitY(), Vector3::unitZ(), Vector3(1, 0, 0), 500,
                            -0.2f, -0.2f, -0.2f, 0.2f, 0.2f, 0.2f, 1);
         },
         Vector3(2, -2, 2), Vector3(0.2f, -0.2f, 0.2f), 3},
    };
    for (const Case& c : cases) {
        rec.clear();
        EntityRef e = makePair("e");
        c.add(*e);
        e->addServo("j", 50, -10);
        world->insertEntity(e, CoordinateFrame());
        e->servo("j")->setGoal(c.goal);
        step(240);
        for (int i = 0; i < c.axes; ++i) {
            EXPECT_NEAR(c.limit[i], e->joint("j")->angle(i), 0.03) << c.name << " axis " << i;
        }
        EXPECT_TRUE(rec.failures.empty()) << c.name;
        world->removeEntity(e);
        step(1);
    }

    // A slider pushed hard stays within its stops.
    EntityRef e = makePair("slider");
    // Force limit 0 leaves the slider's own motor without force, so pushes of 200 each step drive
    // it to its 0.5 high stop.
    e->addSliderJoint("s", "a", "b", Vector3::unitX(), 0, -0.5f, 0.5f, 1);
    world->insertEntity(e, CoordinateFrame());
    for (int i = 0; i < 240; ++i) {
        e->joint("s")->actuate(0, 200);
        world->simulate(1.0 / 120);
    }
    EXPECT_NEAR(0.5, e->joint("s")->angle(0), 0.03);
}

TEST_F(JointTest, ServoStepsFollowTheirRules) {
    EntityRef e = makePair("e");
    e->addHingeJoint("h", "a", "World", Vector3::unitZ(), Vector3::zero(), -1, 1, 500, 1);
    e->addUniversalJoint("u", "b", "World", Vector3::unitZ(), Vector3::unitY(), Vector3(2, 0, 0), 500, -1, -1, 1, 1, 1);
    e->addServo("h", 50, -10);
    e->addServo("u", 50, -10);
    world->insertEntity(e, CoordinateFrame());
    Entity::Joint* h = e->joint("h");
    Entity::Servo* s = e->servo("h");

    // Without a goal the servo leaves its joint untouched.
    h->actuate(0, 0.7f);
    e->updateServos();
    EXPECT_FLOAT_EQ(0.7f, hingeVelocity(h));
    EXPECT_FALSE(s->active);

    // Turn part a by 0.2 about the hinge axis: the hinge reads +-0.2.
    e->setFrame("a", CoordinateFrame(Matrix3::fromAxisAngle(Vector3::unitZ(), 0.2f), Vector3::zero()), false);
    const float a = h->angle(0);
    ASSERT_NEAR(0.2, std::fabs(a), 1e-4);
    s->setGoal(Vector3(0, kInf, kInf));
    e->updateServos();
    // First update: rate 0, so the command is errorGain x (angle - goal).
    EXPECT_EQ(0, s->rate.x);
    // For a reading of 0.2 the expected command is -10 × (0.2 - 0) = -2.
    EXPECT_NEAR(-10 * a, hingeVelocity(h), 1e-4);
    EXPECT_NEAR(a, s->lastAngle.x, 0);

    // -kInf keeps an axis's goal, +kInf stops driving it.
    Entity::Servo* u = e->servo("u");
    // u has had no goal yet, so -kInf keeps x and z at their starting +kInf and only y is driven.
    u->setGoal(Vector3(-kInf, 0.5f, -kInf));
    EXPECT_EQ(kInf, u->goal.x);
    EXPECT_EQ(0.5f, u->goal.y);
    EXPECT_EQ(kInf, u->goal.z);
    // Axis 1 is undriven, so the 0.7 written into ODE survives the update, while axis 2 gets a new
    // velocity from its 0.5 goal.
    dJointSetUniversalParam(e->joint("u")->ID, dParamVel, 0.7);
    e->updateServos();
    EXPECT_DOUBLE_EQ(0.7, dJointGetUniversalParam(e->joint("u")->ID, dParamVel));
    EXPECT_NE(0.7, dJointGetUniversalParam(e->joint("u")->ID, dParamVel2));
    // -kInf on y keeps the 0.5 set before, while x takes the new 0.1.
    u->setGoal(Vector3(0.1f, -kInf, -kInf));
    EXPECT_EQ(0.1f, u->goal.x);
    EXPECT_EQ(0.5f, u->goal.y);
}

TEST_F(JointTest, SliderServosPushWithTheirGains) {
    struct Case {
        const char* joint;
        float errorGain;
        float force;  // applied along the axis to body 1
    };
    // With c equal to errorGain, the force on body a has the opposite sign; on bodylf 30 still
    // yields 100 in size while 250 yields 250, and on arm 30 yields 30 while 0.05 yields 0.1.
    const std::vector<Case> cases = {
        {"bodylf", 30, -100}, {"bodylf", 250, -250}, {"bodyrb", -30, 100}, {"arm", 30, -30}, {"arm", 0.05f, -0.1f},
    };
    for (const Case& c : cases) {
        EntityRef e = makePair("e");
        e->addSliderJoint(c.joint, "a", "b", Vector3::unitX(), 1000, -2, 2, 1);
        // The value before errorGain is 0 here, so the first update's force comes from the
        // position error alone.
        e->addSliderServo(c.joint, 0, c.errorGain);
        world->insertEntity(e, CoordinateFrame());
        // Goal -1 from position 0 at rest: c = errorGain x (0 - (-1)).
        e->sliderServo(c.joint)->setGoal(-1.0f);
        // One update without a step leaves the force in body a's accumulator, where it is read
        // directly.
        e->updateServos();
        EXPECT_NEAR(c.force, dBodyGetForce(e->part("a")->body)[0], 1e-4) << c.joint << " " << c.errorGain;
        world->removeEntity(e);
        step(1);
    }
    EXPECT_TRUE(rec.failures.empty());
}

TEST_F(JointTest, SliderGoalsAreClampedToTheLimits) {
    EntityRef e = makePair("e");
    e->addSliderJoint("s", "a", "b", Vector3::unitX(), 1000, -2, 0, 1);
    e->addSliderServo("s", 1, -1);
    Entity::SliderServo* s = e->sliderServo("s");
    // Before setGoal the slider goal is 0 and the servo is inactive.
    EXPECT_EQ(0, s->sliderGoal);
    EXPECT_FALSE(s->active);
    struct Case {
        float goal, expected;
    };
    // The limits are -2 and 0: 5 clamps to 0, -3 to -2, and -1.5 is kept, and every setGoal
    // activates the servo.
    for (const Case& c : {Case{5, 0}, Case{-3, -2}, Case{-1.5f, -1.5f}}) {
        s->setGoal(c.goal);
        EXPECT_EQ(c.expected, s->sliderGoal);
        EXPECT_TRUE(s->active);
    }
}

TEST_F(JointTest, ASliderServoReachesItsGoal) {
    EntityRef e = makePair("e");
    // Force limit 0: the slider's own motor (target velocity 0) would brake it.
    e->addSliderJoint("s", "a", "b", Vector3::unitX(), 0, -1.5f, 1.5f, 1);
    // errorGain 60, with 5 as the value before it.
    e->addSliderServo("s", 5, 60);
    world->insertEntity(e, CoordinateFrame());
    e->sliderServo("s")->setGoal(0.6f);
    step(600);
    Entity::Joint* j = e->joint("s");
    EXPECT_NEAR(0.6, j->angle(0), 0.05);
    // Body 1 moved along +x relative to body 2.
    EXPECT_NEAR(2 - 0.6, e->partFrame("b").translation.x - e->partFrame("a").translation.x, 0.05);
    EXPECT_TRUE(rec.failures.empty());
}

TEST_F(JointTest, DestroyingAJointWithOdeGeometryAsserts) {
    Entity::Part* none = nullptr;
    // The joint is built directly with both parts null, outside any entity.
    Entity::Joint* j = new Entity::Joint("j", Entity::Joint::HINGE, none, none, Vector3::zero(), 1, Vector3::zero(),
                                         Vector3::zero(), Vector3::unitZ(), Vector3::zero(), 1);
    // A non-null ID makes the destructor see an ODE joint still attached, and it reports this
    // through the assertion recorder.
    j->ID = reinterpret_cast<dJointID>(1);
    delete j;
    EXPECT_TRUE(rec.sawMessage("Destroyed a joint that still had ODE geometry"));
}
