// Entities and their parts: building, mass and geometry made at insertion,
// frames, velocities and pushes, and the building rules.
#include <gtest/gtest.h>

#include <cmath>

#include "G3D/PosedModel.h"
#include "G3D/g3dmath.h"
#include "vosk/odehelper.h"
#include "vosk/settings.h"
#include "worldfixture.h"

using namespace G3D;
using namespace vosk;

namespace {

// EntityTest is WorldTest under another name, so each test below gets the fixture's world and its
// recorder rec; rec's failures and sawMessage show assertions the code raised and then continued
// past.
typedef WorldTest EntityTest;

// A simulated chain root -> child -> grandchild, each a small box.
EntityRef makeChain(const std::string& name) {
    // With an empty parent name a part hangs from the root, so in an identity entity frame child
    // sits at (2,0,0) and grandchild at (4,0,0); the moving and turning tests below depend on this
    // spacing.
    EntityRef e = new Entity(name, "root", true, true, false);
    e->addGeometry("root", boxShape(Vector3::zero(), Vector3(1, 1, 1)), 1);
    e->addPart("child", "", CoordinateFrame(Vector3(2, 0, 0)));
    e->addGeometry("child", boxShape(Vector3::zero(), Vector3(1, 1, 1)), 1);
    e->addPart("grandchild", "child", CoordinateFrame(Vector3(2, 0, 0)));
    e->addGeometry("grandchild", boxShape(Vector3::zero(), Vector3(1, 1, 1)), 1);
    return e;
}

}  // namespace

TEST_F(EntityTest, ANewEntityHasOnlyItsRootPart) {
    // Construction alone gives a massless entity with no geometry, outside the world, that already
    // points at the world's space and holds an identity frame, with no assertion raised.
    EntityRef e = new Entity("e", "root", true, true, false);
    EXPECT_EQ(1, e->parts.size());
    EXPECT_EQ("root", e->rootPart->name());
    EXPECT_EQ(0, e->joints.size());
    EXPECT_EQ(0, e->servos.size());
    EXPECT_EQ(0, e->mass());
    EXPECT_FALSE(e->hasGeometry());
    EXPECT_FALSE(e->inWorld);
    EXPECT_TRUE(e->frame().isIdentity());
    EXPECT_EQ("Entity", e->typeName());
    EXPECT_EQ(world->space(), e->space);
    EXPECT_TRUE(rec.failures.empty());
}

TEST_F(EntityTest, PartsAreAddedUnderTheirParentFrame) {
    EntityRef e = new Entity("e", "root", false, false, false);
    // The entity frame is set while only root exists, and later parts are placed relative to their
    // parent's frame, so a lands at (5,0,0) + (0,1,0) = (5,1,0) and b one more unit along x at
    // (6,1,0).
    e->setFrame(CoordinateFrame(Vector3(5, 0, 0)), true);
    e->addPart("a", "", CoordinateFrame(Vector3(0, 1, 0)));
    // b is also turned a quarter turn about z, which changes where its children go but not b's own
    // origin.
    e->addPart("b", "a", CoordinateFrame(Matrix3::fromAxisAngle(Vector3::unitZ(), float(halfPi())), Vector3(1, 0, 0)));
    e->addPart("c", "b", CoordinateFrame(Vector3(1, 0, 0)));
    expectVectorNear(Vector3(5, 1, 0), e->partFrame("a").translation, 1e-6f, "a");
    expectVectorNear(Vector3(6, 1, 0), e->partFrame("b").translation, 1e-6f, "b");
    // c is one unit along b's x axis, which is world y.
    expectVectorNear(Vector3(6, 2, 0), e->partFrame("c").translation, 1e-6f, "c");
    // An empty parent name attaches a to the root, and the root lists a as its only child.
    EXPECT_EQ(e->part("root"), e->part("a")->parent);
    EXPECT_EQ(1, e->part("a")->children.size());
    EXPECT_TRUE(e->hasPart("c"));
    EXPECT_FALSE(e->hasPart("d"));
    EXPECT_TRUE(rec.failures.empty());
}

