// Sphere: centre and radius. An infinite radius is allowed (unbounded
// geometry such as the level).
#pragma once

#include "G3D/Vector3.h"
#include "G3D/g3dmath.h"

namespace G3D {

class Sphere {
public:
    Vector3 center;
    float radius;

    // The point sphere at the origin.
    Sphere() : radius(0) {}
    Sphere(const Vector3& c, float r) : center(c), radius(r) {}

    // 4/3 pi r^3 (infinite for an infinite radius).
    float volume() const { return float(4.0 / 3.0 * pi() * double(radius) * radius * radius); }
    float area() const { return float(4.0 * pi() * double(radius) * radius); }
    // Inclusive on the surface.
    bool contains(const Vector3& p) const { return (p - center).squaredLength() <= radius * radius; }

    bool operator==(const Sphere& s) const { return center == s.center && radius == s.radius; }
    bool operator!=(const Sphere& s) const { return !(*this == s); }
};

}  // namespace G3D
