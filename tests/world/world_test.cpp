// The World: the singleton and its ODE state, insertion and removal, the
// order of a step, the collision filter and the veto protocol, damping,
// paused frames, and destroying a World that still holds entities.
#include <gtest/gtest.h>

#include <cstdio>

#include "G3D/Log.h"
#include "common/files.h"
#include "harness/scratch_folder.h"
#include "vosk/odehelper.h"
#include "vosk/settings.h"
#include "worldfixture.h"

using namespace G3D;
using namespace vosk;

namespace {

typedef WorldTest WorldRegistry;
typedef WorldTest WorldStep;

std::vector<std::string> names(const Array<EntityRef>& a) {
    std::vector<std::string> out;
    for (int i = 0; i < a.size(); ++i) out.push_back(a[i]->name());
    return out;
}

}  // namespace

// The ODE world must carry the gravity, ERP, CFM and auto-disable thresholds that the World was
// built with, each checked against a fixed number. After destroyInstance, instance() builds a new
// World with no gravity, no lighting, sky or camera, no entities and normal rendering. The
// fixture's pointer is reassigned to it so nothing later uses the destroyed instance.
TEST_F(WorldRegistry, OneWorldAtATime) {
    EXPECT_EQ(world, World::instance());
    world->setGravity(Vector3(0, -9.8f, 0));
    EXPECT_EQ(Vector3(0, -9.8f, 0), world->gravity());
    dVector3 g;
    dWorldGetGravity(world->odeWorld(), g);
    EXPECT_NEAR(-9.8, g[1], 1e-6);
    EXPECT_EQ(WorldSettings::damping, world->damping());
    EXPECT_NEAR(0.2, dWorldGetERP(world->odeWorld()), 1e-12);
    EXPECT_NEAR(0.0005, dWorldGetCFM(world->odeWorld()), 1e-12);
    EXPECT_NE(0, dWorldGetAutoDisableFlag(world->odeWorld()));
    EXPECT_NEAR(0.02, dWorldGetAutoDisableLinearThreshold(world->odeWorld()), 1e-12);
    EXPECT_NEAR(0.12566371, dWorldGetAutoDisableAngularThreshold(world->odeWorld()), 1e-9);

    World::destroyInstance();
    World* fresh = World::instance();
    EXPECT_EQ(Vector3::zero(), fresh->gravity());
    EXPECT_TRUE(fresh->lighting.isNull());
    EXPECT_TRUE(fresh->sky.isNull());
    EXPECT_TRUE(fresh->activeCamera.isNull());
    EXPECT_EQ(0, fresh->entities.size());
    EXPECT_EQ(World::RENDER_NORMAL, fresh->debugMode);
    world = fresh;
    EXPECT_TRUE(rec.failures.empty());
}

// Three lists are kept. entities.array holds all three in insertion order. physics.physicsEntities
// holds only those with geometry, so the bare "camera-like" entity is left out. groundEntities
// holds only the entity built as ground. Looking up an unknown name returns a null reference
// without raising an assertion.
TEST_F(WorldRegistry, InsertionListsEntitiesByKind) {
    EntityRef robot = makeBox("robot", true);
    EntityRef ground = makeGround("ground");
    EntityRef empty = new Entity("camera-like", "root", true, true, false);
    world->insertEntity(robot, CoordinateFrame(Vector3(0, 2, 0)));
    world->insertEntity(ground, CoordinateFrame());
    world->insertEntity(empty, CoordinateFrame());
    EXPECT_EQ((std::vector<std::string>{"robot", "ground", "camera-like"}), names(world->entities.array));
    EXPECT_EQ((std::vector<std::string>{"robot", "ground"}), names(world->physics.physicsEntities));
    EXPECT_EQ(std::vector<std::string>{"ground"}, names(world->groundEntities));
    EXPECT_TRUE(robot->inWorld);
    EXPECT_EQ(robot, world->entity("robot"));
    EXPECT_TRUE(world->entity("nobody").isNull());
    EXPECT_TRUE(rec.failures.empty());
    // The tolerance is 0 because insertion puts the root exactly at the given frame.
    expectVectorNear(Vector3(0, 2, 0), robot->frame().translation, 0);
}

