// Box: an oriented box (centre, three unit edge axes, full side lengths).
// Built axis-aligned from two corners; CoordinateFrame::toWorldSpace orients it.
#pragma once

#include "G3D/Array.h"
#include "G3D/Vector3.h"

namespace G3D {

class AABox;
class CoordinateFrame;
class Plane;

class Box {
public:
    // Choice: the default box is the empty box at the origin with the world
    // axes.
    Box();
    // The axis-aligned box with these corners (sorted component-wise).
    Box(const Vector3& min, const Vector3& max);
    explicit Box(const AABox& b);

    Vector3 center() const { return m_center; }
    // Full side lengths along axis(0), axis(1), axis(2).
    Vector3 extent() const { return m_extent; }
    // Edge axis i (unit, world space), i in 0..2.
    Vector3 axis(int i) const;

    // Corner i in 0..7. Choice: corners 0-3 are the face at +axis(2) and 4-7
    // the face at -axis(2); within a face, in the order
    // (-0, -1), (+0, -1), (+0, +1), (-0, +1) of the signs along axis(0), axis(1).
    Vector3 getCorner(int i) const;

    float volume() const { return m_extent.x * m_extent.y * m_extent.z; }
    float area() const {
        return 2.0f * (m_extent.x * m_extent.y + m_extent.y * m_extent.z + m_extent.z * m_extent.x);
    }

    // The box's own frame: rotation columns are its edge axes, translation its
    // centre.
    void getLocalFrame(CoordinateFrame& frame) const;
    CoordinateFrame localFrame() const;

    // True when p lies inside or on the box.
    bool contains(const Vector3& p) const;

    // Choice: true when all 8 corners lie strictly on the negative side of at
    // least one plane. Plane normals point into the kept region (the frustum).
    bool culledBy(const Array<Plane>& planes) const;

private:
    friend class CoordinateFrame;

    Vector3 m_center;
    Vector3 m_axis[3];
    Vector3 m_extent;
};

}  // namespace G3D
