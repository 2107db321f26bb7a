/*
 * An oriented box stored as a centre, three axis vectors and m_extent, the full edge length along
 * each axis. Constructors start from the world axes. Corners, containment and culling all measure
 * along m_axis with half of the extent.
 */
#include "G3D/Box.h"

#include "G3D/AABox.h"
#include "G3D/CoordinateFrame.h"
#include "G3D/Plane.h"

namespace G3D {

Box::Box() {
    m_axis[0] = Vector3::unitX();
    m_axis[1] = Vector3::unitY();
    m_axis[2] = Vector3::unitZ();
}

Box::Box(const Vector3& min, const Vector3& max) : Box() {
    // Taken per component, so swapped corners give the same box. Example: (2,0,0) and (0,4,0) give
    // centre (1,2,0) and extent (2,4,0).
    Vector3 lo = min.min(max), hi = min.max(max);
    m_center = (lo + hi) * 0.5f;
    m_extent = hi - lo;
}

Box::Box(const AABox& b) : Box(b.low(), b.high()) {}

Vector3 Box::axis(int i) const {
    debugAssertM(i >= 0 && i < 3, "Box axis must be 0, 1 or 2");
    // In release builds an out-of-range index falls back to axis 0.
    return m_axis[(i < 0 || i > 2) ? 0 : i];
}

Vector3 Box::getCorner(int i) const {
    debugAssertM(i >= 0 && i < 8, "Box corner must be in 0..7");
    if (i < 0 || i > 7) i = 0;
    static const float sx[4] = {-1, 1, 1, -1};
    static const float sy[4] = {-1, -1, 1, 1};
    // The low two bits walk one face's four corners. Indices 0 to 3 lie on the +z axis side and 4
    // to 7 on the -z side. Example: i = 5 gives signs (+1, -1, -1).
    float s0 = sx[i & 3], s1 = sy[i & 3], s2 = (i < 4) ? 1.0f : -1.0f;
    Vector3 half = m_extent * 0.5f;
    return m_center + m_axis[0] * (s0 * half.x) + m_axis[1] * (s1 * half.y) + m_axis[2] * (s2 * half.z);
}

void Box::getLocalFrame(CoordinateFrame& frame) const {
    frame.rotation = Matrix3::fromColumns(m_axis[0], m_axis[1], m_axis[2]);
    frame.translation = m_center;
}

CoordinateFrame Box::localFrame() const {
    CoordinateFrame f;
    getLocalFrame(f);
    return f;
}

bool Box::contains(const Vector3& p) const {
    Vector3 d = p - m_center;
    for (int i = 0; i < 3; ++i) {
        float half = m_extent[i] * 0.5f;
        float t = d.dot(m_axis[i]);
        // The faces count as inside: only points strictly beyond half the extent are rejected.
        if (t < -half || t > half) return false;
    }
    return true;
}

// Culled only when all eight corners lie strictly behind one single plane. A box outside the
// region but behind no single plane is kept.
bool Box::culledBy(const Array<Plane>& planes) const {
    for (int p = 0; p < planes.size(); ++p) {
        bool allOutside = true;
        for (int c = 0; c < 8 && allOutside; ++c) {
            // A NaN distance (degenerate plane) never culls.
            if (!(planes[p].distance(getCorner(c)) < 0)) allOutside = false;
        }
        if (allOutside) return true;
    }
    return false;
}

}  // namespace G3D