// Insertion mistakes go to the assertion recorder and do not stop the test, so each case is read
// from rec after clearing it.
TEST_F(WorldRegistry, InsertionMistakesAreAssertions) {
    EntityRef a = makeBox("a", false);
    world->insertEntity(a, CoordinateFrame());
    EntityRef other = makeBox("a", false);
    world->insertEntity(other, CoordinateFrame());
    EXPECT_TRUE(rec.sawMessage("A Entity named 'a' already exists."));

    // Clearing keeps each case's own failure at index 0.
    rec.clear();
    EntityRef twice = makeBox("twice", false);
    world->insertEntity(twice, CoordinateFrame());
    world->insertEntity(twice, CoordinateFrame());
    ASSERT_FALSE(rec.failures.empty());
    EXPECT_EQ("! e->inWorld", rec.failures[0].expression);
    EXPECT_EQ("Cannot insert entity into the world twice.", rec.failures[0].message);

    rec.clear();
    // Entity's third and fourth flags follow "simulated" and the fifth is "ground", as
    // RecordingEntity passes them. This entity is both simulated and ground, which insertion
    // refuses.
    EntityRef bad = new Entity("bad", "root", true, true, true);
    world->insertEntity(bad, CoordinateFrame());
    // The empty check avoids indexing an empty failure list when no assertion fired.
    EXPECT_EQ("! (m_isSimulated && m_isGround)", rec.failures.empty() ? "" : rec.failures[0].expression);
}

TEST_F(WorldRegistry, RemovingAnUnknownNameLogsTheWorld) {
    // The G3D common log is pointed at a scratch file so the listing that removeEntity writes can
    // be read back. It is reset to "" afterwards so later tests do not write there.
    const std::string logFile = harness::makeScratchFolder("world_test") + "/log.txt";
    Log::setCommonFile(logFile);
    world->insertEntity(makeBox("alpha", false), CoordinateFrame());
    world->insertEntity(makeBox("beta", false), CoordinateFrame());
    world->removeEntity("gamma");
    ASSERT_EQ(1u, rec.failures.size());
    EXPECT_EQ("false", rec.failures[0].expression);
    EXPECT_EQ("Tried to remove gamma, which was not in the world.  See log.txt for details.", rec.failures[0].message);
    // The listing gives each entity's index and name in array order.
    EXPECT_EQ("gamma not found in:\n  0 alpha\n  1 beta\n", testsupport::readFile(logFile));
    Log::setCommonFile("");

    // The queued name is skipped by the removal pass.
    world->simulate(0.01);
    // The unknown name still sits in pendingRemovals until the next running step. That step's
    // removal pass drops it without removing anyone.
    EXPECT_EQ(2, world->entities.size());
    EXPECT_EQ(0, world->pendingRemovals.size());
}

// removeEntity only queues. Both the name and the reference are queued, so "b" appears twice.
TEST_F(WorldRegistry, RemovalWaitsForTheNextStepAndMovesTheLastIntoTheGap) {
    std::vector<EntityRef> boxes;
    for (const char* n : {"a", "b", "c", "d"}) {
        boxes.push_back(makeBox(n, true));
        // boxes.size() is 1 to 4 after push_back, so the unit boxes sit at x = 3, 6, 9 and 12 and
        // never touch.
        world->insertEntity(boxes.back(), CoordinateFrame(Vector3(3.0f * boxes.size(), 0, 0)));
    }
    world->removeEntity("b");
    world->removeEntity(boxes[1]);
    EXPECT_EQ(2, world->pendingRemovals.size());

    // Paused: a step of 0 has no removal pass.
    world->simulate(0);
    // simulate(0) runs no removal pass, so "b" is still inserted.
    EXPECT_TRUE(boxes[1]->inWorld);
    EXPECT_EQ(4, world->entities.size());
    world->simulate(0.01);
    // "b" was queued twice; the second copy finds nothing and is skipped.
    EXPECT_FALSE(boxes[1]->inWorld);
    // Removal releases the part's ODE body; reinsertion below creates a new one.
    EXPECT_EQ(nullptr, boxes[1]->rootPart->body);
    // The last entity, "d", is moved into b's slot at index 1, and both lists keep the same order.
    EXPECT_EQ((std::vector<std::string>{"a", "d", "c"}), names(world->entities.array));
    EXPECT_EQ((std::vector<std::string>{"a", "d", "c"}), names(world->physics.physicsEntities));
    EXPECT_TRUE(rec.failures.empty());

    // A removed entity may be inserted again.
    world->insertEntity(boxes[1], CoordinateFrame(Vector3(0, 10, 0)));
    EXPECT_TRUE(boxes[1]->inWorld);
    EXPECT_NE(nullptr, boxes[1]->rootPart->body);
    world->simulate(0.01);
    EXPECT_TRUE(rec.failures.empty());
}

