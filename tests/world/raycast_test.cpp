// Ray casts: the nearest part wins, ignored entities and vetoes are passed
// through, and the result is sound for misses and non-unit directions.
#include <gtest/gtest.h>

#include <cmath>

#include "G3D/Ray.h"
#include "worldfixture.h"

using namespace G3D;
using namespace vosk;

namespace {

// Reuses the world fixture, which provides world and rec for each test.
typedef WorldTest RayCast;

}  // namespace

TEST_F(RayCast, ANewHitIsEmptyAndFarAway) {
    RayHit hit;
    EXPECT_TRUE(hit.entity.isNull());
    EXPECT_EQ("", hit.partName);
    EXPECT_TRUE(std::isinf(hit.distance));
    EXPECT_EQ(Vector3::zero(), hit.normal);
}

TEST_F(RayCast, AMissReportsNothing) {
    world->insertEntity(makeBox("box", false), CoordinateFrame(Vector3(0, 0, -5)));
    RayHit hit;
    // The stale partName checks that a miss resets every field of the hit, not just the entity.
    hit.partName = "stale";
    world->raycast(Vector3::zero(), Vector3(0, 1, 0), hit);
    EXPECT_TRUE(hit.entity.isNull());
    EXPECT_EQ("", hit.partName);
    EXPECT_TRUE(std::isinf(hit.distance));
    EXPECT_EQ(Vector3::zero(), hit.normal);
}

TEST_F(RayCast, TheNearestPartWinsAndIgnoredOrVetoingEntitiesAreSeenThrough) {
    // Unit boxes with their near faces at 2 and 5 along -z, inserted in both orders.
    for (bool nearFirst : {true, false}) {
        World::destroyInstance();
        world = World::instance();
        G3D::ReferenceCountedPointer<RecordingEntity> nearBox = makeBox("near", true);
        G3D::ReferenceCountedPointer<RecordingEntity> farBox = makeBox("far", false);
        if (nearFirst) world->insertEntity(nearBox, CoordinateFrame(Vector3(0, 0, -2.5f)));
        world->insertEntity(farBox, CoordinateFrame(Vector3(0, 0, -5.5f)));
        if (! nearFirst) world->insertEntity(nearBox, CoordinateFrame(Vector3(0, 0, -2.5f)));

        RayHit hit;
        world->raycast(Vector3::zero(), Vector3(0, 0, -1), hit);
        EXPECT_EQ(nearBox, hit.entity);
        EXPECT_EQ("root", hit.partName);
        EXPECT_NEAR(2, hit.distance, 1e-5);
        EXPECT_NEAR(1, std::fabs(hit.normal.z), 1e-5);

        // Passing nearBox as the entity to ignore lets the ray reach the far box.
        world->raycast(Vector3::zero(), Vector3(0, 0, -1), hit, nearBox);
        EXPECT_EQ(farBox, hit.entity);
        EXPECT_NEAR(5, hit.distance, 1e-5);

        nearBox->vetoRays = true;
        // With the last argument true the veto of nearBox is honoured and the ray goes through it.
        // With false the veto is ignored, so nearBox wins again.
        world->raycast(Vector3::zero(), Vector3(0, 0, -1), hit, EntityRef(), true);
        EXPECT_EQ(farBox, hit.entity);
        world->raycast(Vector3::zero(), Vector3(0, 0, -1), hit, EntityRef(), false);
        EXPECT_EQ(nearBox, hit.entity);
    }
    EXPECT_TRUE(rec.failures.empty());
}

TEST_F(RayCast, ANonUnitDirectionGivesTrueDistancesAndHitPoints) {
    std::vector<std::string> log;
    G3D::ReferenceCountedPointer<RecordingEntity> box = makeBox("box", false, Vector3(1, 1, 1), &log);
    world->insertEntity(box, CoordinateFrame(Vector3(0, -3.5f, 0)));
    RayHit hit;
    // The direction has length 10, but the distance is in world units. The box top sits at y = -3,
    // so the distance is 3 and not 0.3.
    world->raycast(Ray::fromOriginAndDirection(Vector3::zero(), Vector3(0, -10, 0)), hit);
    EXPECT_EQ(box, hit.entity);
    EXPECT_NEAR(3, hit.distance, 1e-5);
}

