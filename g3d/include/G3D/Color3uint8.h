// Color3uint8: an RGB colour of three bytes (image pixels).
#pragma once

#include <cmath>

#include "G3D/Color3.h"
#include "G3D/platform.h"

namespace G3D {

namespace _internal {
// min(255, floor(c * 256)), and 0 for negative values and NaN.
inline uint8 colorChannelToByte(float c) {
    float v = std::floor(c * 256.0f);
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<uint8>(v);
}
}  // namespace _internal

class Color3uint8 {
public:
    uint8 r;
    uint8 g;
    uint8 b;

    Color3uint8() : r(0), g(0), b(0) {}
    Color3uint8(uint8 r_, uint8 g_, uint8 b_) : r(r_), g(g_), b(b_) {}
    // Each channel becomes min(255, floor(c * 256)), clamped at 0 below.
    explicit Color3uint8(const Color3& c)
        : r(_internal::colorChannelToByte(c.r)),
          g(_internal::colorChannelToByte(c.g)),
          b(_internal::colorChannelToByte(c.b)) {}

    bool operator==(const Color3uint8& c) const { return r == c.r && g == c.g && b == c.b; }
    bool operator!=(const Color3uint8& c) const { return !(*this == c); }
};

static_assert(sizeof(Color3uint8) == 3, "Color3uint8 must be three packed bytes");

}  // namespace G3D