// The name stays registered while its removal is only queued. Inserting a new "b" before the next
// step hits the duplicate-name assertion.
TEST_F(WorldRegistry, ANameStaysTakenUntilTheRemovalPass) {
    world->insertEntity(makeBox("b", true), CoordinateFrame());
    world->removeEntity("b");
    EntityRef again = makeBox("b", true);
    world->insertEntity(again, CoordinateFrame());
    EXPECT_TRUE(rec.sawMessage("A Entity named 'b' already exists."));
}

TEST_F(WorldRegistry, GroundEntitiesLeaveTheirList) {
    EntityRef g1 = makeGround("g1");
    EntityRef g2 = makeGround("g2");
    world->insertEntity(g1, CoordinateFrame());
    world->insertEntity(g2, CoordinateFrame(Vector3(0, -30, 0)));
    world->removeEntity("g1");
    world->simulate(0.01);
    // Removing a ground entity also takes it out of groundEntities, leaving the other one in
    // place.
    EXPECT_EQ(std::vector<std::string>{"g2"}, names(world->groundEntities));
}

// The pair is stored under the lower of its two part addresses. Passing it as (second, first)
// still files it under first with one entry.
TEST_F(WorldRegistry, IgnoredPairsAreRegisteredOnce) {
    EntityRef e = new Entity("e", "a", true, true, false);
    e->addPart("b", "", CoordinateFrame());
    Entity::Part* a = e->part("a");
    Entity::Part* b = e->part("b");
    Entity::Part* first = a < b ? a : b;
    Entity::Part* second = a < b ? b : a;
    world->registerJoint(second, first);
    ASSERT_TRUE(world->ignoreCollision.containsKey(first));
    EXPECT_EQ(1, world->ignoreCollision[first].size());
    // Registering the same pair again asserts, whatever order the parts are given in.
    world->registerJoint(first, second);
    EXPECT_TRUE(rec.sawMessage(
        "Tried to double-register a joint (and there should never be *two* joints between the same parts)."));
    rec.clear();
    // Two unregisters match the two registerJoint calls, including the one that asserted, and
    // neither fails. The third finds nothing and asserts.
    world->unregisterJoint(a, b);
    world->unregisterJoint(a, b);
    EXPECT_TRUE(rec.failures.empty());
    EXPECT_EQ(0, world->ignoreCollision[first].size());
    world->unregisterJoint(a, b);
    EXPECT_TRUE(rec.sawMessage("Tried to remove an unregistered joint."));
    rec.clear();
    // Both arguments are second, a key the map never held, so the containsKey check on the first
    // argument fails.
    world->unregisterJoint(second, second);
    EXPECT_EQ("ignoreCollision.containsKey(p1)", rec.failures.empty() ? "" : rec.failures[0].expression);
}

// Insertion calls onAfterSimulation with 0, which RecordingEntity logs as "placed", in insertion
// order.
TEST_F(WorldStep, HooksRunInTheirOrder) {
    std::vector<std::string> log;
    EntityRef a = makeBox("a", true, Vector3(1, 1, 1), &log);
    EntityRef b = makeBox("b", false, Vector3(1, 1, 1), &log);
    EntityRef c = new RecordingEntity("c", &log, true);
    world->insertEntity(a, CoordinateFrame());
    world->insertEntity(b, CoordinateFrame(Vector3(5, 0, 0)));
    world->insertEntity(c, CoordinateFrame(Vector3(10, 0, 0)));
    EXPECT_EQ((std::vector<std::string>{"a:placed", "b:placed", "c:placed"}), log);

    log.clear();
    // Steps of 0 or of a negative length run no hooks at all.
    world->simulate(0);
    world->simulate(-1);
    EXPECT_TRUE(log.empty());

    world->removeEntity("a");
    // The before-hooks run over a, b, c before the removal pass. The after-hooks then run over the
    // array [c, b], since c was moved into a's slot. The removal pass therefore falls between the
    // two sets of hooks.
    world->simulate(0.01);
    // a takes part in this step's before-hooks but gets no after-hook; its
    // removal moved the last entity, c, into its slot.
    EXPECT_EQ((std::vector<std::string>{"a:before", "b:before", "c:before", "c:after", "b:after"}), log);

    log.clear();
    // logic() also walks the array in its order after removal, so c comes before b.
    world->logic();
    EXPECT_EQ((std::vector<std::string>{"c:logic", "b:logic"}), log);
}

