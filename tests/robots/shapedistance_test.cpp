// The closest distances the one-machine test relies on, against distances
// worked out by hand.
#include "shapedistance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "G3D/Box.h"
#include "G3D/Capsule.h"
#include "G3D/Cylinder.h"
#include "G3D/Matrix3.h"
#include "G3D/Plane.h"
#include "G3D/Sphere.h"

using namespace G3D;
using robottest::SolidShape;

namespace {

// Builds a box from its two opposite corners, given in part space and placed by f. The default
// identity frame makes part space and world space the same.
SolidShape box(const Vector3& lo, const Vector3& hi, const CoordinateFrame& f = CoordinateFrame()) {
    return SolidShape(BoxShape(Box(lo, hi)), f);
}
// Capsules, cylinders and spheres all get the identity frame, so their end points and centres are
// world coordinates as written.
SolidShape capsule(const Vector3& a, const Vector3& b, float r) { return SolidShape(CapsuleShape(Capsule(a, b, r)), CoordinateFrame()); }
SolidShape cylinder(const Vector3& a, const Vector3& b, float r) { return SolidShape(CylinderShape(Cylinder(a, b, r)), CoordinateFrame()); }
SolidShape sphere(const Vector3& c, float r) { return SolidShape(SphereShape(Sphere(c, r)), CoordinateFrame()); }
SolidShape point(const Vector3& p) { return SolidShape(p); }

TEST(ShapeDistance, MatchesDistancesWorkedOutByHand) {
    const Vector3 one(1, 1, 1);
    // Turns a quarter of a half turn about y, with no translation. The "turned box and a point"
    // case relies on this: the cube of half side 0.5 then has a vertical edge on the x axis at
    // sqrt(0.5) ≈ 0.707, so the point at x = 1 is 1 − 0.707 ≈ 0.293 away.
    const CoordinateFrame turned(Matrix3::fromAxisAngle(Vector3(0, 1, 0), float(pi() / 4)), Vector3::zero());
    // In the hopper's leg case, the box corner is at (0.5, 0.5) in x and z and the capsule's axis
    // is at (0.55, 0.55). Their y ranges overlap, so the gap is sqrt(0.05² + 0.05²) = sqrt(0.005)
    // ≈ 0.0707, less the radius 0.06. In the crossed capsules case, the axes are 1 apart, less 0.1
    // + 0.2.
    const struct {
        const char* what;
        SolidShape a, b;
        double expected;
    } cases[] = {
        {"boxes face to face", box(-one, one), box(Vector3(1.5f, -1, -1), Vector3(3, 1, 1)), 0.5},
        {"box corner and sphere", box(-one, one), sphere(Vector3(2, 2, 2), 0.5f), std::sqrt(3.0) - 0.5},
        {"crossed capsules", capsule(Vector3(-1, 0, 0), Vector3(1, 0, 0), 0.1f),
         capsule(Vector3(0, 1, -1), Vector3(0, 1, 1), 0.2f), 0.7},
        {"capsule beside a box's corner edge (the hopper's leg)", box(Vector3(-0.5f, -0.05f, -0.5f), Vector3(0.5f, 0.05f, 0.5f)),
         capsule(Vector3(0.55f, 0, 0.55f), Vector3(0.55f, -0.5f, 0.55f), 0.06f), std::sqrt(0.005) - 0.06},
        {"cylinder's rim and a box's face", cylinder(Vector3(-0.2f, 0, 0), Vector3(0.2f, 0, 0), 0.3f),
         box(Vector3(-0.5f, -0.5f, 0.4f), Vector3(0.5f, 0.5f, 1)), 0.1},
        {"cylinder's flat end and a box's face", cylinder(Vector3(-0.2f, 0, 0), Vector3(0.2f, 0, 0), 0.3f),
         box(Vector3(0.45f, -1, -1), Vector3(1, 1, 1)), 0.25},
        {"cylinder's rim edge and a point", cylinder(Vector3(0, 0, -1), Vector3(0, 0, 1), 1), point(Vector3(2, 0, 2)),
         std::sqrt(2.0)},
        {"turned box and a point", box(-one / 2, one / 2, turned), point(Vector3(1, 0, 0)), 1 - std::sqrt(0.5)},
        {"box face and a touching capsule", box(-one, one), capsule(Vector3(1.06f, 0, 0), Vector3(1.06f, -1, 0), 0.06f), 0},
        {"overlapping spheres", sphere(Vector3::zero(), 1), sphere(Vector3(1, 0, 0), 1), 0},
        {"point inside a cylinder", cylinder(Vector3(0, 0, -1), Vector3(0, 0, 1), 1), point(Vector3(0.5f, 0.5f, 0.5f)), 0},
    };
    // Each case is checked in both argument orders, so distanceBetween must give the same result
    // whichever shape comes first.
    for (const auto& c : cases) {
        EXPECT_NEAR(c.expected, robottest::distanceBetween(c.a, c.b), 1e-6) << c.what;
        EXPECT_NEAR(c.expected, robottest::distanceBetween(c.b, c.a), 1e-6) << c.what << ", the other way";
    }
}

TEST(ShapeDistance, ReachIsTheFarthestPointAlongADirection) {
    const SolidShape wheel = cylinder(Vector3(-0.2f, 0, 0), Vector3(0.2f, 0, 0), 0.3f);
    EXPECT_NEAR(0.2, wheel.reach(Vector3(1, 0, 0)), 1e-6);
    EXPECT_NEAR(0.3, wheel.reach(Vector3(0, -1, 0)), 1e-6);
    EXPECT_NEAR(0.31, capsule(Vector3::zero(), Vector3(0, -0.25f, 0), 0.06f).reach(Vector3(0, -1, 0)), 1e-6);
}

// A plane bounds no finite solid, so the constructor must refuse it.
TEST(ShapeDistance, PlanesHaveNoSolid) {
    EXPECT_THROW(SolidShape(PlaneShape(Plane(Vector3(0, 1, 0), Vector3::zero())), CoordinateFrame()),
                 std::invalid_argument);
}

}  // namespace
