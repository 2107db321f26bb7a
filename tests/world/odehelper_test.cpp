// The G3D-to-ODE helpers: masses of each shape kind, frames through ODE's
// matrices, damping and the connectivity test of the collision filter.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "G3D/Shape.h"
#include "assertrecorder.h"
#include "common/logcapture.h"
#include "vosk/odehelper.h"
#include "worldfixture.h"

using namespace G3D;
using namespace vosk;

namespace {

// SetUp calls initODE before it creates the world and the hash space. TearDown destroys them in
// the reverse order and calls closeODE last.
class OdeHelper : public ::testing::Test {
protected:
    void SetUp() override {
        initODE();
        world = dWorldCreate();
        space = dHashSpaceCreate(0);
    }
    void TearDown() override {
        dSpaceDestroy(space);
        dWorldDestroy(world);
        closeODE();
    }
    // Gives the body a sphere mass with total 1 and radius 1, so the body has a valid mass before
    // the velocity and damping calls.
    dBodyID makeBody() {
        dBodyID b = dBodyCreate(world);
        dMass m;
        dMassSetSphereTotal(&m, 1, 1);
        dBodySetMass(b, &m);
        return b;
    }
    AssertRecorder rec;
    dWorldID world = 0;
    dSpaceID space = 0;
};

}  // namespace

TEST_F(OdeHelper, MassOfEachShapeKindSitsAtTheShapeInPartSpace) {
    struct Case {
        std::string name;
        ShapeRef shape;
        float total;
        Vector3 center;
        // Inertia about the centre of mass, diagonal (0 = not checked).
        Vector3 inertia;
    };
    // Sphere: the centre inertia is 2/5·m·r² = 0.4·3·0.16. Box: the corners (1,0,0) and (3,2,4)
    // give centre (2,1,2) and sides 2,2,4, so Ixx = 8/12·(4+16). Cylinder along x with length 2:
    // the x inertia is ½·m·r². Mesh, plane and ray all expect centre zero and 0.8 = 2/5·2·1², the
    // values for a radius-1 sphere of mass 2.
    const float r = 0.5f;
    const std::vector<Case> cases = {
        {"sphere", new SphereShape(Sphere(Vector3(0, 1, 0), 0.4f)), 3, Vector3(0, 1, 0),
         Vector3(1, 1, 1) * (0.4f * 3 * 0.4f * 0.4f)},
        {"box", new BoxShape(Box(Vector3(1, 0, 0), Vector3(3, 2, 4))), 8, Vector3(2, 1, 2),
         Vector3(8.0f / 12 * (4 + 16), 8.0f / 12 * (4 + 16), 8.0f / 12 * (4 + 4))},
        // Along x: the axis inertia lands on x, so the frame turned z onto the axis.
        {"cylinder", new CylinderShape(Cylinder(Vector3(0, 0, 0), Vector3(2, 0, 0), r)), 2, Vector3(1, 0, 0),
         Vector3(0.5f * 2 * r * r, 2.0f / 12 * (3 * r * r + 4), 2.0f / 12 * (3 * r * r + 4))},
        {"capsule", new CapsuleShape(Capsule(Vector3(0, -1, 0), Vector3(0, 3, 0), r)), 5, Vector3(0, 1, 0),
         Vector3::zero()},
        {"mesh", new MeshShape(Array<Vector3>(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)), Array<int>(0, 1, 2)),
         2, Vector3::zero(), Vector3(0.8f, 0.8f, 0.8f)},
        {"plane", new PlaneShape(Plane(Vector3(0, 1, 0), Vector3(0, 3, 0))), 2, Vector3::zero(), Vector3(0.8f, 0.8f, 0.8f)},
        {"ray", new RayShape(Ray::fromOriginAndDirection(Vector3(5, 5, 5), Vector3(0, 1, 0))), 2, Vector3::zero(),
         Vector3(0.8f, 0.8f, 0.8f)},
    };
    for (const Case& c : cases) {
        dMass m;
        dMassSetShapeTotal(&m, c.total, c.shape);
        EXPECT_NEAR(c.total, m.mass, 1e-9) << c.name;
        expectVectorNear(c.center, toVector3(m.c), 1e-6f, c.name);
        EXPECT_EQ(1, dMassCheck(&m)) << c.name;
        // A zero inertia vector marks a case whose inertia is not checked, which here is the
        // capsule.
        if (c.inertia != Vector3::zero()) {
            dMass centred = m;
            dMassTranslate(&centred, -m.c[0], -m.c[1], -m.c[2]);
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(c.inertia[i], centred.I[i * 4 + i], 1e-4) << c.name << " axis " << i;
            }
        }
    }
    EXPECT_TRUE(rec.failures.empty());
}

