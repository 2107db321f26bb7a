/*
 * Checks the geometric primitives through tables of cases with expected answers: Rect2D bounds,
 * the Shape subclasses' type codes and volumes, Box corners, frames and plane culling, Plane
 * equations, and segments, rays, cylinders and capsules. Where a wrong-kind call or bad input
 * should raise a debug assertion, an AssertionRecorder is created just before it; it records each
 * failure's message and lets execution go on, so a test can check both the fallback value returned
 * and the messages in order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "G3D/AABox.h"
#include "G3D/Box.h"
#include "G3D/Capsule.h"
#include "G3D/CoordinateFrame.h"
#include "G3D/Cylinder.h"
#include "G3D/LineSegment.h"
#include "G3D/Plane.h"
#include "G3D/Ray.h"
#include "G3D/Rect2D.h"
#include "G3D/Shape.h"
#include "G3D/Sphere.h"
#include "G3D/g3dmath.h"
#include "assertion_recorder.h"

using namespace G3D;

// xywh takes the low corner and the size, so the rectangle spans x 10..40 and y 20..60; corners
// and edge points count as inside, and 0.01 past any edge does not.
TEST(Rect2DTest, ContainsIsInclusiveOnAllFourEdges) {
    const Rect2D r = Rect2D::xywh(10, 20, 30, 40);  // x 10..40, y 20..60
    struct Case {
        Vector2 p;
        bool inside;
    } cases[] = {
        {Vector2(10, 20), true},    {Vector2(40, 60), true},     {Vector2(10, 60), true},
        {Vector2(40, 20), true},    {Vector2(25, 20), true},     {Vector2(40, 35), true},
        {Vector2(9.99f, 30), false}, {Vector2(40.01f, 30), false}, {Vector2(25, 19.99f), false},
        {Vector2(25, 60.01f), false}, {Vector2(25, 40), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.contains(c.p), c.inside) << c.p.x << "," << c.p.y;
    }
}

TEST(Rect2DTest, AccessorsAndTranslation) {
    Rect2D r = Rect2D::xyxy(1, 2, 5, 10);
    EXPECT_EQ(r.x0(), 1);
    EXPECT_EQ(r.y0(), 2);
    EXPECT_EQ(r.x1(), 5);
    EXPECT_EQ(r.y1(), 10);
    EXPECT_EQ(r.width(), 4);
    EXPECT_EQ(r.height(), 8);
    EXPECT_EQ(r.center(), Vector2(3, 6));
    EXPECT_EQ(r.x0y0(), Vector2(1, 2));
    EXPECT_EQ(r.wh(), Vector2(4, 8));
    EXPECT_EQ(r + Vector2(10, 20), Rect2D::xywh(11, 22, 4, 8));
    EXPECT_FALSE(r.empty());
    EXPECT_TRUE(Rect2D().empty());
    EXPECT_TRUE(Rect2D::xywh(0, 0, 5, 0).empty());
}

// The integer codes are pinned as well as the enum names. Volumes: the box is 1 x 0.1 x 1 = 0.1,
// the cylinder pi x 0.3^2 x 0.4, the capsule a length-0.25 cylinder plus caps forming one sphere
// of radius 0.06; plane, ray and mesh have volume 0.
TEST(ShapeTest, TypeCodesAndVolumes) {
    const double kPi = pi();
    struct Case {
        ShapeRef shape;
        Shape::Type type;
        int code;
        double volume;
    } cases[] = {
        {new BoxShape(Box(Vector3(0, 1, 0), Vector3(1, 1.1f, 1))), Shape::BOX, 2, 0.1},
        {new SphereShape(Sphere(Vector3(0, 2, 0), 1)), Shape::SPHERE, 4, 4.0 / 3.0 * kPi},
        {new CylinderShape(Cylinder(Vector3(0, -0.2f, 0), Vector3(0, 0.2f, 0), 0.3f)), Shape::CYLINDER, 3,
         kPi * 0.09 * 0.4},
        // A crawler limb: caps included, so 1000 x volume = 3.732.
        {new CapsuleShape(Capsule(Vector3(), Vector3(0, -0.25f, 0), 0.06f)), Shape::CAPSULE, 6,
         kPi * 0.0036 * 0.25 + 4.0 / 3.0 * kPi * 0.000216},
        {new PlaneShape(Plane(Vector3::unitY(), Vector3())), Shape::PLANE, 7, 0},
        {new RayShape(Ray::fromOriginAndDirection(Vector3(), Vector3::unitX())), Shape::RAY, 5, 0},
        {new MeshShape(Array<Vector3>(Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0)), Array<int>(0, 1, 2)),
         Shape::MESH, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.shape->type(), c.type);
        EXPECT_EQ(int(c.shape->type()), c.code);
        EXPECT_NEAR(c.shape->volume(), c.volume, 1e-6) << "type " << c.code;
    }
    // In numbers: 0.0028274 + 0.0009048 = 0.0037322, so 1000 times the capsule's volume is 3.732
    // within 5e-4.
    EXPECT_NEAR(1000.0 * cases[3].shape->volume(), 3.732, 5e-4);
}

TEST(ShapeTest, AccessorsOfTheWrongKindAssert) {
    ShapeRef box = new BoxShape(Box(Vector3(-1, -1, -1), Vector3(1, 1, 1)));
    EXPECT_EQ(box->box().extent(), Vector3(2, 2, 2));
    // The recorder starts after the valid box() call, so only the two wrong-kind calls count; they
    // return a sphere of radius 0 and an empty vertex array instead of stopping.
    AssertionRecorder rec;
    EXPECT_EQ(box->sphere().radius, 0.0f);
    EXPECT_TRUE(box->vertexArray().empty());
    ASSERT_EQ(rec.failures.size(), 2u);
    EXPECT_EQ(rec.failures[0].message, "Shape is not a sphere");
    EXPECT_EQ(rec.failures[1].message, "Shape is not a mesh");
}

TEST(ShapeTest, MeshKeepsContiguousArraysAndDropsBadTriangles) {
    Array<Vector3> v(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1));
    Array<int> good;
    good.append(0, 1, 2);
    good.append(0, 2, 3);
    MeshShape mesh(v, good);
    EXPECT_EQ(mesh.indexArray(), good);
    // Vertices are stored contiguously, three floats each, so float 11 (3 x 3 + 2) is vertex 3's
    // z.
    const float* floats = &mesh.vertexArray().getCArray()[0].x;
    EXPECT_EQ(floats[3 * 3 + 2], 1.0f);  // vertex 3's z at stride 12 bytes

    AssertionRecorder rec;
    Array<int> bad = good;
    bad.append(0, 4, 1);   // 4 is past the last vertex
    bad.append(-1, 0, 1);  // negative
    bad.append(2);         // incomplete triangle
    // Thirteen indices arrive: the count check fires once for the trailing index, and both bad
    // triangles give a single out-of-range message, leaving the six good indices.
    MeshShape dropped(v, bad);
    EXPECT_EQ(dropped.indexArray(), good);
    ASSERT_EQ(rec.failures.size(), 2u);
    EXPECT_EQ(rec.failures[0].message, "MeshShape index count is not a multiple of 3");
    EXPECT_EQ(rec.failures[1].message, "MeshShape index out of range of the vertex array");
}

TEST(BoxTest, CornersExtentAndLocalFrame) {
    // Corners are sorted per axis, giving center (1,2,0), extent (2,4,2) and volume 16. getCorner
    // lists the four high-z corners counter-clockwise from low x and y, then the same four at low
    // z.
    Box b(Vector3(2, 0, 1), Vector3(0, 4, -1));  // corners given unsorted
    EXPECT_EQ(b.center(), Vector3(1, 2, 0));
    EXPECT_EQ(b.extent(), Vector3(2, 4, 2));
    EXPECT_EQ(b.volume(), 16);
    const Vector3 expected[8] = {Vector3(0, 0, 1), Vector3(2, 0, 1), Vector3(2, 4, 1), Vector3(0, 4, 1),
                                 Vector3(0, 0, -1), Vector3(2, 0, -1), Vector3(2, 4, -1), Vector3(0, 4, -1)};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b.getCorner(i), expected[i]) << i;
    CoordinateFrame f;
    b.getLocalFrame(f);
    EXPECT_EQ(f.rotation, Matrix3::identity());
    EXPECT_EQ(f.translation, Vector3(1, 2, 0));
    EXPECT_TRUE(b.contains(Vector3(2, 4, 1)));
    EXPECT_FALSE(b.contains(Vector3(2.1f, 4, 1)));

    Box empty;
    EXPECT_EQ(empty.volume(), 0);
    EXPECT_EQ(empty.center(), Vector3());

    // AABox sorts each axis on its own, so mixed corners give low (0,2,0) and high (1,5,3).
    AABox a(Vector3(1, 5, 0), Vector3(0, 2, 3));
    EXPECT_EQ(a.low(), Vector3(0, 2, 0));
    EXPECT_EQ(a.high(), Vector3(1, 5, 3));
    EXPECT_EQ(a.center(), Vector3(0.5f, 3.5f, 1.5f));
}

TEST(BoxTest, CulledByNeedsAllCornersBehindOnePlane) {
    // The box is culled only when all eight corners lie on the negative side of one plane: the +x
    // plane at x = 5 has every corner (x at most 1) behind it, while a plane through the box or
    // touching the face at x = 1 does not.
    const Box b(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    struct Case {
        const char* what;
        Array<Plane> planes;
        bool culled;
    } cases[] = {
        {"no planes", Array<Plane>(), false},
        {"box wholly in front", Array<Plane>(Plane(Vector3::unitX(), Vector3(-5, 0, 0))), false},
        {"box wholly behind", Array<Plane>(Plane(Vector3::unitX(), Vector3(5, 0, 0))), true},
        {"plane through the box", Array<Plane>(Plane(Vector3::unitX(), Vector3(0, 0, 0))), false},
        {"touching face counts as inside", Array<Plane>(Plane(Vector3::unitX(), Vector3(1, 0, 0))), false},
        {"behind the second plane",
         Array<Plane>(Plane(Vector3::unitY(), Vector3(0, -9, 0)), Plane(-Vector3::unitZ(), Vector3(0, 0, -2))),
         true},
        {"plane with a NaN offset never culls",
         Array<Plane>(Plane(Vector3(1, -1, 0), Vector3(float(inf()), float(inf()), 0))), false},
        // Outside the intersection of two planes, but no single plane has
        // every corner behind it: not culled (the conservative answer).
        {"corner region",
         Array<Plane>(Plane(Vector3(1, -1, 0), Vector3(1.5f, 0, 0)), Plane(Vector3(-1, -1, 0), Vector3(-1.5f, 0, 0))),
         false},
    };
    // (1,-1,0) dotted with (inf,inf,0) is inf - inf, a NaN offset; every comparison with it is
    // false, so no corner counts as behind.
    for (const Case& c : cases) {
        EXPECT_EQ(b.culledBy(c.planes), c.culled) << c.what;
    }
    // An oriented box: carried by a quarter turn, still culled by the same rule.
    CoordinateFrame f(Matrix3::fromAxisAngle(Vector3::unitZ(), float(halfPi())), Vector3(10, 0, 0));
    // The quarter turn about z and the move to x = 10 put the box at x 9..11; with normal -x, a
    // plane at 8.9 has every corner behind it, while at 9.1 the corners at x = 9 stay in front.
    EXPECT_TRUE(f.toWorldSpace(b).culledBy(Array<Plane>(Plane(-Vector3::unitX(), Vector3(8.9f, 0, 0)))));
    EXPECT_FALSE(f.toWorldSpace(b).culledBy(Array<Plane>(Plane(-Vector3::unitX(), Vector3(9.1f, 0, 0)))));
}

TEST(PlaneTest, EquationHasUnitNormal) {
    struct Case {
        Vector3 normal, point;
        float a, b, c, d;
    } cases[] = {
        {Vector3(0, 1, 0), Vector3(0, 0, 0), 0, 1, 0, 0},
        {Vector3(0, 2, 0), Vector3(5, 3, 1), 0, 1, 0, -3},
        {Vector3(-3, 0, 0), Vector3(2, 0, 0), -1, 0, 0, 2},
        {Vector3(3, 0, 4), Vector3(0, 0, 5), 0.6f, 0, 0.8f, -4},
    };
    for (const Case& c : cases) {
        // getEquation gives the normalised equation: normal (3,0,4) becomes (0.6,0,0.8) and d =
        // -0.8 x 5 = -4. fromEquation on coefficients scaled by 3 gives the same distances, so it
        // normalises too.
        Plane p(c.normal, c.point);
        float a, b, cc, d;
        p.getEquation(a, b, cc, d);
        EXPECT_NEAR(a, c.a, 1e-6);
        EXPECT_NEAR(b, c.b, 1e-6);
        EXPECT_NEAR(cc, c.c, 1e-6);
        EXPECT_NEAR(d, c.d, 1e-6);
        EXPECT_NEAR(p.distance(c.point), 0, 1e-6);
        EXPECT_NEAR(p.distance(c.point + c.normal.direction() * 2), 2, 1e-5);
        EXPECT_NEAR(p.normal().length(), 1, 1e-6);
        Plane q = Plane::fromEquation(a * 3, b * 3, cc * 3, d * 3);
        EXPECT_NEAR(q.distance(c.point + Vector3(1, 1, 1)), p.distance(c.point + Vector3(1, 1, 1)), 1e-5);
    }
    // Three points counter-clockwise as seen from +z give the +z normal.
    Plane three(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));
    EXPECT_EQ(three.normal(), Vector3::unitZ());
}

TEST(SegmentTest, RaysAndSegments) {
    LineSegment s = LineSegment::fromTwoPoints(Vector3(1, 2, 3), Vector3(4, 6, 3));
    EXPECT_EQ(s.point(0), Vector3(1, 2, 3));
    EXPECT_EQ(s.point(1), Vector3(4, 6, 3));
    EXPECT_EQ(s.length(), 5);
    Ray r = Ray::fromOriginAndDirection(Vector3(1, 0, 0), Vector3(0, 0, -2));
    EXPECT_EQ(r.origin, Vector3(1, 0, 0));
    EXPECT_EQ(r.direction, Vector3(0, 0, -2));

    Cylinder c(Vector3(0, 1, 0), Vector3(0, 4, 0), 2);
    // Height is the endpoint distance 3, the center their midpoint and the axis the unit direction
    // between them.
    EXPECT_EQ(c.height(), 3);
    EXPECT_EQ(c.center(), Vector3(0, 2.5f, 0));
    EXPECT_EQ(c.axis(), Vector3::unitY());
    Capsule k(Vector3(0, 0, 0), Vector3(0, 0, 0), 1);
    // With equal endpoints the axis is zero and the volume is just that of a unit sphere, 4/3 pi.
    EXPECT_EQ(k.axis(), Vector3::zero());
    EXPECT_NEAR(k.volume(), 4.0 / 3.0 * pi(), 1e-5);
}
