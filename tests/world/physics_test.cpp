// Physical sanity: bodies come to rest where they should and a hinged
// pendulum keeps its period.
#include <gtest/gtest.h>

#include <cmath>

#include "G3D/g3dmath.h"
#include "worldfixture.h"

using namespace G3D;
using namespace vosk;

namespace {

typedef WorldTest Physics;

}  // namespace

TEST_F(Physics, BodiesDroppedOnTheGroundRestAtTheirHeight) {
    struct Case {
        const char* name;
        ShapeRef shape;
        float restHeight;
    };
    const std::vector<Case> cases = {
        {"unit box", boxShape(Vector3::zero(), Vector3(1, 1, 1)), 0.5f},
        {"flat box", boxShape(Vector3::zero(), Vector3(2, 0.4f, 1)), 0.2f},
        {"sphere", sphereShape(Vector3::zero(), 0.3f), 0.3f},
        {"off-centre box", boxShape(Vector3(0, 1, 0), Vector3(1, 1, 1)), -0.5f},
    };
    for (const Case& c : cases) {
        World::destroyInstance();
        world = World::instance();
        world->setGravity(Vector3(0, -9.8f, 0));
        world->insertEntity(makeGround("ground"), CoordinateFrame());
        EntityRef e = new Entity("body", "root", true, true, false);
        e->addGeometry("root", c.shape, 1);
        world->insertEntity(e, CoordinateFrame(Vector3(0.3f, 2, -0.2f)));
        step(4 * 120);
        EXPECT_NEAR(c.restHeight, e->frame().translation.y, 0.02) << c.name;
        EXPECT_LT(e->rootPart->linearVelocity().length(), 0.05f) << c.name;
    }
    EXPECT_TRUE(rec.failures.empty());
}

TEST_F(Physics, AHingedPendulumKeepsItsPeriod) {
    // A small sphere one unit below a hinge to the World: a physical
    // pendulum with I = 2/5 m r^2 + m L^2.
    const float L = 1, r = 0.05f, g = 9.8f;
    world->setGravity(Vector3(0, -g, 0));
    EntityRef e = new Entity("pendulum", "bob", true, true, false);
    e->addGeometry("bob", sphereShape(Vector3::zero(), r), 1000);
    // Joints are attached in the building pose, and the World side of a
    // joint does not move with the entity: build it where it is inserted.
    e->setFrame(CoordinateFrame(Vector3(0, 5, 0)), true);
    e->addHingeJoint("pivot", "bob", "World", Vector3::unitZ(), Vector3(0, L, 0), -10, 10, 0, 0.1f);
    world->insertEntity(e, CoordinateFrame(Vector3(0, 5, 0)));
    // Swing out by 0.1 radians about the pivot.
    const Vector3 pivot(0, 5 + L, 0);
    const Matrix3 R = Matrix3::fromAxisAngle(Vector3::unitZ(), 0.1f);
    e->setFrame(CoordinateFrame(R, pivot + R * Vector3(0, -L, 0)), true);
    // The damped swing falls below the World's sleep thresholds after about
    // five seconds and freezes at a turning point; this test measures the
    // period only, so the bob stays awake.
    dBodySetAutoDisableFlag(e->rootPart->body, 0);

    const double expected = twoPi() * std::sqrt((0.4 * r * r + L * L) / (g * L));
    const double dt = 1.0 / 120;
    double lastCrossing = -1, firstCrossing = -1;
    int crossings = 0;
    float lastX = e->frame().translation.x;
    for (int i = 1; i <= 120 * 8; ++i) {
        world->simulate(dt);
        const float x = e->frame().translation.x;
        if ((lastX < 0) != (x < 0)) {
            const double t = (i - 1 + lastX / (lastX - x)) * dt;
            if (firstCrossing < 0) firstCrossing = t;
            lastCrossing = t;
            ++crossings;
        }
        lastX = x;
    }
    ASSERT_GE(crossings, 6);
    const double period = 2 * (lastCrossing - firstCrossing) / (crossings - 1);
    EXPECT_NEAR(expected, period, 0.03 * expected);
    EXPECT_TRUE(rec.failures.empty());
}

TEST_F(Physics, ContactsWithANonFiniteNumberNeverReachTheSolver) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    // Contact i starts with position (i, 0, 0), depth 0.1, normal +y; the
    // case spoils some of them.
    const struct Case {
        const char* what;
        int spoilt;  // index of the spoilt contact, -1 for none
        void (*spoil)(dContactGeom&, double);
        double bad;
    } cases[] = {
        {"NaN depth", 1, [](dContactGeom& g, double v) { g.depth = v; }, nan},
        {"infinite depth", 0, [](dContactGeom& g, double v) { g.depth = v; }, inf},
        {"NaN normal", 2, [](dContactGeom& g, double v) { g.normal[1] = v; }, nan},
        {"infinite normal", 3, [](dContactGeom& g, double v) { g.normal[0] = -v; }, inf},
        {"NaN position", 1, [](dContactGeom& g, double v) { g.pos[2] = v; }, nan},
        {"nothing spoilt", -1, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dContact contacts[4] = {};
        for (int i = 0; i < 4; ++i) {
            contacts[i].geom.pos[0] = i;
            contacts[i].geom.depth = 0.1;
            contacts[i].geom.normal[1] = 1;
        }
        if (c.spoil) c.spoil(contacts[c.spoilt].geom, c.bad);
        const int before = world->droppedContacts;
        const int kept = world->keepFiniteContacts(contacts, 4);
        const int expectedKept = c.spoilt < 0 ? 4 : 3;
        ASSERT_EQ(kept, expectedKept);
        EXPECT_EQ(world->droppedContacts - before, 4 - expectedKept);
        // The others keep their order at the front.
        int k = 0;
        for (int i = 0; i < 4; ++i) {
            if (i == c.spoilt) continue;
            EXPECT_EQ(contacts[k].geom.pos[0], i);
            ++k;
        }
    }
}
