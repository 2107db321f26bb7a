// Capsule: a cylinder between two end points with hemispherical caps of the
// same radius beyond each end. height() is the length of the cylindrical
// middle (caps excluded).
#pragma once

#include "G3D/SegmentVolume.h"
#include "G3D/g3dmath.h"

namespace G3D {

class Capsule : public SegmentVolume {
public:
    Capsule() {}
    Capsule(const Vector3& p1, const Vector3& p2, float radius) : SegmentVolume(p1, p2, radius) {}

    // pi r^2 L + 4/3 pi r^3: the caps are included.
    float volume() const {
        double r = m_radius;
        return float(pi() * r * r * height() + 4.0 / 3.0 * pi() * r * r * r);
    }
};

}  // namespace G3D
