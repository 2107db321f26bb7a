/*
 * Checks Matrix3, Matrix4 and CoordinateFrame: storage layout, axis-angle and Euler conversions
 * and their round trips, inverses and orthonormalisation, frame composition, lookAt, and the
 * carrying of boxes, spheres and 4x4 matrices between spaces. Float results go through the near
 * helpers, which return a gtest AssertionResult naming the differing values or element, so a
 * failing EXPECT_TRUE reports where. isRotation is the test for anything that should be a proper
 * rotation.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "G3D/Box.h"
#include "G3D/CoordinateFrame.h"
#include "G3D/Matrix3.h"
#include "G3D/Matrix4.h"
#include "G3D/Sphere.h"
#include "G3D/g3dmath.h"

using namespace G3D;

namespace {

const float kTol = 1e-5f;

::testing::AssertionResult near(const Vector3& a, const Vector3& b, float tol = kTol) {
    // Each component is compared alone against an absolute tolerance, not the length of the
    // difference.
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << a.toString() << " != " << b.toString();
}

::testing::AssertionResult near(const Matrix3& a, const Matrix3& b, float tol = kTol) {
    // Stops at the first element out of tolerance and reports its row and column.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (std::fabs(a[r][c] - b[r][c]) > tol) {
                return ::testing::AssertionFailure() << "element " << r << "," << c << ": " << a[r][c]
                                                     << " != " << b[r][c];
            }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult isRotation(const Matrix3& m) {
    // m times its transpose being the identity also admits reflections with determinant -1, so the
    // determinant is checked as well.
    auto r = near(m * m.transpose(), Matrix3::identity(), 1e-5f);
    if (!r) return r;
    if (std::fabs(m.determinant() - 1.0f) > 1e-5f) {
        return ::testing::AssertionFailure() << "determinant " << m.determinant();
    }
    return ::testing::AssertionSuccess();
}

const float kHalfPi = float(halfPi());

}  // namespace

// m[r][c] indexes row then column, and m * v treats v as a column, so m * (1,0,0) picks column 0,
// (1,4,7). setColumn(1, 0) zeroes the middle element of each row, turning row 1 into (4,0,6).
TEST(Matrix3Test, LayoutIsByRowsAndActsOnColumns) {
    Matrix3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(m[0][1], 2);
    EXPECT_EQ(m[1][0], 4);
    EXPECT_EQ(m.getRow(2), Vector3(7, 8, 9));
    EXPECT_EQ(m.getColumn(2), Vector3(3, 6, 9));
    EXPECT_EQ(m * Vector3(1, 0, 0), Vector3(1, 4, 7));
    EXPECT_EQ(m.transpose().getRow(0), Vector3(1, 4, 7));
    EXPECT_EQ(Matrix3::fromColumns(Vector3(1, 4, 7), Vector3(2, 5, 8), Vector3(3, 6, 9)), m);
    EXPECT_EQ(Matrix3::fromDiagonal(Vector3(2, 3, 4)) * Vector3(1, 1, 1), Vector3(2, 3, 4));
    EXPECT_EQ(Matrix3(), Matrix3::identity());
    m.setColumn(1, Vector3(0, 0, 0));
    EXPECT_EQ(m.getRow(1), Vector3(4, 0, 6));
}

// Right-handed: a quarter turn about z takes x to y. The axis is normalised first, so (0,0,5) acts
// as +z and (0,-0.001,0) as -y, turning +z to -x. A third of a turn about (1,1,1) cycles x to y.
TEST(Matrix3Test, AxisAngleIsRightHandedWithNormalisedAxis) {
    struct Case {
        Vector3 axis;
        float angle;
        Vector3 in, out;
    } cases[] = {
        {Vector3::unitZ(), kHalfPi, Vector3::unitX(), Vector3::unitY()},
        {Vector3::unitX(), kHalfPi, Vector3::unitY(), Vector3::unitZ()},
        {Vector3::unitY(), kHalfPi, Vector3::unitZ(), Vector3::unitX()},
        {Vector3(0, 0, 5), kHalfPi, Vector3::unitX(), Vector3::unitY()},       // non-unit axis
        {Vector3(0, -0.001f, 0), kHalfPi, Vector3::unitZ(), -Vector3::unitX()},  // tiny reversed axis
        {Vector3(1, 1, 1), float(twoPi() / 3), Vector3::unitX(), Vector3::unitY()},
        {Vector3::zero(), 1.0f, Vector3(1, 2, 3), Vector3(1, 2, 3)},  // zero axis: identity
    };
    for (const Case& c : cases) {
        Matrix3 m = Matrix3::fromAxisAngle(c.axis, c.angle);
        EXPECT_TRUE(near(m * c.in, c.out)) << c.axis.toString() << " " << c.angle;
        EXPECT_TRUE(isRotation(m)) << c.axis.toString();
    }
    EXPECT_EQ(Matrix3::fromAxisAngle(Vector3::zero(), 2.0f), Matrix3::identity());
}

// The angle comes back in [0, pi]; the input axes are not unit length and at pi either sign of the
// axis gives the same matrix, so the round trip compares rebuilt matrices, not axes.
TEST(Matrix3Test, ToAxisAngleRoundTripsIncludingHalfTurns) {
    struct Case {
        Vector3 axis;
        float angle;
    } cases[] = {
        {Vector3(1, 2, 3), 0.7f},  {Vector3(0, 1, 0), 3.0f},     {Vector3(1, 0, 0), float(pi())},
        {Vector3(0, 1, 1), float(pi())}, {Vector3(-1, 0, 2), 1e-3f},
    };
    for (const Case& c : cases) {
        Matrix3 m = Matrix3::fromAxisAngle(c.axis, c.angle);
        Vector3 axis;
        float angle = -1;
        m.toAxisAngle(axis, angle);
        EXPECT_GE(angle, 0.0f);
        EXPECT_LE(angle, float(pi()) + 1e-6f);
        EXPECT_TRUE(near(Matrix3::fromAxisAngle(axis, angle), m, 1e-4f)) << c.axis.toString() << " " << c.angle;
    }
    Vector3 axis;
    float angle = -1;
    // The identity has no defined axis, yet it reports angle 0 with an axis of length exactly 1.
    Matrix3::identity().toAxisAngle(axis, angle);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis.length(), 1.0f);
}

TEST(Matrix3Test, EulerConventions) {
    const float x = 0.3f, y = -0.5f, z = 1.1f;
    Matrix3 rx = Matrix3::fromAxisAngle(Vector3::unitX(), x);
    Matrix3 ry = Matrix3::fromAxisAngle(Vector3::unitY(), y);
    Matrix3 rz = Matrix3::fromAxisAngle(Vector3::unitZ(), z);
    // XYZ composes as rx * ry * rz, so on a column vector rz acts first; ZYX is the reverse
    // product.
    EXPECT_TRUE(near(Matrix3::fromEulerAnglesXYZ(x, y, z), rx * ry * rz));
    EXPECT_TRUE(near(Matrix3::fromEulerAnglesZYX(z, y, x), rz * ry * rx));

    struct Case {
        float x, y, z;
    } cases[] = {{0.3f, -0.5f, 1.1f}, {0, 0, 0}, {-2.5f, 1.2f, 3.0f}, {1.0f, 0.0f, -0.2f}};
    // Every case keeps y inside (-pi/2, pi/2), where the conversion reports success and recovers
    // each angle within 1e-4, even x = -2.5 and z = 3.0.
    for (const Case& c : cases) {
        float ox, oy, oz;
        EXPECT_TRUE(Matrix3::fromEulerAnglesXYZ(c.x, c.y, c.z).toEulerAnglesXYZ(ox, oy, oz));
        EXPECT_NEAR(ox, c.x, 1e-4);
        EXPECT_NEAR(oy, c.y, 1e-4);
        EXPECT_NEAR(oz, c.z, 1e-4);
    }

    // Gimbal lock: only x + z is known; z is reported as 0 and the matrix is kept.
    Matrix3 locked = Matrix3::fromEulerAnglesXYZ(0.4f, kHalfPi, 0.2f);
    // At y = pi/2 the x and z turns share an axis, so the angles cannot be compared one by one;
    // the matrix rebuilt from them is compared instead.
    float ox, oy, oz;
    locked.toEulerAnglesXYZ(ox, oy, oz);
    EXPECT_EQ(oz, 0.0f);
    EXPECT_NEAR(oy, kHalfPi, 1e-3);
    EXPECT_TRUE(near(Matrix3::fromEulerAnglesXYZ(ox, oy, oz), locked, 1e-3f));
}

TEST(Matrix3Test, InverseAndOrthonormalize) {
    // These three are invertible; the singular case after the loop has row 1 equal to twice row 0,
    // so its determinant is 0 and inverse() gives the zero matrix.
    const Matrix3 cases[] = {
        Matrix3(2, 0, 0, 0, 4, 0, 0, 0, 0.5f),
        Matrix3(1, 2, 3, 0, 1, 4, 5, 6, 0),
        Matrix3::fromAxisAngle(Vector3(1, -2, 0.5f), 2.0f) * Matrix3::fromDiagonal(Vector3(1, 3, 0.2f)),
    };
    for (const Matrix3& m : cases) {
        EXPECT_TRUE(near(m * m.inverse(), Matrix3::identity(), 1e-4f));
        EXPECT_TRUE(near(m.inverse() * m, Matrix3::identity(), 1e-4f));
    }
    // Singular: the zero matrix.
    EXPECT_EQ(Matrix3(1, 2, 3, 2, 4, 6, 0, 0, 1).inverse(), Matrix3::zero());

    // Off-diagonal terms and the 2 on the diagonal make the columns neither perpendicular nor unit
    // length.
    Matrix3 skewed(1, 0.2f, 0, 0.1f, 1, 0.3f, 0, 0, 2);
    Matrix3 o = skewed;
    o.orthonormalize();
    EXPECT_TRUE(isRotation(o));
    // Column 0 keeps its direction (Gram-Schmidt starts there).
    EXPECT_TRUE(near(o.getColumn(0), skewed.getColumn(0).direction()));
}

TEST(Matrix4Test, ProductsTransposeAndBlocks) {
    // Matrix4 indexes rows too, so m[1][2] is 7; m * (0,0,0,1) picks out column 3, (4,8,12,16),
    // and upper3x3 is the first three rows and columns.
    Matrix4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(m[1][2], 7);
    EXPECT_EQ(m.transpose()[2][1], 7);
    EXPECT_EQ(m.getColumn(3), Vector4(4, 8, 12, 16));
    EXPECT_EQ(m.upper3x3(), Matrix3(1, 2, 3, 5, 6, 7, 9, 10, 11));
    EXPECT_EQ(Matrix4::identity() * m, m);
    EXPECT_EQ(m * Vector4(0, 0, 0, 1), Vector4(4, 8, 12, 16));
    EXPECT_EQ(Matrix4(), Matrix4::identity());
    EXPECT_EQ(Matrix4::zero()[3][3], 0);
}

TEST(CoordinateFrameTest, ComposeInverseAndTransforms) {
    CoordinateFrame a(Matrix3::fromAxisAngle(Vector3::unitY(), kHalfPi), Vector3(1, 2, 3));
    CoordinateFrame b(Matrix3::fromAxisAngle(Vector3(1, 1, 0), 0.6f), Vector3(-4, 0.5f, 2));
    const Vector3 points[] = {Vector3::zero(), Vector3(1, 0, 0), Vector3(-3, 7, 0.25f)};
    for (const Vector3& p : points) {
        // Composition applies the right frame first.
        EXPECT_TRUE(near((a * b).pointToWorldSpace(p), a.pointToWorldSpace(b.pointToWorldSpace(p))));
        EXPECT_TRUE(near(a.inverse().pointToWorldSpace(a.pointToWorldSpace(p)), p));
        EXPECT_TRUE(near(a.pointToObjectSpace(a.pointToWorldSpace(p)), p));
        EXPECT_TRUE(near(a.vectorToObjectSpace(a.vectorToWorldSpace(p)), p));
        // vectorToWorldSpace applies only the rotation, with no translation.
        EXPECT_TRUE(near(a.vectorToWorldSpace(p), a.rotation * p));
    }
    // The y quarter turn takes +z to +x, then the translation.
    EXPECT_TRUE(near(a.pointToWorldSpace(Vector3::unitZ()), Vector3(2, 2, 3)));
    EXPECT_TRUE((a * a.inverse()).fuzzyIsIdentity());
    EXPECT_EQ(CoordinateFrame(Vector3(1, 2, 3)).rotation, Matrix3::identity());
    EXPECT_TRUE(CoordinateFrame().isIdentity());
}

TEST(CoordinateFrameTest, EqualityIsExactAndFuzzyIdentityIsNot) {
    // operator== compares exactly, so a 1e-7 shift already differs, while fuzzyIsIdentity accepts
    // 1e-7 of translation and 1e-8 radians of rotation but rejects 1e-4 and 1e-3.
    CoordinateFrame f;
    CoordinateFrame g(Vector3(0, 0, 1e-7f));
    EXPECT_NE(f, g);
    EXPECT_TRUE(g.fuzzyIsIdentity());
    EXPECT_FALSE(CoordinateFrame(Vector3(0, 0, 1e-4f)).fuzzyIsIdentity());
    EXPECT_FALSE(CoordinateFrame(Matrix3::fromAxisAngle(Vector3::unitX(), 1e-3f), Vector3()).fuzzyIsIdentity());
    EXPECT_TRUE(CoordinateFrame(Matrix3::fromAxisAngle(Vector3::unitX(), 1e-8f), Vector3()).fuzzyIsIdentity());
}

TEST(CoordinateFrameTest, LookAtConventions) {
    struct Case {
        Vector3 position, target, up;
    } cases[] = {
        {Vector3(0, 0, 0), Vector3(0, 0, -5), Vector3::unitY()},
        {Vector3(1, 2, 3), Vector3(4, 0, -1), Vector3::unitY()},
        {Vector3(0, 1, 0), Vector3(0, 1, 7), Vector3::unitY()},
        {Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0, 3, 0)},  // non-unit up
        {Vector3(0, 0, 0), Vector3(0, 9, 0), Vector3::unitY()},  // parallel: unit z hint
        {Vector3(0, 0, 0), Vector3(0, 0, 4), Vector3::unitZ()},  // parallel twice: unit x hint
    };
    for (const Case& c : cases) {
        // Each frame starts with an unrelated rotation, so lookAt must build the rotation from
        // target and hint alone while keeping the translation; up is only checked not to point
        // against the hint.
        CoordinateFrame f(Matrix3::fromAxisAngle(Vector3(1, 2, 3), 0.4f), c.position);
        f.lookAt(c.target, c.up);
        EXPECT_EQ(f.translation, c.position);
        EXPECT_TRUE(isRotation(f.rotation));
        EXPECT_TRUE(near(f.lookVector(), (c.target - c.position).direction()));
        EXPECT_GE(f.upVector().dot(c.up), -1e-6f);
    }
    // Plain case: looking down -z with +y up is the identity.
    CoordinateFrame f;
    f.lookAt(Vector3(0, 0, -1));
    EXPECT_TRUE(near(f.rotation, Matrix3::identity()));

    // Looking at -N from the origin gives z = N (ground-plane frames).
    const Vector3 normals[] = {Vector3::unitY(), Vector3(0.6f, 0.8f, 0), -Vector3::unitX()};
    // The frame looks down -z, so looking at -n makes column 2 equal n; the hint switches to y
    // when n lies nearly along x. For (0.6,0.8,0) the dot with x is 0.6, so x is used.
    for (const Vector3& n : normals) {
        CoordinateFrame p;
        p.lookAt(-n, std::fabs(n.dot(Vector3::unitX())) > 0.9f ? Vector3::unitY() : Vector3::unitX());
        EXPECT_TRUE(near(p.rotation.getColumn(2), n));
    }

    // Parallel to up: the unit z hint makes y point along +z.
    CoordinateFrame up;
    up.lookAt(Vector3(0, 5, 0));
    EXPECT_TRUE(near(up.upVector(), Vector3::unitZ()));

    // Looking at its own position changes nothing.
    CoordinateFrame same(Matrix3::fromAxisAngle(Vector3::unitX(), 0.3f), Vector3(1, 1, 1));
    CoordinateFrame before = same;
    // Checked with exact ==, so not even rounding may alter the frame.
    same.lookAt(Vector3(1, 1, 1));
    EXPECT_EQ(same, before);
}

TEST(CoordinateFrameTest, CarriesBoxesSpheresAndMatrices) {
    // toWorldSpace moves each corner as a point; the local box spans (-1,0,-2) to (1,0.5,4),
    // center (0,0.25,1). Its extent is compared exactly, and getLocalFrame on the result gives f's
    // rotation at the new center.
    CoordinateFrame f(Matrix3::fromAxisAngle(Vector3(0, 1, 1), 0.8f), Vector3(3, -1, 2));
    Box local(Vector3(-1, 0, -2), Vector3(1, 0.5f, 4));
    Box world = f.toWorldSpace(local);
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(near(world.getCorner(i), f.pointToWorldSpace(local.getCorner(i)))) << "corner " << i;
    }
    EXPECT_TRUE(near(world.center(), f.pointToWorldSpace(Vector3(0, 0.25f, 1))));
    EXPECT_EQ(world.extent(), local.extent());
    EXPECT_NEAR(world.volume(), local.volume(), 1e-5);
    CoordinateFrame boxFrame;
    world.getLocalFrame(boxFrame);
    EXPECT_TRUE(near(boxFrame.rotation, f.rotation));
    EXPECT_TRUE(near(boxFrame.translation, world.center()));
    Box back = f.toObjectSpace(world);
    EXPECT_TRUE(near(back.getCorner(3), local.getCorner(3)));

    // A rigid frame moves only the center; the radius is kept, and an infinite radius stays
    // infinite.
    Sphere s = f.toWorldSpace(Sphere(Vector3(1, 0, 0), 2));
    EXPECT_TRUE(near(s.center, f.pointToWorldSpace(Vector3(1, 0, 0))));
    EXPECT_EQ(s.radius, 2);
    Sphere unbounded = f.toWorldSpace(Sphere(Vector3(), float(inf())));
    EXPECT_EQ(unbounded.radius, float(inf()));

    // The Matrix4 holds the rotation in its upper block, the translation in column 3 with w = 1,
    // and (0,0,0,1) as the bottom row.
    Matrix4 m = f.toMatrix4();
    EXPECT_EQ(m.upper3x3(), f.rotation);
    EXPECT_EQ(m.getColumn(3), Vector4(f.translation, 1));
    EXPECT_EQ(m.getRow(3), Vector4(0, 0, 0, 1));
    // From a matrix whose upper block is scaled: the rotation is orthonormalised.
    Matrix4 scaled(f.rotation * Matrix3::fromDiagonal(Vector3(2, 3, 0.5f)), f.translation);
    CoordinateFrame g = CoordinateFrame::fromMatrix4(scaled);
    EXPECT_TRUE(near(g.rotation, f.rotation));
    EXPECT_EQ(g.translation, f.translation);
}
