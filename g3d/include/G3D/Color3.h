// Color3: an RGB colour of three floats, nominally in [0, 1] (values outside
// are kept, e.g. for over-bright light).
#pragma once

#include "G3D/debugAssert.h"

namespace G3D {

class Color3 {
public:
    float r;
    float g;
    float b;

    // The default colour is black.
    Color3() : r(0), g(0), b(0) {}
    Color3(float r_, float g_, float b_) : r(r_), g(g_), b(b_) {}
    // The grey (v, v, v).
    explicit Color3(float v) : r(v), g(v), b(v) {}

    static Color3 white() { return Color3(1, 1, 1); }
    static Color3 black() { return Color3(0, 0, 0); }
    static Color3 red() { return Color3(1, 0, 0); }
    static Color3 green() { return Color3(0, 1, 0); }
    static Color3 blue() { return Color3(0, 0, 1); }
    static Color3 yellow() { return Color3(1, 1, 0); }
    // Purple and gray use 0.7, not 1.
    static Color3 purple() { return Color3(0.7f, 0, 1); }
    static Color3 gray() { return Color3(0.7f, 0.7f, 0.7f); }
    // zero() equals black() and one() equals white().
    static Color3 zero() { return Color3(0, 0, 0); }
    static Color3 one() { return Color3(1, 1, 1); }

    // Channel 0 r, 1 g, 2 b.
    float& operator[](int i) {
        debugAssertM(i >= 0 && i < 3, "Color3 index out of range");
        // When the assertion is compiled out, any index other than 1 or 2 selects r.
        return i == 1 ? g : (i == 2 ? b : r);
    }
    float operator[](int i) const {
        debugAssertM(i >= 0 && i < 3, "Color3 index out of range");
        return i == 1 ? g : (i == 2 ? b : r);
    }

    // Exact comparison.
    bool operator==(const Color3& c) const { return r == c.r && g == c.g && b == c.b; }
    bool operator!=(const Color3& c) const { return !(*this == c); }

    Color3 operator+(const Color3& c) const { return Color3(r + c.r, g + c.g, b + c.b); }
    Color3 operator-(const Color3& c) const { return Color3(r - c.r, g - c.g, b - c.b); }
    Color3 operator*(float s) const { return Color3(r * s, g * s, b * s); }
    Color3 operator*(const Color3& c) const { return Color3(r * c.r, g * c.g, b * c.b); }
    Color3 operator/(float s) const { return Color3(r / s, g / s, b / s); }
    // This divides channel by channel, so a zero channel in c follows float division rules.
    Color3 operator/(const Color3& c) const { return Color3(r / c.r, g / c.g, b / c.b); }
    Color3& operator+=(const Color3& c) { r += c.r; g += c.g; b += c.b; return *this; }
    Color3& operator-=(const Color3& c) { r -= c.r; g -= c.g; b -= c.b; return *this; }
    Color3& operator*=(float s) { r *= s; g *= s; b *= s; return *this; }
    Color3& operator*=(const Color3& c) { r *= c.r; g *= c.g; b *= c.b; return *this; }
    Color3& operator/=(float s) { r /= s; g /= s; b /= s; return *this; }

    // Channel-wise maximum and minimum.
    Color3 max(const Color3& c) const {
        // Each channel takes c's value unless this one is strictly greater, so a NaN in this
        // colour yields c's channel.
        return Color3(r > c.r ? r : c.r, g > c.g ? g : c.g, b > c.b ? b : c.b);
    }
    Color3 min(const Color3& c) const {
        return Color3(r < c.r ? r : c.r, g < c.g ? g : c.g, b < c.b ? b : c.b);
    }
    // This colour at a = 0, c at a = 1.
    Color3 lerp(const Color3& c, float a) const { return *this + (c - *this) * a; }
};

// A scalar on the left gives the same result, e.g. 2 * Color3(0.5, 0, 1) is (1, 0, 2).
inline Color3 operator*(float s, const Color3& c) { return c * s; }

}  // namespace G3D
