// Resting bodies fall asleep (ODE's auto-disable), and whatever drives an
// entity wakes all of it: a push on one part, a hinge velocity, a servo goal;
// a slider servo of a sleeping entity keeps no force for later.
// Pushes are gentle (a body gains less per step than the sleep threshold),
// the case in which a body that ODE re-enables only through its joints, with
// its idle countdown already run out, is put back to sleep at every step.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "G3D/g3dmath.h"
#include "vosk/settings.h"
#include "worldfixture.h"

using namespace G3D;
using namespace vosk;

namespace {

const double dt = 1.0 / 120;
const float side = 0.5f;
const float density = 1000;
// One box's mass, and its moment of inertia about its own x axis.
const float boxMass = side * side * side * density;
const float boxInertiaX = boxMass * side * side / 6;

class Sleep : public WorldTest {
protected:
    // Two boxes side by side along x, the root "a" at the origin and "b" at
    // x = 1, joined by the named joint that add makes (anchored or sliding
    // between them).
    EntityRef makePair(const std::function<void(Entity&)>& add) {
        EntityRef e = new Entity("pair", "a", true, true, false);
        e->addGeometry("a", boxShape(Vector3::zero(), Vector3(side, side, side)), density);
        e->addPart("b", "a", CoordinateFrame(Vector3(1, 0, 0)));
        e->addGeometry("b", boxShape(Vector3::zero(), Vector3(side, side, side)), density);
        add(*e);
        world->insertEntity(e, CoordinateFrame());
        return e;
    }
    static void addHinge(Entity& e, float maxTorque) {
        e.addHingeJoint("joint", "a", "b", Vector3::unitY(), Vector3(0.5f, 0, 0), -G3D::inf(), G3D::inf(),
                        maxTorque, 0.1f);
    }
    static void addSlider(Entity& e) { e.addSliderJoint("joint", "a", "b", Vector3::unitX(), 0, -0.5f, 0.5f, 1); }
    static bool awake(Entity& e, const char* part) { return dBodyIsEnabled(e.part(part)->body) != 0; }
    // Steps until both bodies sleep; false when they do not within 2 s.
    bool restUntilAsleep(Entity& e) {
        for (int i = 0; i < 240; ++i) {
            if (!awake(e, "a") && !awake(e, "b")) return true;
            step(1);
        }
        return false;
    }
};

// The speed after a constant acceleration for n steps, each followed by the
// World's damping.
float dampedSpeed(float acceleration, int n, float damping) {
    float v = 0;
    for (int i = 0; i < n; ++i) v = (v + acceleration * float(dt)) * (1 - damping);
    return v;
}

TEST_F(Sleep, AGentlePushOnOnePartMovesAJointedPairAsOneAsleepOrAwake) {
    // Pushes on "b", the part that is not the root, along the line through
    // both centres: a force along x, a torque about x (the hinge about y
    // holds the boxes together in that turn), world or body space.
    const float F = 0.5f * 2 * boxMass;
    const float T = 0.5f * 2 * boxInertiaX;
    const struct Case {
        const char* what;
        void (*push)(Entity::Part&, float);
        float amount;
        float inertia;  // mass or moment of inertia of the pair
        bool linear;
    } pushes[] = {
        {"addForce", [](Entity::Part& p, float f) { p.addForce(Vector3(f, 0, 0)); }, F, 2 * boxMass, true},
        {"addTorque", [](Entity::Part& p, float t) { p.addTorque(Vector3(t, 0, 0)); }, T, 2 * boxInertiaX, false},
        {"addRelativeTorque", [](Entity::Part& p, float t) { p.addRelativeTorque(Vector3(t, 0, 0)); }, T,
         2 * boxInertiaX, false},
    };
    const int n = 120;
    for (const Case& c : pushes) {
        for (bool asleep : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (asleep ? ", asleep" : ", awake"));
            World::destroyInstance();
            world = World::instance();
            EntityRef e = makePair([](Entity& p) { addHinge(p, 0); });
            if (asleep) {
                ASSERT_TRUE(restUntilAsleep(*e));
            }
            for (int i = 0; i < n; ++i) {
                c.push(*e->part("b"), c.amount);
                step(1);
            }
            const float expected = dampedSpeed(c.amount / c.inertia, n, world->damping());
            for (const char* part : {"a", "b"}) {
                const Entity::Part& p = *e->part(part);
                const float speed = c.linear ? p.linearVelocity().x : p.angularVelocity().x;
                EXPECT_NEAR(expected, speed, 0.02f * expected) << part;
            }
        }
    }
}

TEST_F(Sleep, AHingeVelocityTurnsASleepingPair) {
    for (bool asleep : {false, true}) {
        SCOPED_TRACE(asleep ? "asleep" : "awake");
        World::destroyInstance();
        world = World::instance();
        EntityRef e = makePair([](Entity& p) { addHinge(p, 1000); });
        if (asleep) {
                ASSERT_TRUE(restUntilAsleep(*e));
            }
        e->setHingeVelocity("joint", 1);
        step(60);
        EXPECT_NEAR(1, dJointGetHingeAngleRate(e->joint("joint")->ID), 0.05);
    }
}

TEST_F(Sleep, ANewServoGoalMovesASleepingPair) {
    const struct Case {
        const char* what;
        std::function<void(Entity&)> build;
        std::function<void(Entity&)> setGoal;
        float goal;
    } cases[] = {
        {"hinge servo",
         [](Entity& e) {
             addHinge(e, 1000);
             e.addServo("joint", 50, -10);
         },
         [](Entity& e) { e.servo("joint")->setGoal(Vector3(0.5f, 0, 0)); }, 0.5f},
        {"slider servo",
         [](Entity& e) {
             addSlider(e);
             e.addSliderServo("joint", 500, 2000);
         },
         [](Entity& e) { e.sliderServo("joint")->setGoal(-0.3f); }, -0.3f},
    };
    for (const Case& c : cases) {
        for (bool asleep : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (asleep ? ", asleep" : ", awake"));
            World::destroyInstance();
            world = World::instance();
            EntityRef e = makePair(c.build);
            if (asleep) {
                ASSERT_TRUE(restUntilAsleep(*e));
            }
            c.setGoal(*e);
            step(240);
            EXPECT_NEAR(c.goal, e->joint("joint")->angle(0), 0.05f);
        }
    }
}

TEST_F(Sleep, ASleepingSliderServoDoesNotStoreUpItsPushes) {
    EntityRef e = makePair([](Entity& p) {
        addSlider(p);
        p.addSliderServo("joint", 500, 2000);
    });
    e->sliderServo("joint")->setGoal(0.0f);
    ASSERT_TRUE(restUntilAsleep(*e));
    // A minute asleep, the servo still asked for its push at every step.
    step(60 * 120);
    e->enable();
    step(1);
    for (const char* part : {"a", "b"}) {
        EXPECT_LT(e->part(part)->linearVelocity().length(), WorldSettings::autoDisableLinearThreshold) << part;
    }
}

}  // namespace
