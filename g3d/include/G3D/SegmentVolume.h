// SegmentVolume: what a cylinder and a capsule share, a solid of a given
// radius around the segment between two end points. Cylinder and Capsule add
// their ends (flat or hemispherical) and so their volumes.
#pragma once

#include "G3D/Vector3.h"

namespace G3D {

class SegmentVolume {
public:
    const Vector3& getPoint1() const { return m_p1; }
    const Vector3& getPoint2() const { return m_p2; }
    float radius() const { return m_radius; }
    // |p2 - p1|.
    float height() const { return (m_p2 - m_p1).length(); }
    Vector3 center() const { return (m_p1 + m_p2) * 0.5f; }
    // Unit direction from p1 to p2 (zero for coincident ends).
    Vector3 axis() const { return (m_p2 - m_p1).direction(); }

protected:
    // Degenerate at the origin.
    SegmentVolume() : m_radius(0) {}
    SegmentVolume(const Vector3& p1, const Vector3& p2, float radius) : m_p1(p1), m_p2(p2), m_radius(radius) {}

    Vector3 m_p1;
    Vector3 m_p2;
    float m_radius;
};

}  // namespace G3D