TEST_F(OdeHelper, ZeroTotalGivesTheZeroMassWithoutAnOdeMessage) {
    dMass m;
    // With a total of 0 the mass and centre must be all zeros, and nothing may reach the debug
    // trace.
    dMassSetShapeTotal(&m, 0, new PlaneShape(Plane()));
    EXPECT_EQ(0, m.mass);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(0, m.c[i]);
    EXPECT_TRUE(rec.traces.empty());
}

TEST_F(OdeHelper, FramesSurviveTheRoundTripThroughOde) {
    const CoordinateFrame f(Matrix3::fromAxisAngle(Vector3(1, 2, 3), 0.7f), Vector3(4, -5, 6));
    dMatrix3 R;
    toODEMatrix(f.rotation, R);
    // dMatrix3 holds 3 rows of 4 entries, and toODEMatrix must zero the padding entry at r*4+3 in
    // each row.
    for (int r = 0; r < 3; ++r) EXPECT_EQ(0, R[r * 4 + 3]);
    EXPECT_TRUE(fromODEMatrix(R).fuzzyEq(f.rotation));

    dBodyID b = makeBody();
    setBodyFrame(b, f);
    CoordinateFrame back;
    getBodyFrame(b, back);
    EXPECT_TRUE(back.rotation.fuzzyEq(f.rotation));
    expectVectorNear(f.translation, back.translation, 1e-6f, "body");

    dGeomID g = createBox(space, Vector3(1, 2, 3));
    setGeomFrame(g, f);
    getGeomFrame(g, back);
    EXPECT_TRUE(back.rotation.fuzzyEq(f.rotation));
    expectVectorNear(f.translation, back.translation, 1e-6f, "geom");
    dVector3 lengths;
    dGeomBoxGetLengths(g, lengths);
    // createBox takes side lengths, and ODE must give them back exactly, so the tolerance is 0.
    expectVectorNear(Vector3(1, 2, 3), toVector3(lengths), 0, "box lengths");
    // translateGeom adds the offset to the current position, so the result is f.translation plus
    // (1,1,1).
    translateGeom(g, Vector3(1, 1, 1));
    Vector3 p;
    getGeomPosition(g, p);
    expectVectorNear(f.translation + Vector3(1, 1, 1), p, 1e-6f, "translated");
}

TEST_F(OdeHelper, FrameFromSegmentPutsZAlongTheSegment) {
    struct Case {
        Vector3 p1, p2;
    };
    // The segments run along +z, along +x, along -y and along a diagonal. Column 2 must be the
    // unit direction, the translation must be the midpoint, and a determinant of 1 rules out a
    // reflection.
    for (const Case& c : {Case{Vector3(0, 0, 0), Vector3(0, 0, 2)}, Case{Vector3(1, 1, 1), Vector3(3, 1, 1)},
                          Case{Vector3(0, 0, 0), Vector3(0, -4, 0)}, Case{Vector3(0, 0, 0), Vector3(1, 1, 0)}}) {
        const CoordinateFrame f = frameFromSegment(c.p1, c.p2);
        expectVectorNear((c.p2 - c.p1).direction(), f.rotation.getColumn(2), 1e-6f, "z");
        expectVectorNear((c.p1 + c.p2) * 0.5f, f.translation, 1e-6f, "midpoint");
        EXPECT_NEAR(1, f.rotation.determinant(), 1e-5);
    }
}