TEST_F(EntityTest, BuildingRulesAreAssertions) {
    // After insertion every add operation asserts and, the assertion
    // ignored, leaves the entity as it was.
    struct Case {
        const char* name;
        std::function<void(Entity&)> act;
    };
    const std::vector<Case> cases = {
        {"part", [](Entity& e) { e.addPart("p", "", CoordinateFrame()); }},
        {"geometry", [](Entity& e) { e.addGeometry("root", sphereShape(Vector3::zero(), 1), 1); }},
        {"hinge",
         [](Entity& e) { e.addHingeJoint("j", "root", "World", Vector3::unitZ(), Vector3::zero(), -1, 1, 1, 1); }},
        {"universal",
         [](Entity& e) {
             e.addUniversalJoint("j", "root", "World", Vector3::unitX(), Vector3::unitY(), Vector3::zero(), 1, -1, -1,
                                 1, 1, 1);
         }},
        {"ball",
         [](Entity& e) {
             e.addBallJoint("j", "root", "World", Vector3::unitX(), Vector3::unitY(), Vector3::unitZ(),
                            Vector3::zero(), 1, -1, -1, -1, 1, 1, 1, 1);
         }},
        {"slider", [](Entity& e) { e.addSliderJoint("j", "root", "World", Vector3::unitX(), 1, -1, 1, 1); }},
    };
    // rec is cleared for each case so exactly one failure can be counted, and the counts taken
    // before act() are compared afterwards to show nothing was added.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.clear();
        EntityRef e = makeBox(c.name, true);
        world->insertEntity(e, CoordinateFrame());
        const int parts = e->parts.size(), joints = e->joints.size();
        const int geoms = e->rootPart->m_physicsArray.size();
        const float mass = e->mass();
        c.act(*e);
        EXPECT_TRUE(rec.sawMessage("Cannot add to an Entity that has been inserted into the World."));
        // ASSERT ends the test if the add raised more or fewer than one failure, so failures[0]
        // below is never read from an empty list.
        ASSERT_EQ(1u, rec.failures.size());
        // The recorded expression text shows the guard is the entity's inWorld flag.
        EXPECT_EQ("! inWorld", rec.failures[0].expression);
        EXPECT_EQ(parts, e->parts.size());
        EXPECT_EQ(joints, e->joints.size());
        EXPECT_EQ(geoms, e->rootPart->m_physicsArray.size());
        EXPECT_EQ(mass, e->mass());
        // The World still steps it.
        world->simulate(0.01);
        world->removeEntity(e);
        world->simulate(0.01);
    }

    rec.clear();
    // These rules are checked on an entity outside the world, so each message comes from the
    // naming or lookup check itself rather than from inWorld.
    EntityRef e = new Entity("e", "root", false, false, false);
    e->addPart("World", "", CoordinateFrame());
    EXPECT_TRUE(rec.sawMessage("Part name cannot be \"World\"."));
    // An empty part name is refused as well as "World", the name the joint methods use for the
    // fixed world side.
    e->addPart("", "", CoordinateFrame());
    EXPECT_TRUE(rec.sawMessage("Part name must be non-empty"));
    // An unknown parent both asserts and leaves no part behind.
    e->addPart("x", "nosuch", CoordinateFrame());
    EXPECT_TRUE(rec.sawMessage("No part named 'nosuch'."));
    EXPECT_FALSE(e->hasPart("x"));
    // Reusing the root's name counts as a duplicate.
    e->addPart("root", "", CoordinateFrame());
    EXPECT_TRUE(rec.sawMessage("A part named 'root' already exists."));
    // Looking up an unknown part returns null; for joints and servos the test also expects a
    // message naming the missing item.
    EXPECT_EQ(nullptr, e->part("nosuch"));
    EXPECT_EQ(nullptr, e->joint("nosuch"));
    EXPECT_TRUE(rec.sawMessage("No joint named 'nosuch'."));
    EXPECT_EQ(nullptr, e->servo("nosuch"));
    EXPECT_TRUE(rec.sawMessage("No servo named 'nosuch'."));

    rec.clear();
    // An empty root part name is already checked by the constructor.
    EntityRef noRoot = new Entity("n", "", false, false, false);
    EXPECT_TRUE(rec.sawMessage("Root part name must be non-empty"));
}

