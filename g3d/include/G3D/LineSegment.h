// LineSegment: the segment between two points.
#pragma once

#include "G3D/Vector3.h"

namespace G3D {

class LineSegment {
public:
    LineSegment() {}
    // Keeps p0 and the offset p1 - p0 rather than both ends, so point(1) is rebuilt as p0 +
    // offset; for p0 = (1, 0, 0) and p1 = (4, 4, 0), length() is 5.
    static LineSegment fromTwoPoints(const Vector3& p0, const Vector3& p1) {
        LineSegment s;
        s.m_point = p0;
        s.m_direction = p1 - p0;
        return s;
    }

    // Endpoint 0 or 1.
    Vector3 point(int i) const {
        debugAssertM(i == 0 || i == 1, "LineSegment endpoint must be 0 or 1");
        // Any index other than 1 yields point 0.
        return i == 1 ? m_point + m_direction : m_point;
    }
    float length() const { return m_direction.length(); }
    // Point 1 minus point 0.
    const Vector3& direction() const { return m_direction; }

private:
    Vector3 m_point;
    Vector3 m_direction;
};

}  // namespace G3D
