// Color4uint8: an RGBA colour of four bytes (image pixels).
#pragma once

#include "G3D/Color3uint8.h"
#include "G3D/Color4.h"

namespace G3D {

class Color4uint8 {
public:
    uint8 r;
    uint8 g;
    uint8 b;
    uint8 a;

    Color4uint8() : r(0), g(0), b(0), a(0) {}
    Color4uint8(uint8 r_, uint8 g_, uint8 b_, uint8 a_) : r(r_), g(g_), b(b_), a(a_) {}
    // Each channel becomes min(255, floor(c * 256)), clamped at 0 below.
    explicit Color4uint8(const Color4& c)
        : r(_internal::colorChannelToByte(c.r)),
          g(_internal::colorChannelToByte(c.g)),
          b(_internal::colorChannelToByte(c.b)),
          a(_internal::colorChannelToByte(c.a)) {}

    Color3uint8 rgb() const { return Color3uint8(r, g, b); }

    bool operator==(const Color4uint8& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const Color4uint8& c) const { return !(*this == c); }
};

static_assert(sizeof(Color4uint8) == 4, "Color4uint8 must be four packed bytes");

}  // namespace G3D