// A step of 0.01 s multiplies both velocities once by (1 - damping). The position moves 4 × 0.01 =
// 0.04, to within 1e-5.
TEST_F(WorldStep, DampingAndReadBack) {
    EntityRef e = makeBox("e", true);
    world->insertEntity(e, CoordinateFrame());
    e->setLinearVelocity("root", Vector3(4, 0, 0));
    e->setAngularVelocity("root", Vector3(0, 2, 0));
    world->simulate(0.01);
    expectVectorNear(Vector3(4, 0, 0) * (1 - WorldSettings::damping), e->rootPart->linearVelocity(), 1e-6f);
    expectVectorNear(Vector3(0, 2, 0) * (1 - WorldSettings::damping), e->rootPart->angularVelocity(), 1e-6f);
    EXPECT_NEAR(0.04f, e->frame().translation.x, 1e-5);

    // With physics.damping at 0 and no gravity in the fresh World, the next step leaves the
    // already damped velocity unchanged.
    world->physics.damping = 0;
    world->simulate(0.01);
    expectVectorNear(Vector3(4, 0, 0) * (1 - WorldSettings::damping), e->rootPart->linearVelocity(), 1e-6f);
}

// makeBox gives a unit box of density 1, so its mass is 1.
TEST_F(WorldStep, PushesMadeWhilePausedDoNotPileUp) {
    EntityRef e = makeBox("e", true);
    world->insertEntity(e, CoordinateFrame());
    // A paused frame: a controller pushes, the World is stepped by 0.
    for (int frame = 0; frame < 10; ++frame) {
        e->addForce("root", Vector3(100, 0, 0));
        e->addTorque("root", Vector3(0, 100, 0));
        // Each paused frame adds a force and a torque and then steps by 0, twice. The running step
        // after ten such frames shows zero velocity, so paused steps keep nothing of those pushes.
        world->simulate(0);
        world->simulate(0);
    }
    world->simulate(0.01);
    expectVectorNear(Vector3::zero(), e->rootPart->linearVelocity(), 0);
    expectVectorNear(Vector3::zero(), e->rootPart->angularVelocity(), 0);

    // A push in a running frame lands in that frame's step.
    e->addForce("root", Vector3(100, 0, 0));
    // A force of 100 on mass 1 for 0.01 s gives Δv = 1, which is then damped once, giving 1 × (1 -
    // damping).
    world->simulate(0.01);
    EXPECT_NEAR(1.0 * (1 - WorldSettings::damping), e->rootPart->linearVelocity().x, 1e-4);
}