TEST_F(EntityTest, UniqueNamesShareOneCounter) {
    // a, b and c come from one counter shared by all prefixes: if a were "Camera7", substr(6)
    // skips the six letters of "Camera" to give n = 7, so b must be "FollowCamera8" and c
    // "Crate9".
    const std::string a = makeUniqueName("Camera", "");
    const std::string b = makeUniqueName("FollowCamera", "");
    // A non-empty given name comes back unchanged and does not advance the counter, which is why c
    // is n + 2 and not n + 3.
    EXPECT_EQ("given", makeUniqueName("Crate", "given"));
    const std::string c = makeUniqueName("Crate", "");
    const int n = std::stoi(a.substr(6));
    EXPECT_EQ("FollowCamera" + std::to_string(n + 1), b);
    EXPECT_EQ("Crate" + std::to_string(n + 2), c);
}

TEST_F(EntityTest, AnOffCentreSphereMovesTheBodyToItsCentre) {
    EntityRef e = new Entity("e", "root", true, true, false);
    // A radius-1 sphere with density 1 gives mass 4π/3 ≈ 4.189, and its centre (0, 2, 0) becomes
    // the part's centre of mass.
    e->addGeometry("root", sphereShape(Vector3(0, 2, 0), 1), 1);
    // start turns a quarter about z, which sends the offset (0,2,0) to (-2,0,0), and then adds
    // (1,0,0), so the body must end up at (-1,0,0).
    const CoordinateFrame start(Matrix3::fromAxisAngle(Vector3::unitZ(), float(halfPi())), Vector3(1, 0, 0));
    world->insertEntity(e, start);
    Entity::Part* p = e->rootPart;
    EXPECT_NEAR(4 * pi() / 3, p->mass(), 1e-5);
    EXPECT_NEAR(4 * pi() / 3, e->mass(), 1e-5);
    expectVectorNear(Vector3(0, 2, 0), p->centerOfMass(), 1e-6f);
    // The body sits at the part frame moved by (0, 2, 0) in the part's orientation.
    expectVectorNear(Vector3(-1, 0, 0), toVector3(dBodyGetPosition(p->body)), 1e-5f, "body");
    // With the body placed at the sphere's centre the sphere has no offset from it, and it stays a
    // plain sphere geom, not a transform.
    ASSERT_EQ(1, p->m_physicsArray.size());
    dGeomID g = p->m_physicsArray[0].odeGeometry;
    EXPECT_EQ(dSphereClass, dGeomGetClass(g));
    EXPECT_EQ(p->body, dGeomGetBody(g));
    EXPECT_EQ(p, dGeomGetData(g));
    EXPECT_TRUE(rec.failures.empty());
}

TEST_F(EntityTest, TwoOffsetBoxesAreWrappedInGeomTransforms) {
    EntityRef e = new Entity("e", "root", true, true, false);
    // Two unit boxes of density 1 centred at x = -1 and x = +1 give a total mass of 2 with the
    // centre of mass at the origin between them.
    e->addGeometry("root", boxShape(Vector3(-1, 0, 0), Vector3(1, 1, 1)), 1);
    e->addGeometry("root", boxShape(Vector3(1, 0, 0), Vector3(1, 1, 1)), 1);
    world->insertEntity(e, CoordinateFrame(Vector3(0, 3, 0)));
    Entity::Part* p = e->rootPart;
    expectVectorNear(Vector3::zero(), p->centerOfMass(), 1e-6f);
    EXPECT_NEAR(2, p->mass(), 1e-6);
    // Neither box lies at the body's centre, so each is wrapped in a geom transform bound to the
    // body, and the transform, not the inner box, carries the Part as its data.
    for (int i = 0; i < 2; ++i) {
        dGeomID g = p->m_physicsArray[i].odeGeometry;
        EXPECT_EQ(dGeomTransformClass, dGeomGetClass(g)) << i;
        EXPECT_EQ(p->body, dGeomGetBody(g));
        EXPECT_EQ(p, dGeomGetData(g));
    }
    // The mass was translated by its own centre: exactly zero for ODE.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(0, p->m_odeMass.c[i]);
    EXPECT_TRUE(rec.failures.empty());
}

