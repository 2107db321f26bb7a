// Plane: the points p with normal().dot(p) == distance from the origin; the
// positive side is the one the normal points to.
#pragma once

#include "G3D/Vector3.h"
#include "G3D/Vector4.h"

namespace G3D {

class Plane {
public:
    // The plane y = 0 facing +y.
    Plane() : m_normal(0, 1, 0), m_distance(0) {}
    // Through point with the given normal (normalised; a zero normal stays
    // zero and gives a degenerate plane).
    Plane(const Vector3& normal, const Vector3& point)
        : m_normal(normal.direction()), m_distance(m_normal.dot(point)) {}
    // Through three points, facing the side from which they run counter-clockwise.
    Plane(const Vector3& p0, const Vector3& p1, const Vector3& p2)
        : Plane((p1 - p0).cross(p2 - p0), p0) {}

    // The plane a x + b y + c z + d = 0 (normalised).
    static Plane fromEquation(float a, float b, float c, float d) {
        Plane p;
        Vector3 n(a, b, c);
        float len = n.length();
        if (len > 0) {
            p.m_normal = n / len;
            p.m_distance = -d / len;
        } else {
            p.m_normal = Vector3::zero();
            p.m_distance = 0;
        }
        return p;
    }

    const Vector3& normal() const { return m_normal; }

    // a x + b y + c z + d = 0 with (a, b, c) the unit normal.
    void getEquation(float& a, float& b, float& c, float& d) const {
        a = m_normal.x;
        b = m_normal.y;
        c = m_normal.z;
        d = -m_distance;
    }
    void getEquation(Vector3& n, float& d) const {
        n = m_normal;
        d = -m_distance;
    }
    // (a, b, c, d).
    Vector4 equation() const { return Vector4(m_normal, -m_distance); }

    // Signed distance of p: positive on the side the normal points to.
    float distance(const Vector3& p) const { return m_normal.dot(p) - m_distance; }
    // True on the positive side or in the plane.
    bool halfSpaceContains(const Vector3& p) const { return distance(p) >= 0; }
    Vector3 closestPoint(const Vector3& p) const { return p - m_normal * distance(p); }

private:
    Vector3 m_normal;
    float m_distance;
};

}  // namespace G3D