TEST_F(WorldStep, TheCollisionFilter) {
    struct Case {
        const char* name;
        std::function<void(World*, std::vector<EntityRef>&)> build;
        int contacts;  // onContact calls on the first entity
    };
    const std::vector<Case> cases = {
        {"two parts joined by a hinge never collide",
         [](World* w, std::vector<EntityRef>& keep) {
             // The unit boxes "root" at x = 0 and "p" at x = 0.5 overlap. Only the hinge keeps
             // them from colliding.
             G3D::ReferenceCountedPointer<RecordingEntity> e = makeBox("e", true);
             e->addPart("p", "", CoordinateFrame(Vector3(0.5f, 0, 0)));
             e->addGeometry("p", boxShape(Vector3::zero(), Vector3(1, 1, 1)), 1);
             e->addHingeJoint("h", "root", "p", Vector3::unitZ(), Vector3(0.25f, 0, 0), -1, 1, 0, 1);
             w->insertEntity(e, CoordinateFrame());
             keep.push_back(e);
         },
         0},
        {"two unjoined parts of one entity collide",
         [](World* w, std::vector<EntityRef>& keep) {
             G3D::ReferenceCountedPointer<RecordingEntity> e = makeBox("e", true);
             e->addPart("p", "", CoordinateFrame(Vector3(0.5f, 0, 0)));
             e->addGeometry("p", boxShape(Vector3::zero(), Vector3(1, 1, 1)), 1);
             w->insertEntity(e, CoordinateFrame());
             keep.push_back(e);
         },
         2},
        {"two static entities never collide",
         [](World* w, std::vector<EntityRef>& keep) {
             keep.push_back(makeBox("e", false));
             keep.push_back(makeBox("f", false));
             w->insertEntity(keep[0], CoordinateFrame());
             w->insertEntity(keep[1], CoordinateFrame(Vector3(0.5f, 0, 0)));
         },
         0},
        {"a simulated and a static entity collide",
         [](World* w, std::vector<EntityRef>& keep) {
             keep.push_back(makeBox("e", true));
             keep.push_back(makeBox("f", false));
             w->insertEntity(keep[0], CoordinateFrame());
             w->insertEntity(keep[1], CoordinateFrame(Vector3(0.5f, 0, 0)));
         },
         1},
        {"an ignored pair never collides",
         [](World* w, std::vector<EntityRef>& keep) {
             keep.push_back(makeBox("e", true));
             keep.push_back(makeBox("f", true));
             w->insertEntity(keep[0], CoordinateFrame());
             w->insertEntity(keep[1], CoordinateFrame(Vector3(0.5f, 0, 0)));
             // registerJoint alone, with no ODE joint, is enough to put the pair on the ignore
             // list.
             w->registerJoint(keep[1]->rootPart, keep[0]->rootPart);
         },
         0},
    };
    for (const Case& c : cases) {
        World::destroyInstance();
        world = World::instance();
        std::vector<EntityRef> keep;
        c.build(world, keep);
        // One short step is enough, since every case starts with its boxes already overlapping.
        world->simulate(0.001);
        // The cast is valid because every case puts a makeBox entity first in keep.
        RecordingEntity* first = dynamic_cast<RecordingEntity*>(keep[0].pointer());
        EXPECT_EQ(c.contacts, first->contacts) << c.name;
    }
    EXPECT_TRUE(rec.failures.empty());
}

TEST_F(WorldStep, TheVetoTable) {
    // A box falling on a static floor box; the flags of either side decide
    // who hears of the contact and whether the box is held up.
    struct Case {
        const char* name;
        // A flag set on one side can silence the other side's event or free the box. The floor
        // vetoing its own constraint does not free the box, but the box vetoing its own does.
        bool boxFlags[4];    // my event, their event, my constraint, their constraint
        bool floorFlags[4];
        bool boxHears, floorHears, boxHeld;
    };
    const std::vector<Case> cases = {
        {"no veto", {false, false, false, false}, {false, false, false, false}, true, true, true},
        {"box vetoes its own event", {true, false, false, false}, {false, false, false, false}, false, true, true},
        {"box vetoes the floor's event", {false, true, false, false}, {false, false, false, false}, true, false, true},
        {"floor vetoes the box's event", {false, false, false, false}, {false, true, false, false}, false, true, true},
        {"box vetoes its own constraint", {false, false, true, false}, {false, false, false, false}, true, true, false},
        {"floor vetoes the box's constraint", {false, false, false, false}, {false, false, false, true}, true, true, false},
        {"floor vetoes its own constraint", {false, false, false, false}, {false, false, true, false}, true, true, true},
        {"one side cannot overrule the other", {true, true, false, false}, {true, true, false, false}, false, false, true},
    };
    for (const Case& c : cases) {
        World::destroyInstance();
        world = World::instance();
        // Each case gets a fresh World with gravity, so flags from one case never reach the next.
        world->setGravity(Vector3(0, -9.8f, 0));
        G3D::ReferenceCountedPointer<RecordingEntity> box = makeBox("box", true);
        G3D::ReferenceCountedPointer<RecordingEntity> floor = makeBox("floor", false, Vector3(10, 1, 10));
        bool* bf[4] = {&box->vetoMyEvent, &box->vetoTheirEvent, &box->vetoMyConstraint, &box->vetoTheirConstraint};
        bool* ff[4] = {&floor->vetoMyEvent, &floor->vetoTheirEvent, &floor->vetoMyConstraint, &floor->vetoTheirConstraint};
        for (int i = 0; i < 4; ++i) {
            *bf[i] = c.boxFlags[i];
            *ff[i] = c.floorFlags[i];
        }
        // The floor spans y from -1 to 0 and the box starts with its bottom at y 0.1. A held box
        // rests with its centre near 0.5, while a box that is not held falls below 0.4.
        world->insertEntity(floor, CoordinateFrame(Vector3(0, -0.5f, 0)));
        world->insertEntity(box, CoordinateFrame(Vector3(0, 0.6f, 0)));
        // The box falls for 120 steps of 1/120 s, which is one second.
        step(120);
        EXPECT_EQ(c.boxHears, box->contacts > 0) << c.name;
        EXPECT_EQ(c.floorHears, floor->contacts > 0) << c.name;
        EXPECT_EQ(c.boxHeld, box->frame().translation.y > 0.4f) << c.name << " y " << box->frame().translation.y;
        if (c.boxHears) {
            // lastContact is written as "myPart/otherEntity.otherPart".
            EXPECT_EQ("root/floor.root", box->lastContact) << c.name;
        }
    }
    EXPECT_TRUE(rec.failures.empty());
}

