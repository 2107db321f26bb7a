/*
 * Unit tests for the engine's scalar helpers and small value types: fuzzy comparison, rounding and
 * clamping, clamped arc cosine and finiteness checks, game-clock conversion, vector normalisation,
 * equality and arithmetic, and colour constants and byte conversions. Each test is either
 * table-driven or a list of direct expectations. No test depends on another or on shared state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "G3D/Color3uint8.h"
#include "G3D/Color4.h"
#include "G3D/Color4uint8.h"
#include "G3D/G3DGameUnits.h"
#include "G3D/Vector2.h"
#include "G3D/Vector3.h"
#include "G3D/Vector4.h"
#include "G3D/g3dmath.h"

using namespace G3D;

TEST(Scalar, FuzzyEqIsRelativeAboveOneAndAbsoluteBelow) {
    struct Case {
        double a, b;
        bool eq;
    } cases[] = {
        {0.0, 0.0, true},
        {0.0, 9e-7, true},
        {0.0, 2e-6, false},
        {1e6, 1e6 + 0.9, true},     // 1e-6 relative of 1e6 is 1
        {1e6, 1e6 + 1.1, false},
        {-1.0, -1.0 - 5e-7, true},
        {inf(), inf(), true},
        {inf(), -inf(), false},
        {nan(), nan(), false},
        {1.0, nan(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fuzzyEq(c.a, c.b), c.eq) << c.a << " vs " << c.b;
        // fuzzyNe must be the exact negation of fuzzyEq on every case, the NaN ones included.
        EXPECT_EQ(fuzzyNe(c.a, c.b), !c.eq) << c.a << " vs " << c.b;
    }
}

TEST(Scalar, RoundingAndClamping) {
    struct Case {
        double x;
        int round, floor, ceil;
    } cases[] = {
        {2.5, 3, 2, 3}, {-2.5, -3, -3, -2}, {2.4999, 2, 2, 3}, {-0.5, -1, -1, 0}, {0.0, 0, 0, 0}, {7.0, 7, 7, 7},
    };
    // Halves round away from zero, so 2.5 gives 3, -2.5 gives -3 and -0.5 gives -1. Floor and ceil
    // move toward minus and plus infinity.
    for (const Case& c : cases) {
        EXPECT_EQ(iRound(c.x), c.round) << c.x;
        EXPECT_EQ(iFloor(c.x), c.floor) << c.x;
        EXPECT_EQ(iCeil(c.x), c.ceil) << c.x;
    }
    EXPECT_EQ(clamp(5, 0, 3), 3);
    EXPECT_EQ(clamp(-1.0f, 0.0f, 1.0f), 0.0f);
    // sign keeps the argument's type and gives 0 for zero rather than +1 or -1.
    EXPECT_EQ(sign(-3.0), -1.0);
    EXPECT_EQ(sign(0.0f), 0.0f);
    // lerp(2, 4, 0.25) = 2 + 0.25 * (4 - 2) = 2.5.
    EXPECT_EQ(lerp(2.0, 4.0, 0.25), 2.5);
}

TEST(Scalar, ACosIsClampedAndFinitenessExcludesInfAndNaN) {
    // Arguments outside [-1, 1], even by 1e-7, are clamped before the arc cosine. So -1.5 gives pi
    // and 1.0000001 gives 0 instead of NaN.
    EXPECT_DOUBLE_EQ(aCos(-1.5), pi());
    EXPECT_DOUBLE_EQ(aCos(1.0000001), 0.0);
    EXPECT_NEAR(aCos(0.0), halfPi(), 1e-12);
    EXPECT_TRUE(isFinite(1e30));
    EXPECT_FALSE(isFinite(inf()));
    EXPECT_FALSE(isFinite(-inf()));
    EXPECT_FALSE(isFinite(nan()));
    EXPECT_TRUE(isNaN(nan()));
    EXPECT_NEAR(toRadians(180.0), 3.1415926535898, 1e-12);
    EXPECT_NEAR(toDegrees(halfPi()), 90.0, 1e-9);
    EXPECT_FALSE(isValidHeapPointer(nullptr));
}

TEST(Scalar, GameTimeIsSecondsSinceMidnight) {
    // 10 AM is 10 * 3600 = 36000 seconds. 12 AM is midnight and 12 PM is noon, so 12:30 PM is
    // 43200 + 1800.
    EXPECT_EQ(toSeconds(10, 0, 0, AM), 36000.0);
    EXPECT_EQ(toSeconds(12, 0, 0, AM), 0.0);
    EXPECT_EQ(toSeconds(12, 30, 0, PM), 12 * 3600.0 + 1800.0);
    EXPECT_EQ(toSeconds(1, 0, 5, PM), 13 * 3600.0 + 5.0);
}

TEST(Vectors, ZeroVectorNormalisesToZero) {
    // The direction and unit of a zero vector are zero rather than NaN. (3, 0, 4) has length 5 and
    // normalises to (0.6, 0, 0.8).
    EXPECT_EQ(Vector3::zero().direction(), Vector3::zero());
    EXPECT_EQ(Vector3::zero().unit(), Vector3::zero());
    EXPECT_EQ(Vector2::zero().direction(), Vector2::zero());
    Vector3 d = Vector3(3, 0, 4).direction();
    EXPECT_FLOAT_EQ(d.x, 0.6f);
    EXPECT_FLOAT_EQ(d.z, 0.8f);
}

TEST(Vectors, EqualityIsExactAndInfIsAllInfinite) {
    // Vector equality is exact with no tolerance: the float nearest 3.0000005 differs from 3.
    EXPECT_NE(Vector3(1, 2, 3), Vector3(1, 2, 3.0000005f));
    EXPECT_EQ(Vector3(1, 2, 3), Vector3(1, 2, 3));
    // Vector3::inf() compares equal to itself yet fails isFinite, as does any vector with a NaN
    // component.
    Vector3 unset = Vector3::inf();
    EXPECT_EQ(unset, Vector3::inf());
    EXPECT_FALSE(unset.isFinite());
    EXPECT_FALSE(Vector3(0, nanf(""), 0).isFinite());
    EXPECT_TRUE(Vector3(1, 2, 3).isFinite());
}

TEST(Vectors, Arithmetic) {
    Vector3 a(1, 2, 3), b(4, -5, 6);
    // The expected cross product works out to (27, 6, -13). The dot product below is 12, and
    // operator* multiplies component by component.
    EXPECT_EQ(a.cross(b), Vector3(2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4));
    EXPECT_EQ(Vector3::unitX().cross(Vector3::unitY()), Vector3::unitZ());
    EXPECT_EQ(a.dot(b), 4 - 10 + 18);
    EXPECT_EQ(a * b, Vector3(4, -10, 18));
    EXPECT_EQ(2.0f * a, Vector3(2, 4, 6));
    EXPECT_EQ(-a, Vector3(-1, -2, -3));
    EXPECT_EQ(a.min(b), Vector3(1, -5, 3));
    EXPECT_EQ(a.max(b), Vector3(4, 2, 6));
    EXPECT_EQ(b.abs(), Vector3(4, 5, 6));
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[2], 3);
    // toString writes whole components without a decimal part.
    EXPECT_EQ(Vector3(1, 2.5f, -3).toString(), "(1, 2.5, -3)");
    EXPECT_EQ(Vector4(a, 7).xyz(), a);
    EXPECT_EQ(Vector3(Vector2(1, 2), 3), a);
    EXPECT_FLOAT_EQ(Vector2(3, 4).length(), 5.0f);
}

TEST(Colors, ConstantsAndConversions) {
    EXPECT_EQ(Color3::yellow(), Color3(1, 1, 0));
    EXPECT_EQ(Color3::purple(), Color3(0.7f, 0, 1));
    EXPECT_EQ(Color3(0.25f), Color3(0.25f, 0.25f, 0.25f));
    EXPECT_EQ(Color3(0.2f, 0.9f, 0.5f).max(Color3(0.5f, 0.1f, 0.5f)), Color3(0.5f, 0.9f, 0.5f));
    EXPECT_EQ(Color4::clear(), Color4(0, 0, 0, 0));
    EXPECT_EQ(Color4(Color3::red()).a, 1.0f);
    EXPECT_EQ(Color4(Color3::red(), 0.5f).rgb(), Color3::red());

    // fromARGB takes alpha from the top byte, then red, green and blue, each divided by 255, as
    // the four checks below spell out.
    Color4 c = Color4::fromARGB(0x80FF0033);
    EXPECT_FLOAT_EQ(c.a, 128 / 255.0f);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 0.0f);
    EXPECT_FLOAT_EQ(c.b, 0x33 / 255.0f);

    // min(255, floor(c * 256)), never below 0.
    Color3uint8 b(Color3(1.0f, 0.5f, -0.2f));
    // 1.0 * 256 = 256 is capped to 255, 0.5 * 256 = 128, and -0.2 is raised to 0.
    EXPECT_EQ(b, Color3uint8(255, 128, 0));
    Color4uint8 b4(Color4(0.999f, 0.0f, 2.0f, 0.25f));
    // 0.999 * 256 = 255.7 floors to 255, 2.0 gives 512 and is capped to 255, and 0.25 * 256 = 64.
    EXPECT_EQ(b4, Color4uint8(255, 0, 255, 64));
}
