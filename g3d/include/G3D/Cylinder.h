// Cylinder: a solid cylinder between two end points with a radius, flat ends.
#pragma once

#include "G3D/Vector3.h"
#include "G3D/g3dmath.h"

namespace G3D {

class Cylinder {
public:
    // Degenerate at the origin.
    Cylinder() : m_radius(0) {}
    Cylinder(const Vector3& p1, const Vector3& p2, float radius) : m_p1(p1), m_p2(p2), m_radius(radius) {}

    const Vector3& getPoint1() const { return m_p1; }
    const Vector3& getPoint2() const { return m_p2; }
    float radius() const { return m_radius; }
    // |p2 - p1|.
    float height() const { return (m_p2 - m_p1).length(); }
    Vector3 center() const { return (m_p1 + m_p2) * 0.5f; }
    // Unit direction from p1 to p2 (zero for coincident ends).
    Vector3 axis() const { return (m_p2 - m_p1).direction(); }
    // pi r^2 h.
    float volume() const { return float(pi() * double(m_radius) * m_radius * height()); }

private:
    Vector3 m_p1;
    Vector3 m_p2;
    float m_radius;
};

}  // namespace G3D