TEST_F(WorldStep, AnEntityVetoingItsOwnConstraintIsAWallThatIsNotPushed) {
    // The camera's way of touching things: the other body is stopped by it,
    // while it is not pushed back.
    G3D::ReferenceCountedPointer<RecordingEntity> moving = makeBox("moving", true);
    G3D::ReferenceCountedPointer<RecordingEntity> wall = makeBox("wall", true);
    // Here the vetoing side is a simulated body, yet contact still stops the other body and does
    // not move the wall.
    wall->vetoMyConstraint = true;
    world->insertEntity(moving, CoordinateFrame());
    // The unit boxes start 0.05 apart. At speed 2 the moving box would reach x = 1 in 0.5 s if
    // nothing stopped it, so staying under 0.1 shows it was blocked.
    world->insertEntity(wall, CoordinateFrame(Vector3(1.05f, 0, 0)));
    moving->setLinearVelocity("root", Vector3(2, 0, 0));
    step(60);
    EXPECT_GT(wall->contacts, 0);
    EXPECT_LT(moving->frame().translation.x, 0.1f);
    expectVectorNear(Vector3(1.05f, 0, 0), wall->frame().translation, 1e-6f, "the wall stays");
    EXPECT_TRUE(rec.failures.empty());
}

TEST_F(WorldStep, EntitiesWithoutGeometryAreNotStepped) {
    // The parts and the joint have no geometry, so the entity never enters physicsEntities.
    EntityRef e = new Entity("bare", "a", true, true, false);
    e->addPart("b", "", CoordinateFrame(Vector3(1, 0, 0)));
    e->addHingeJoint("h", "a", "b", Vector3::unitZ(), Vector3(0.5f, 0, 0), -1, 1, 10, 1);
    e->addServo("h", 50, -10);
    world->insertEntity(e, CoordinateFrame());
    e->servo("h")->setGoal(Vector3(0.5f, 0, 0));
    step(3);
    EXPECT_EQ(0, world->physics.physicsEntities.size());
    // The servo is never stepped, so lastAngle keeps its starting value of infinity.
    EXPECT_EQ(Vector3::inf(), e->servo("h")->lastAngle);
    EXPECT_TRUE(rec.failures.empty());
}

TEST_F(WorldStep, ContactPointsAreRecordedOnRequest) {
    world->setGravity(Vector3(0, -9.8f, 0));
    world->insertEntity(makeGround("ground"), CoordinateFrame());
    // The box's bottom sits at y -0.01, just below the plane, so it touches on the first step.
    world->insertEntity(makeBox("box", true), CoordinateFrame(Vector3(0, 0.49f, 0)));
    // recordContacts starts false, so contacts happen but none are stored.
    world->simulate(0.001);
    EXPECT_EQ(0, world->contactPoints.size());
    world->recordContacts = true;
    world->simulate(0.001);
    // A box resting flat on a box-shaped floor touches at its four corners.
    EXPECT_EQ(4, world->contactPoints.size());
    for (int i = 0; i < world->contactPoints.size(); ++i) {
        EXPECT_NEAR(0, world->contactPoints[i].y, 0.02);
    }
}