TEST_F(EntityTest, AFloatSummedCentreOfMassDoesNotUpsetOde) {
    // Three records whose summed centre is not exactly representable.
    EntityRef e = new Entity("e", "root", true, true, false);
    e->addGeometry("root", boxShape(Vector3(0.1f, 0.7f, -0.3f), Vector3(0.3f, 0.2f, 0.9f)), 1.3f);
    e->addGeometry("root", sphereShape(Vector3(-0.33f, 0.1f, 0.25f), 0.17f), 2.1f);
    e->addGeometry("root", new CapsuleShape(Capsule(Vector3(0.2f, 0, 0), Vector3(0.2f, 0.9f, 0.1f), 0.05f)), 0.7f);
    world->insertEntity(e, CoordinateFrame(Vector3(0.3f, 1.1f, 0.7f)));
    // Gravity is turned on after insertion, so over the ten steps the body falls and the mass
    // frame is compared on a moving body, not only at placement.
    world->setGravity(Vector3(0, -9.8f, 0));
    step(10);
    Entity::Part* p = e->rootPart;
    CoordinateFrame body;
    getBodyFrame(p->body, body);
    expectVectorNear(body.translation, p->massFrame().translation, 1e-5f, "mass frame follows the body");
    EXPECT_TRUE(rec.failures.empty());
}

TEST_F(EntityTest, AGroundPlaneBecomesABoxBelowThePlane) {
    EntityRef ground = makeGround("ground");
    world->insertEntity(ground, CoordinateFrame());
    // The plane becomes a box geom with no body, so it stays fixed.
    dGeomID g = ground->rootPart->m_physicsArray[0].odeGeometry;
    EXPECT_EQ(dBoxClass, dGeomGetClass(g));
    EXPECT_EQ(nullptr, dGeomGetBody(g));
    dReal aabb[6];
    dGeomGetAABB(g, aabb);
    // ODE lists the bounds as min x, max x, min y, max y, min z, max z: the box spans 50 units in
    // x and z and reaches 10 units down, with its top face at y = 0.
    EXPECT_NEAR(-25, aabb[0], 1e-4);
    EXPECT_NEAR(25, aabb[1], 1e-4);
    EXPECT_NEAR(-10, aabb[2], 1e-4);
    EXPECT_NEAR(0, aabb[3], 1e-4);
    EXPECT_NEAR(-25, aabb[4], 1e-4);
    EXPECT_NEAR(25, aabb[5], 1e-4);
    // Insertion registers the entity among the world's groundEntities, and the part still reports
    // itself as a plane.
    EXPECT_EQ(1, world->groundEntities.size());
    EXPECT_TRUE(ground->rootPart->isPlane());
    EXPECT_TRUE(rec.failures.empty());
}

TEST_F(EntityTest, PlaneRulesAreAssertions) {
    // One plane shape is reused for these checks; each uses a new entity, and rec is cleared
    // between them so each message is checked on its own.
    ShapeRef plane = new PlaneShape(Plane());
    EntityRef sim = new Entity("s", "root", true, true, false);
    // A plane on a simulated entity is refused already at addGeometry, before any insertion.
    sim->addGeometry("root", plane, 1);
    EXPECT_TRUE(rec.sawMessage("Cannot add plane geometry to an Entity that is simulated."));

    rec.clear();
    EntityRef mixed = new Entity("m", "root", false, false, false);
    mixed->addGeometry("root", sphereShape(Vector3::zero(), 1), 1);
    // A plane cannot join other geometry in a part, and below, nothing can join a part that
    // already holds a plane.
    mixed->addGeometry("root", plane, 1);
    EXPECT_TRUE(rec.sawMessage("Cannot add a plane to a Part that already contains other geometry."));

    rec.clear();
    EntityRef planeOnly = new Entity("p", "root", false, false, false);
    planeOnly->addGeometry("root", plane, 1);
    planeOnly->addGeometry("root", sphereShape(Vector3::zero(), 1), 1);
    EXPECT_TRUE(rec.sawMessage("Cannot add a additional geometry to a part that already contains a plane."));
    // The refused second shape is not stored, and the part keeps only its plane.
    EXPECT_EQ(1, planeOnly->rootPart->m_physicsArray.size());

    rec.clear();
    EntityRef none = new Entity("n", "root", false, false, false);
    // A null shape is caught when it is added, on an entity never inserted.
    none->addGeometry("root", ShapeRef(), 1);
    EXPECT_TRUE(rec.sawMessage("NULL shape passed to addRelativeGeometry"));
}

