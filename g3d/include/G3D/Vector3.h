// Vector3: a 3-D vector of three plain floats (positions, directions, world
// units). Exactly 12 bytes, so arrays of them can be handed to ODE and GL.
#pragma once

#include <cmath>
#include <limits>
#include <string>

#include "G3D/Vector2.h"
#include "G3D/debugAssert.h"

namespace G3D {

class Vector3 {
public:
    float x;
    float y;
    float z;

    Vector3() : x(0), y(0), z(0) {}
    Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // (v.x, v.y, z): a point of a plane figure lifted into 3-D.
    Vector3(const Vector2& v, float z_) : x(v.x), y(v.y), z(z_) {}

    static Vector3 zero() { return Vector3(0, 0, 0); }
    static Vector3 one() { return Vector3(1, 1, 1); }
    static Vector3 unitX() { return Vector3(1, 0, 0); }
    static Vector3 unitY() { return Vector3(0, 1, 0); }
    static Vector3 unitZ() { return Vector3(0, 0, 1); }
    // All three components +inf (the "unset" marker of map entities).
    static Vector3 inf() {
        const float i = std::numeric_limits<float>::infinity();
        return Vector3(i, i, i);
    }

    // Component by axis: 0 x, 1 y, 2 z.
    float& operator[](int axis) {
        debugAssertM(axis >= 0 && axis < 3, "Vector3 index out of range");
        return axis == 1 ? y : (axis == 2 ? z : x);
    }
    float operator[](int axis) const {
        debugAssertM(axis >= 0 && axis < 3, "Vector3 index out of range");
        return axis == 1 ? y : (axis == 2 ? z : x);
    }

    // Exact comparison.
    bool operator==(const Vector3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3& v) const { return !(*this == v); }

    Vector3 operator+(const Vector3& v) const { return Vector3(x + v.x, y + v.y, z + v.z); }
    Vector3 operator-(const Vector3& v) const { return Vector3(x - v.x, y - v.y, z - v.z); }
    Vector3 operator-() const { return Vector3(-x, -y, -z); }
    Vector3 operator*(float s) const { return Vector3(x * s, y * s, z * s); }
    Vector3 operator*(const Vector3& v) const { return Vector3(x * v.x, y * v.y, z * v.z); }
    Vector3 operator/(float s) const { return Vector3(x / s, y / s, z / s); }
    Vector3 operator/(const Vector3& v) const { return Vector3(x / v.x, y / v.y, z / v.z); }
    Vector3& operator+=(const Vector3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vector3& operator-=(const Vector3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3& operator*=(const Vector3& v) { x *= v.x; y *= v.y; z *= v.z; return *this; }
    Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }

    float dot(const Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
    Vector3 cross(const Vector3& v) const {
        return Vector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
    }
    float squaredLength() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(squaredLength()); }
    float magnitude() const { return length(); }

    // The unit vector along this one. Choice: the zero vector normalises to
    // zero, never to NaN.
    Vector3 direction() const {
        float len = length();
        return len > 0 ? *this / len : Vector3();
    }
    Vector3 unit() const { return direction(); }

    bool isZero() const { return x == 0 && y == 0 && z == 0; }
    // False when any component is infinite or NaN.
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

    Vector3 abs() const { return Vector3(std::fabs(x), std::fabs(y), std::fabs(z)); }
    // Component-wise minimum and maximum.
    Vector3 min(const Vector3& v) const {
        return Vector3(x < v.x ? x : v.x, y < v.y ? y : v.y, z < v.z ? z : v.z);
    }
    Vector3 max(const Vector3& v) const {
        return Vector3(x > v.x ? x : v.x, y > v.y ? y : v.y, z > v.z ? z : v.z);
    }
    // This vector at t = 0, v at t = 1.
    Vector3 lerp(const Vector3& v, float t) const { return *this + (v - *this) * t; }

    // "(x, y, z)" with %g.
    std::string toString() const;
};

inline Vector3 operator*(float s, const Vector3& v) { return v * s; }

static_assert(sizeof(Vector3) == 12, "Vector3 must be three packed floats");

}  // namespace G3D
