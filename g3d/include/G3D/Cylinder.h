// Cylinder: a solid cylinder between two end points with a radius, flat ends.
#pragma once

#include "G3D/SegmentVolume.h"
#include "G3D/g3dmath.h"

namespace G3D {

class Cylinder : public SegmentVolume {
public:
    Cylinder() {}
    Cylinder(const Vector3& p1, const Vector3& p2, float radius) : SegmentVolume(p1, p2, radius) {}

    // pi r^2 h.
    float volume() const { return float(pi() * double(m_radius) * m_radius * height()); }
};

}  // namespace G3D