TEST_F(EntityTest, MeshesAreStaticOnly) {
    // One triangle with indices 0, 1, 2 is enough mesh for ODE to build a tri-mesh geom.
    const ShapeRef mesh = new MeshShape(Array<Vector3>(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1)),
                                        Array<int>(0, 1, 2));
    EntityRef level = new Entity("level", "root", false, false, false);
    level->addGeometry("root", mesh, 1);
    // On a static entity the mesh becomes a dTriMesh geom, and the Geometry record holds its
    // tri-mesh data.
    world->insertEntity(level, CoordinateFrame());
    const Entity::Part::Geometry& g = level->rootPart->m_physicsArray[0];
    EXPECT_EQ(dTriMeshClass, dGeomGetClass(g.odeGeometry));
    EXPECT_NE(nullptr, g.triMeshData);
    EXPECT_TRUE(rec.failures.empty());

    EntityRef robot = new Entity("robot", "root", true, true, false);
    robot->addGeometry("root", mesh, 1);
    // The same mesh on a simulated entity asserts; the message is checked only after insertion.
    world->insertEntity(robot, CoordinateFrame());
    EXPECT_TRUE(rec.sawMessage("Illegal to make a MeshShape part with isSimulated = true."));
}

TEST_F(EntityTest, ARayShapeIsRefusedAtInsertion) {
    EntityRef e = new Entity("e", "root", false, false, false);
    e->addGeometry("root", new RayShape(Ray::fromOriginAndDirection(Vector3::zero(), Vector3::unitX())), 1);
    // A ray shape passes addGeometry with no failure and is refused only when insertion builds the
    // ODE geometry.
    EXPECT_TRUE(rec.failures.empty());
    world->insertEntity(e, CoordinateFrame());
    EXPECT_TRUE(rec.sawMessage("This G3D::Shape::type is not supported by Entity."));
}

TEST_F(EntityTest, ReadBackKeepsTheMassFrameOnTheBody) {
    EntityRef e = new Entity("e", "root", true, true, false);
    // The box's centre is off the part origin, so this checks the mass frame against the body
    // after 30 spinning steps.
    e->addGeometry("root", boxShape(Vector3(0.5f, 1, 0), Vector3(1, 0.5f, 0.3f)), 1);
    world->insertEntity(e, CoordinateFrame(Vector3(0, 5, 0)));
    e->setAngularVelocity("root", Vector3(1, 2, 3));
    e->setLinearVelocity("root", Vector3(0, 1, 0));
    step(30);
    Entity::Part* p = e->rootPart;
    CoordinateFrame body;
    getBodyFrame(p->body, body);
    const CoordinateFrame m = p->massFrame();
    expectVectorNear(body.translation, m.translation, 1e-5f);
    EXPECT_TRUE(body.rotation.fuzzyEq(m.rotation));
    // With tolerance 0 the part's velocity readings must match the ODE body's bit for bit.
    expectVectorNear(getBodyLinearVelocity(p->body), p->linearVelocity(), 0);
    expectVectorNear(getBodyAngularVelocity(p->body), p->angularVelocity(), 0);
    EXPECT_TRUE(rec.failures.empty());
}

