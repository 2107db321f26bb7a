/*
 * Rendering tests for the collision shapes. Each test draws shapes through the shared GL fixture
 * with a camera at z = 10 looking at the origin, then samples screen pixels at projected world
 * points. SetUp first runs the base fixture and stops if that failed, because the camera,
 * projection and lighting settings all go to its render device. at() projects a world point to the
 * pixel containing it and compares that pixel's colour within the fixture's tolerance.
 */
#include <gtest/gtest.h>

#include "G3D/GCamera.h"
#include "G3D/Shape.h"
#include "G3D/g3dmath.h"
#include "common/gltest.h"

using namespace G3D;

namespace {

const Color4 kRed(1, 0, 0, 1);
const Color3 kBlack(0, 0, 0);

class ShapeRender : public gltest::GLTest {
protected:
    void SetUp() override {
        gltest::GLTest::SetUp();
        // Without a working render device from the base SetUp, the camera and lighting calls below
        // would fail.
        if (HasFatalFailure()) return;
        camera.setPosition(Vector3(0, 0, 10));
        camera.lookAt(Vector3(0, 0, 0));
        rd()->setProjectionAndCameraMatrix(camera);
        // Lighting is off so solid faces come out in their exact colour, which the pixel checks
        // compare against.
        rd()->disableLighting();
    }
    // The pixel that the world point p falls on.
    Vector2 pixel(const Vector3& p) const {
        Vector3 s = camera.project(p, rd()->getViewport());
        return Vector2(s.x, s.y);
    }
    ::testing::AssertionResult at(const Vector3& p, const Color4& c) const {
        Vector2 q = pixel(p);
        // Projected coordinates are fractional, and flooring picks the pixel that contains the
        // point.
        return gltest::pixelNear(rd(), iFloor(q.x), iFloor(q.y), c);
    }
    GCamera camera;
};

}  // namespace

TEST_F(ShapeRender, BoxIsDrawnAtItsFrame) {
    ShapeRef box = new BoxShape(Box(Vector3(-1, -1, -1), Vector3(1, 1, 1)));
    // Only the frame places the box at x = 3; the box itself stays centred on the origin.
    box->render(rd(), CoordinateFrame(Vector3(3, 0, 0)), kRed, Color4::clear());
    EXPECT_TRUE(at(Vector3(3, 0, 0), kRed));
    EXPECT_TRUE(at(Vector3(-3, 0, 0), kBlack));
    // Rendering must leave the device's state stack at the depth it found.
    EXPECT_EQ(rd()->stateStackDepth(), 0);
}

TEST_F(ShapeRender, FrameRotationTurnsTheShape) {
    // A bar along x, turned a quarter about z: it stands upright.
    ShapeRef bar = new BoxShape(Box(Vector3(-2, -0.25f, -0.25f), Vector3(2, 0.25f, 0.25f)));
    // A quarter turn about z maps the bar's x extent of ±2 onto y. So (0, ±1.5) is covered, while
    // (1.5, 0) lies outside its half-width of 0.25.
    CoordinateFrame upright(Matrix3::fromAxisAngle(Vector3::unitZ(), float(halfPi())), Vector3());
    bar->render(rd(), upright, kRed, Color4::clear());
    EXPECT_TRUE(at(Vector3(0, 1.5f, 0), kRed));
    EXPECT_TRUE(at(Vector3(0, -1.5f, 0), kRed));
    EXPECT_TRUE(at(Vector3(1.5f, 0, 0), kBlack));
}

TEST_F(ShapeRender, RoundShapesAreDrawn) {
    struct Case {
        ShapeRef shape;
        // The sphere of radius 1 around (-2, 0, 0) ends at y = 1. The cylinder spans y -1..1, so
        // 1.7 is past its end. The capsule's cap reaches y 3.5, so 3.3 is inside and 4 is outside.
        Vector3 inside, outside;
    } cases[] = {
        {new SphereShape(Sphere(Vector3(-2, 0, 0), 1)), Vector3(-2, 0, 0), Vector3(-2, 1.6f, 0)},
        {new CylinderShape(Cylinder(Vector3(2, -1, 0), Vector3(2, 1, 0), 0.5f)), Vector3(2, 0.5f, 0),
         Vector3(2, 1.7f, 0)},
        {new CapsuleShape(Capsule(Vector3(0, 2, 0), Vector3(0, 3, 0), 0.5f)), Vector3(0, 3.3f, 0),
         Vector3(0, 4, 0)},
    };
    // All shapes are drawn before any check, so each sample also shows that no other shape covers
    // that point.
    for (const Case& c : cases) c.shape->render(rd(), CoordinateFrame(), kRed, Color4::clear());
    for (const Case& c : cases) {
        EXPECT_TRUE(at(c.inside, kRed)) << c.inside.toString();
        EXPECT_TRUE(at(c.outside, kBlack)) << c.outside.toString();
    }
}

TEST_F(ShapeRender, PlaneIsALargeSquare) {
    // Facing the camera, the 50 x 50 square fills the view.
    ShapeRef plane = new PlaneShape(Plane(Vector3::unitZ(), Vector3::zero()));
    const Color4 blue(0, 0, 1, 1);
    plane->render(rd(), CoordinateFrame(), blue, Color4::clear());
    const int w = rd()->width(), h = rd()->height();
    // Pixels two in from opposite corners, plus the centre, all show the plane's colour.
    EXPECT_TRUE(gltest::pixelNear(rd(), 2, 2, blue));
    EXPECT_TRUE(gltest::pixelNear(rd(), w - 3, h - 3, blue));
    EXPECT_TRUE(gltest::pixelNear(rd(), w / 2, h / 2, blue));
}

TEST_F(ShapeRender, MeshIsDrawnAsWireOnly) {
    Array<Vector3> v(Vector3(-3, -3, 0), Vector3(3, -3, 0), Vector3(0, 3, 0));
    ShapeRef mesh = new MeshShape(v, Array<int>(0, 1, 2));
    // The last colour is the wire colour (white); kRed is the solid colour, which must not appear.
    mesh->render(rd(), CoordinateFrame(), kRed, Color4(1, 1, 1, 1));
    // The interior stays black (no solid faces); the edges are drawn white.
    EXPECT_TRUE(at(Vector3(0, -1, 0), kBlack));
    GImage im = gltest::screenshot(rd());
    int white = 0, red = 0;
    // Counts bright white pixels (edges) and strongly red pixels (faces) over the whole
    // screenshot, reading byte 0 as red and byte 1 as green.
    for (int i = 0; i < im.width() * im.height(); ++i) {
        const uint8* p = im.byte() + i * im.channels();
        if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++white;
        if (p[0] > 200 && p[1] < 50) ++red;
    }
    EXPECT_GT(white, 100);
    EXPECT_EQ(red, 0);
}
