// Color4: an RGBA colour of four floats; alpha 1 is opaque.
#pragma once

#include "G3D/Color3.h"
#include "G3D/platform.h"

namespace G3D {

class Color4 {
public:
    float r;
    float g;
    float b;
    float a;

    // The default has alpha 0, unlike the channel and Color3 constructors, whose alpha defaults to
    // 1.
    Color4() : r(0), g(0), b(0), a(0) {}
    Color4(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    Color4(const Color3& c, float a_ = 1.0f) : r(c.r), g(c.g), b(c.b), a(a_) {}

    // (0, 0, 0, 0): fully transparent black.
    static Color4 clear() { return Color4(0, 0, 0, 0); }
    static Color4 zero() { return Color4(0, 0, 0, 0); }
    static Color4 one() { return Color4(1, 1, 1, 1); }
    // From 0xAARRGGBB, each byte divided by 255.
    static Color4 fromARGB(uint32 argb) {
        // Bytes 16-23 are red, 8-15 green, 0-7 blue and 24-31 alpha. For example, 0x80FF0000 gives
        // (1, 0, 0, 128/255).
        return Color4(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f,
                      (argb & 0xFF) / 255.0f, ((argb >> 24) & 0xFF) / 255.0f);
    }

    Color3 rgb() const { return Color3(r, g, b); }

    // Channel 0 r, 1 g, 2 b, 3 a.
    float& operator[](int i) {
        debugAssertM(i >= 0 && i < 4, "Color4 index out of range");
        // When the assertion is compiled out, any index other than 1, 2 or 3 selects r.
        return i == 1 ? g : (i == 2 ? b : (i == 3 ? a : r));
    }
    float operator[](int i) const {
        debugAssertM(i >= 0 && i < 4, "Color4 index out of range");
        return i == 1 ? g : (i == 2 ? b : (i == 3 ? a : r));
    }

    // Exact comparison.
    bool operator==(const Color4& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const Color4& c) const { return !(*this == c); }

    Color4 operator+(const Color4& c) const { return Color4(r + c.r, g + c.g, b + c.b, a + c.a); }
    Color4 operator-(const Color4& c) const { return Color4(r - c.r, g - c.g, b - c.b, a - c.a); }
    // Alpha is scaled with the colour, so 0.5 times an opaque colour has alpha 0.5.
    Color4 operator*(float s) const { return Color4(r * s, g * s, b * s, a * s); }
    Color4 operator*(const Color4& c) const { return Color4(r * c.r, g * c.g, b * c.b, a * c.a); }
    Color4 operator/(float s) const { return Color4(r / s, g / s, b / s, a / s); }

    // This colour at t = 0, c at t = 1.
    Color4 lerp(const Color4& c, float t) const { return *this + (c - *this) * t; }
};

// A scalar on the left gives the same result as c * s.
inline Color4 operator*(float s, const Color4& c) { return c * s; }

}  // namespace G3D