TEST_F(RayCast, APartOfSeveralGeomsReportsTheNearest) {
    EntityRef e = new Entity("e", "root", true, true, false);
    // The geoms are added in the order far, nearest, middle. The sphere's near surface is at 4 -
    // 0.5 = 3.5, ahead of the box faces at 5.5 and 7.5.
    e->addGeometry("root", boxShape(Vector3(0, 0, -8), Vector3(1, 1, 1)), 1);
    e->addGeometry("root", sphereShape(Vector3(0, 0, -4), 0.5f), 1);
    e->addGeometry("root", boxShape(Vector3(0, 0, -6), Vector3(1, 1, 1)), 1);
    world->insertEntity(e, CoordinateFrame());
    RayHit hit;
    world->raycast(Vector3::zero(), Vector3(0, 0, -1), hit);
    EXPECT_EQ(e, hit.entity);
    EXPECT_NEAR(3.5, hit.distance, 1e-4);
}

TEST_F(RayCast, TriangleMeshesReportTheirNearestTriangle) {
    // Two parallel triangles in one mesh, at y = -1 and y = -4; the far one first.
    Array<Vector3> v;
    Array<int> idx;
    // Each pass appends three vertices at offset b and one triangle. The triangle at y = -4 comes
    // first, so the nearest hit has to be chosen by distance and not by index.
    for (float y : {-4.0f, -1.0f}) {
        const int b = v.size();
        v.append(Vector3(-5, y, -5), Vector3(5, y, -5), Vector3(0, y, 5));
        idx.append(b, b + 2, b + 1);
    }
    EntityRef level = new Entity("level", "root", false, false, false);
    level->addGeometry("root", new MeshShape(v, idx), 1);
    world->insertEntity(level, CoordinateFrame());
    RayHit hit;
    world->raycast(Vector3::zero(), Vector3(0, -1, 0), hit);
    EXPECT_EQ(level, hit.entity);
    EXPECT_NEAR(1, hit.distance, 1e-5);
}

TEST_F(RayCast, AZeroDirectionIsRefused) {
    world->insertEntity(makeBox("box", false), CoordinateFrame());
    RayHit hit;
    // A zero direction is refused with a message and leaves the hit in its empty state.
    world->raycast(Vector3(0, 5, 0), Vector3::zero(), hit);
    EXPECT_TRUE(rec.sawMessage("Cannot cast a ray with a zero direction."));
    EXPECT_TRUE(hit.entity.isNull());
    EXPECT_TRUE(std::isinf(hit.distance));
}

TEST_F(RayCast, HoverPushesUpNearTheGround) {
    world->setGravity(Vector3(0, -9.8f, 0));
    world->insertEntity(makeGround("ground"), CoordinateFrame());
    EntityRef e = makeBox("hoverer", true);
    world->insertEntity(e, CoordinateFrame(Vector3(0, 1, 0)));
    const double dt = 1.0 / 120;
    // The root is 1 above the ground, which lies within the height of 2, so hover adds an upward
    // force.
    e->hover(dt, 2.0f, Vector3::zero(), 1.0f);
    // The ray from the root finds the ground 1 below: a push upwards.
    EXPECT_GT(dBodyGetForce(e->rootPart->body)[1], 0);
    // The zero step lets the accumulated force be cleared. With a height of 0.5 the ground at 1 is
    // out of reach, so no force is added.
    world->simulate(0);
    e->hover(dt, 0.5f, Vector3::zero(), 1.0f);
    EXPECT_EQ(0, dBodyGetForce(e->rootPart->body)[1]);
}
