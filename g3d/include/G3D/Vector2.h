// Vector2: a 2-D vector of floats (window pixels, texture coordinates).
#pragma once

#include <cmath>

#include "G3D/debugAssert.h"

namespace G3D {

// A 2-D vector of floats with value semantics. Plain operators build new vectors and compound ones
// change this vector in place. A product or quotient with another Vector2 works component by
// component. Indexing maps 0 to x and 1 to y, and only a debug assertion checks the index. The
// length comes from the square root of the squared length. direction() divides by that length and
// returns the zero vector, not NaN, when the length is 0.
class Vector2 {
public:
    float x;
    float y;

    Vector2() : x(0), y(0) {}
    Vector2(float x_, float y_) : x(x_), y(y_) {}

    static Vector2 zero() { return Vector2(0, 0); }

    // Component 0 (x) or 1 (y).
    float& operator[](int i) {
        debugAssertM(i >= 0 && i < 2, "Vector2 index out of range");
        // If the assertion is ignored, an index outside 0..1 reads x, because every value other
        // than 1 selects x.
        return i == 1 ? y : x;
    }
    float operator[](int i) const {
        debugAssertM(i >= 0 && i < 2, "Vector2 index out of range");
        return i == 1 ? y : x;
    }

    // Exact comparison.
    bool operator==(const Vector2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vector2& v) const { return !(*this == v); }

    Vector2 operator+(const Vector2& v) const { return Vector2(x + v.x, y + v.y); }
    Vector2 operator-(const Vector2& v) const { return Vector2(x - v.x, y - v.y); }
    Vector2 operator-() const { return Vector2(-x, -y); }
    Vector2 operator*(float s) const { return Vector2(x * s, y * s); }
    Vector2 operator*(const Vector2& v) const { return Vector2(x * v.x, y * v.y); }
    Vector2 operator/(float s) const { return Vector2(x / s, y / s); }
    Vector2 operator/(const Vector2& v) const { return Vector2(x / v.x, y / v.y); }
    Vector2& operator+=(const Vector2& v) { x += v.x; y += v.y; return *this; }
    Vector2& operator-=(const Vector2& v) { x -= v.x; y -= v.y; return *this; }
    Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
    Vector2& operator/=(float s) { x /= s; y /= s; return *this; }

    float dot(const Vector2& v) const { return x * v.x + y * v.y; }
    float squaredLength() const { return x * x + y * y; }
    float length() const { return std::sqrt(squaredLength()); }
    // The unit vector along this one; choice: the zero vector gives zero.
    Vector2 direction() const {
        float len = length();
        // For example, (3, 4) has length 5 and gives (0.6, 0.8), while (0, 0) gives (0, 0).
        return len > 0 ? *this / len : Vector2();
    }
    Vector2 unit() const { return direction(); }
};

// Lets a scalar stand on the left, as in 2 * v.
inline Vector2 operator*(float s, const Vector2& v) { return v * s; }

}  // namespace G3D