TEST_F(EntityTest, StaticPartsKeepZeroVelocities) {
    EntityRef e = makeBox("static", false);
    world->insertEntity(e, CoordinateFrame());
    // A static part ignores set velocities and forces, and both velocity readings stay exactly
    // zero.
    e->setLinearVelocity("root", Vector3(1, 2, 3));
    e->setAngularVelocity("root", Vector3(1, 2, 3));
    e->addForce("root", Vector3(0, 100, 0));
    expectVectorNear(Vector3::zero(), e->linearVelocity("root"), 0);
    expectVectorNear(Vector3::zero(), e->rootPart->angularVelocity(), 0);
}

TEST_F(EntityTest, PlacingAStaticEntityMarksItMovedAndCallsTheHook) {
    std::vector<std::string> log;
    // RecordingEntity appends "name:placed" to log when it is placed, which here happens once, on
    // insertion.
    G3D::ReferenceCountedPointer<RecordingEntity> e = makeBox("s", false, Vector3(1, 1, 1), &log);
    world->insertEntity(e, CoordinateFrame(Vector3(1, 0, 0)));
    EXPECT_EQ(std::vector<std::string>{"s:placed"}, log);
    // After a step moved reads false, so the true seen next comes from setFrame alone.
    world->simulate(0.01);
    EXPECT_FALSE(e->moved);
    log.clear();
    // Setting the very frame it already has still counts as a move and calls the placement hook
    // again.
    e->setFrame(CoordinateFrame(Vector3(1, 0, 0)), false);
    EXPECT_TRUE(e->moved);
    EXPECT_EQ(std::vector<std::string>{"s:placed"}, log);
    // A moved static geom follows.
    e->setFrame(CoordinateFrame(Vector3(4, 0, 0)), false);
    expectVectorNear(Vector3(4, 0, 0), toVector3(dGeomGetPosition(e->rootPart->m_physicsArray[0].odeGeometry)), 1e-6f);
}

TEST_F(EntityTest, MovingResetsOrKeepsVelocities) {
    EntityRef e = makeChain("chain");
    world->insertEntity(e, CoordinateFrame());
    for (const char* n : {"root", "child", "grandchild"}) {
        e->setLinearVelocity(n, Vector3(1, 0, 0));
        e->setAngularVelocity(n, Vector3(0, 0, 1));
    }
    // Without reset each part keeps its velocity while the whole chain shifts by (0,1,0), putting
    // grandchild at (4,1,0).
    e->setFrame(CoordinateFrame(Vector3(0, 1, 0)), false);
    for (const char* n : {"root", "child", "grandchild"}) {
        expectVectorNear(Vector3(1, 0, 0), e->part(n)->linearVelocity(), 0, n);
    }
    expectVectorNear(Vector3(1, 1, 0), e->partFrame("grandchild").translation - Vector3(3, 0, 0), 1e-6f);

    // Moving one part with reset gives it and its subtree its parent's velocity.
    e->setLinearVelocity("root", Vector3(0, 0, 7));
    e->setAngularVelocity("root", Vector3(0, 2, 0));
    // child is placed at (2,5,0) in world terms and copies root's velocities exactly, although
    // root spins at (0,2,0): no ω × r term is added for the offset, and grandchild follows to
    // (4,5,0).
    e->setFrame("child", CoordinateFrame(Vector3(2, 5, 0)), true);
    for (const char* n : {"child", "grandchild"}) {
        expectVectorNear(Vector3(0, 0, 7), e->part(n)->linearVelocity(), 0, n);
        expectVectorNear(Vector3(0, 2, 0), e->part(n)->angularVelocity(), 0, n);
    }
    expectVectorNear(Vector3(4, 5, 0), e->partFrame("grandchild").translation, 1e-6f);

    // A whole-entity move with reset zeroes every part's velocities, both as the part reports them
    // and in its ODE body.
    e->setFrame(CoordinateFrame(Vector3(0, 2, 0)), true);
    for (const char* n : {"root", "child", "grandchild"}) {
        expectVectorNear(Vector3::zero(), e->part(n)->linearVelocity(), 0, n);
        expectVectorNear(Vector3::zero(), e->part(n)->angularVelocity(), 0, n);
        expectVectorNear(Vector3::zero(), getBodyLinearVelocity(e->part(n)->body), 0, n);
    }
    EXPECT_TRUE(rec.failures.empty());
}