TEST_F(WorldStep, AStaticEntityMovedOntoARestingBodyWakesIt) {
    world->setGravity(Vector3(0, -9.8f, 0));
    world->insertEntity(makeGround("ground"), CoordinateFrame());
    EntityRef box = makeBox("box", true);
    world->insertEntity(box, CoordinateFrame(Vector3(0, 0.5f, 0)));
    step(240);
    // 240 steps of a resting box are enough for auto-disable to put its body to sleep.
    ASSERT_FALSE(dBodyIsEnabled(box->rootPart->body));
    // The static pusher is first inserted well away from the box at x = 5 and stepped twice. It is
    // then moved onto the box with setFrame.
    EntityRef pusher = makeBox("pusher", false);
    world->insertEntity(pusher, CoordinateFrame(Vector3(5, 0.5f, 0)));
    step(2);
    // The centres are 0.8 apart and the unit boxes are 1 wide, so the pusher now overlaps the
    // sleeping box. One step must wake it.
    pusher->setFrame(CoordinateFrame(Vector3(0.8f, 0.5f, 0)), false);
    world->simulate(1.0 / 120);
    EXPECT_TRUE(dBodyIsEnabled(box->rootPart->body));
}

TEST_F(WorldStep, DestroyingTheWorldReleasesInsertedEntities) {
    std::vector<std::string> log;
    EntityRef kept = makeBox("kept", true);
    kept->addPart("arm", "", CoordinateFrame(Vector3(1.5f, 0, 0)));
    kept->addGeometry("arm", boxShape(Vector3::zero(), Vector3(1, 1, 1)), 1);
    kept->addHingeJoint("elbow", "root", "arm", Vector3::unitZ(), Vector3(0.75f, 0, 0), -1, 1, 10, 1);
    // The mesh is a single triangle in the plane y = 0, built from three vertices and one index
    // triple.
    const ShapeRef mesh = new MeshShape(Array<Vector3>(Vector3(-9, 0, -9), Vector3(9, 0, -9), Vector3(0, 0, 9)),
                                        Array<int>(0, 2, 1));
    EntityRef level = new Entity("level", "root", false, false, false);
    level->addGeometry("root", mesh, 1);
    world->insertEntity(kept, CoordinateFrame(Vector3(0, 1, 0)));
    world->insertEntity(level, CoordinateFrame());
    world->insertEntity(makeBox("dropped", true, Vector3(1, 1, 1), &log), CoordinateFrame(Vector3(4, 1, 0)));
    // kept goes through a removal pass and is inserted again, so the destroyed World holds an
    // entity that has been removed once before.
    world->removeEntity("kept");
    step(1);
    world->insertEntity(kept, CoordinateFrame(Vector3(0, 1, 0)));
    step(3);

    // Destroying a World that still holds entities releases each one's ODE state. Joint IDs,
    // bodies and trimesh data become null and inWorld turns false, all without an assertion.
    World::destroyInstance();
    EXPECT_TRUE(rec.failures.empty());
    EXPECT_FALSE(kept->inWorld);
    EXPECT_FALSE(level->inWorld);
    EXPECT_EQ(nullptr, kept->joint("elbow")->ID);
    EXPECT_EQ(nullptr, kept->rootPart->body);
    EXPECT_EQ(nullptr, level->rootPart->m_physicsArray[0].triMeshData);

    // The kept entity goes into the next World's space.
    world = World::instance();
    world->setGravity(Vector3(0, -9.8f, 0));
    // The released entity is inserted into the next World. Its space and its geometry's ODE space
    // must be the new World's, and under gravity it falls below its starting y of 5.
    world->insertEntity(kept, CoordinateFrame(Vector3(0, 5, 0)));
    EXPECT_EQ(world->space(), kept->space);
    EXPECT_EQ(world->space(), dGeomGetSpace(kept->rootPart->m_physicsArray[0].odeGeometry));
    step(10);
    EXPECT_LT(kept->frame().translation.y, 5);
    EXPECT_TRUE(rec.failures.empty());
}