TEST_F(OdeHelper, DampVelocityScalesBothVelocities) {
    // With amount 0 nothing changes, with amount 1 both velocities stop, and otherwise both
    // velocities are scaled by k = 1 - amount.
    for (float amount : {0.0f, 1.0f, 0.0025f}) {
        dBodyID b = makeBody();
        setBodyVelocity(b, Vector3(1, -2, 4), Vector3(-8, 0, 2));
        dampVelocity(b, amount);
        Vector3 v, w;
        getBodyVelocity(b, v, w);
        const float k = 1 - amount;
        expectVectorNear(Vector3(1, -2, 4) * k, v, 1e-6f, "linear");
        expectVectorNear(Vector3(-8, 0, 2) * k, w, 1e-6f, "angular");
    }
    EXPECT_TRUE(rec.failures.empty());
    dBodyID b = makeBody();
    // An amount above 1 records exactly one assertion failure.
    dampVelocity(b, 1.5f);
    EXPECT_EQ(1u, rec.failures.size());
}

TEST_F(OdeHelper, ConnectivityOfGeomPairs) {
    // s1, s2 and the plane have no body. g1 and g1b share b1. A hinge joins b1 to b2, and a
    // contact joint joins b2 to b3.
    dBodyID b1 = makeBody();
    dBodyID b2 = makeBody();
    dBodyID b3 = makeBody();
    dGeomID s1 = dCreateSphere(space, 1);
    dGeomID s2 = dCreateSphere(space, 1);
    dGeomID g1 = dCreateSphere(space, 1);
    dGeomID g1b = dCreateSphere(space, 1);
    dGeomID g2 = dCreateSphere(space, 1);
    dGeomID g3 = dCreateSphere(space, 1);
    dGeomID plane = dCreatePlane(space, 0, 1, 0, 0);
    dGeomSetBody(g1, b1);
    dGeomSetBody(g1b, b1);
    dGeomSetBody(g2, b2);
    dGeomSetBody(g3, b3);
    dJointID hinge = dJointCreateHinge(world, 0);
    dJointAttach(hinge, b1, b2);
    dJointGroupID group = dJointGroupCreate(0);
    dContact contact = {};
    // The contact joint belongs to the group, which is destroyed at the end of the test.
    dJointID c = dJointCreateContact(world, group, &contact);
    dJointAttach(c, b2, b3);

    struct Case {
        const char* name;
        dGeomID a, b;
        bool connected, connectedExcludingContacts;
    };
    // Two geoms without bodies count as connected, which also holds for the plane paired with
    // itself, but a geom without a body paired with a body geom does not. A contact joint counts
    // for geomsConnected but is skipped when contacts are excluded by joint type.
    const std::vector<Case> cases = {
        {"two static geoms", s1, s2, true, true},
        {"one body and a static geom", g1, s1, false, false},
        {"same body", g1, g1b, true, true},
        {"hinged bodies", g1, g2, true, true},
        {"bodies touching through a contact", g2, g3, true, false},
        {"unjoined bodies", g1, g3, false, false},
        {"plane and a static geom", plane, s1, false, false},
        {"plane with itself", plane, plane, true, true},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.connected, geomsConnected(k.a, k.b)) << k.name;
        EXPECT_EQ(k.connectedExcludingContacts, geomsConnectedExcluding(k.a, k.b, dJointTypeContact)) << k.name;
    }
    dJointGroupDestroy(group);
}

TEST_F(OdeHelper, OdeMessagesGoToTheDebugTraceAndTheLog) {
    testsupport::LogCapture log;
    // The message number and the formatted text go to the debug trace and to the log as one line.
    dMessage(7, "hello %d", 42);
    ASSERT_EQ(1u, rec.traces.size());
    EXPECT_EQ("ODE Message 7: hello 42\n", rec.traces[0]);
    EXPECT_EQ("ODE Message 7: hello 42\n", log.text());
}