// Turning an entity again and again by setting its frame (as an applet does
// every frame) keeps every part's rotation a rotation: rounding in the stored
// frame must not feed back into the next move.
TEST_F(EntityTest, RepeatedTurnsBySetFrameKeepRotationsOrthonormal) {
    EntityRef e = makeChain("chain");
    world->insertEntity(e, CoordinateFrame());
    const Matrix3 turn = Matrix3::fromAxisAngle(Vector3::unitY(), 0.314f);
    // expected composes the same turns apart from the entity and serves as the reference rotation
    // for every part.
    Matrix3 expected = Matrix3::identity();
    for (int i = 0; i < 20; ++i) {
        CoordinateFrame f = e->frame();
        f.rotation = turn * f.rotation;
        e->setFrame(f, true);
        // The moved part gets exactly the frame asked for.
        EXPECT_EQ(f.rotation, e->frame().rotation) << "call " << i;
        expected = turn * expected;
    }
    for (const char* n : {"root", "child", "grandchild"}) {
        const Matrix3& r = e->partFrame(n).rotation;
        // r times its transpose equal to the identity within 1e-4 shows each part's rotation is
        // still orthonormal after 20 calls.
        const Matrix3 shouldBeIdentity = r * r.transpose();
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                EXPECT_NEAR(i == j ? 1.0f : 0.0f, shouldBeIdentity[i][j], 1e-4f) << n << " [" << i << "][" << j << "]";
                EXPECT_NEAR(expected[i][j], r[i][j], 1e-4f) << n << " [" << i << "][" << j << "]";
            }
        }
    }
    // The subtree keeps its shape: 20 turns of 0.314 are 6.28, about a full turn.
    expectVectorNear(expected * Vector3(4, 0, 0), e->partFrame("grandchild").translation, 1e-4f);
    EXPECT_TRUE(rec.failures.empty());
}

TEST_F(EntityTest, AnEntityOutsideTheWorldIgnoresPushesAndReadsZero) {
    // ODE aborts the process on a null body or joint; these must be no-ops.
    EntityRef e = makeChain("outside");
    // The joint, its servo and the servo goal can all be built before insertion.
    e->addHingeJoint("hinge", "root", "child", Vector3::unitZ(), Vector3(1, 0, 0), -1, 1, 10, 1);
    e->addServo("hinge", 50, -10);
    e->servo("hinge")->setGoal(Vector3(0.5f, 0, 0));
    e->addForce("root", Vector3(1, 0, 0));
    e->addTorque("root", Vector3(1, 0, 0));
    e->rootPart->addRelativeTorque(Vector3(1, 0, 0));
    e->setLinearVelocity("root", Vector3(1, 0, 0));
    Entity::Joint* j = e->joint("hinge");
    // Before insertion a joint measures zero angle, zero rate and a zero anchor.
    EXPECT_EQ(0, j->angle(0));
    EXPECT_EQ(0, j->angleRate(0));
    j->actuate(0, 3);
    j->setMaxTorque(5);
    e->setHingeVelocity("hinge", 2);
    // updateServos runs with a goal set but no ODE joint and records no failure.
    e->updateServos();
    expectVectorNear(Vector3::zero(), j->anchor(), 0);

    // Inserted, used, removed: the same calls are no-ops again.
    world->insertEntity(e, CoordinateFrame());
    // The two steps run with real ODE joints; after removal inWorld is false again and the same
    // calls go back to doing nothing.
    step(2);
    world->removeEntity(e);
    step(1);
    EXPECT_FALSE(e->inWorld);
    e->addForce("root", Vector3(1, 0, 0));
    EXPECT_EQ(0, j->angle(0));
    j->actuate(0, 3);
    EXPECT_TRUE(rec.failures.empty());
}

TEST_F(EntityTest, ASimulatedPartWithoutGeometryGetsASmallMass) {
    EntityRef e = new Entity("hopper", "root", true, true, false);
    e->addPart("body", "", CoordinateFrame(Vector3(0, 1, 0)));
    // Only the child part "body" gets geometry, a unit box with density 2 and so mass 2; the root
    // part has none.
    e->addGeometry("body", boxShape(Vector3::zero(), Vector3(1, 1, 1)), 2);
    world->setGravity(Vector3(0, -9.8f, 0));
    world->insertEntity(e, CoordinateFrame());
    dMass m;
    dBodyGetMass(e->rootPart->body, &m);
    // ODE does not accept a body mass of zero, so the root body gets
    // WorldSettings::masslessPartMass, while part->mass() still reports 0 and the entity total is
    // the box's 2.
    EXPECT_NEAR(WorldSettings::masslessPartMass, m.mass, 1e-12);
    EXPECT_EQ(0, e->rootPart->mass());
    EXPECT_NEAR(2, e->mass(), 1e-6);
    step(10);
    // Under gravity the entity falls below y = 0 in 10 steps and its position stays finite.
    EXPECT_TRUE(e->frame().translation.isFinite());
    EXPECT_LT(e->frame().translation.y, 0);
    EXPECT_TRUE(rec.failures.empty());
}

TEST_F(EntityTest, SliderServoLookupIsChecked) {
    EntityRef e = makeChain("chain");
    // The hinge and slider are added before their servos, since addServo looks up the joint by
    // name.
    e->addHingeJoint("hinge", "root", "child", Vector3::unitZ(), Vector3(1, 0, 0), -1, 1, 10, 1);
    e->addSliderJoint("slider", "child", "grandchild", Vector3::unitX(), 10, -1, 1, 1);
    e->addServo("hinge", 1, -1);
    e->addSliderServo("slider", 1, -1);
    EXPECT_NE(nullptr, e->sliderServo("slider"));
    EXPECT_TRUE(rec.failures.empty());
    // Asking sliderServo for the hinge's servo gives null plus a message, because that servo was
    // made by addServo.
    EXPECT_EQ(nullptr, e->sliderServo("hinge"));
    EXPECT_TRUE(rec.sawMessage("The servo on joint 'hinge' is not a slider servo."));
    rec.clear();
    e->addServo("hinge", 1, -1);
    EXPECT_TRUE(rec.sawMessage("A servo named 'hinge' already exists."));
    rec.clear();
    e->addServo("nosuch", 1, -1);
    EXPECT_TRUE(rec.sawMessage("No joint named 'nosuch'."));
}

TEST_F(EntityTest, PosingNeedsTheEntityInTheWorld) {
    EntityRef e = makeBox("e", false);
    Array<PosedModelRef> posed;
    // Posing before insertion asserts; once inserted, posing this entity appends no models.
    e->pose(posed);
    EXPECT_TRUE(rec.sawMessage("Must insert Entitys into the World after construction."));
    rec.clear();
    world->insertEntity(e, CoordinateFrame());
    e->pose(posed);
    EXPECT_TRUE(rec.failures.empty());
    EXPECT_EQ(0, posed.size());
}

TEST_F(EntityTest, KeepUprightStopsRollAndTurnsBackToUp) {
    EntityRef e = makeBox("e", true);
    world->insertEntity(e, CoordinateFrame(Matrix3::fromAxisAngle(Vector3::unitZ(), 0.3f), Vector3::zero()));
    e->setAngularVelocity("root", Vector3(1, 2, 3));
    // keepUpright removes the x and z parts of the angular velocity exactly and keeps y, so
    // (1,2,3) becomes (0,2,0).
    e->keepUpright(1.0 / 120, 1.0f);
    expectVectorNear(Vector3(0, 2, 0), e->rootPart->angularVelocity(), 0);
    // Tilted towards -x about +z: the restoring torque is about -z.
    const Vector3 torque = toVector3(dBodyGetTorque(e->rootPart->body));
    EXPECT_LT(torque.z, 0);
    // The tilt is only about z, so no torque about x appears.
    EXPECT_NEAR(0, torque.x, 1e-4);
    world->simulate(0);
    e->setFrame(CoordinateFrame(), true);
    e->keepUpright(1.0 / 120, 1.0f);
    // With the root upright again the restoring torque is exactly zero.
    expectVectorNear(Vector3::zero(), toVector3(dBodyGetTorque(e->rootPart->body)), 0);
}
