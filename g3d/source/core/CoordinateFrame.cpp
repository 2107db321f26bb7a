/*
 * Converts between a rotation-plus-translation frame and Matrix4, and moves boxes and spheres
 * between object and world space. It also aims a frame with lookAt. Boxes and spheres keep their
 * size; only their centres and axes are transformed.
 */
#include "G3D/CoordinateFrame.h"

#include "G3D/Box.h"
#include "G3D/Matrix4.h"
#include "G3D/Sphere.h"
#include "G3D/g3dmath.h"

namespace G3D {

CoordinateFrame CoordinateFrame::fromMatrix4(const Matrix4& m) {
    CoordinateFrame f;
    f.rotation = m.upper3x3();
    // Orthonormalizing drops any scale or shear held in the matrix.
    f.rotation.orthonormalize();
    f.translation = m.getColumn(3).xyz();
    return f;
}

Box CoordinateFrame::toWorldSpace(const Box& b) const {
    Box out;
    out.m_center = pointToWorldSpace(b.m_center);
    for (int i = 0; i < 3; ++i) out.m_axis[i] = vectorToWorldSpace(b.m_axis[i]);
    // Only the centre and axes move; the extent is copied unchanged.
    out.m_extent = b.m_extent;
    return out;
}

// Goes through the inverse frame rather than transforming the box directly.
Box CoordinateFrame::toObjectSpace(const Box& b) const { return inverse().toWorldSpace(b); }

Sphere CoordinateFrame::toWorldSpace(const Sphere& s) const {
    return Sphere(pointToWorldSpace(s.center), s.radius);
}

Sphere CoordinateFrame::toObjectSpace(const Sphere& s) const {
    return Sphere(pointToObjectSpace(s.center), s.radius);
}

Matrix4 CoordinateFrame::toMatrix4() const { return Matrix4(rotation, translation); }

// Changes only the rotation; the translation stays. z points away from the target, so the frame
// looks down -z. A target at the origin of the frame or at a non-finite offset leaves the frame
// unchanged.
void CoordinateFrame::lookAt(const Vector3& target, const Vector3& up) {
    Vector3 look = target - translation;
    if (look.isZero() || !look.isFinite()) return;
    Vector3 z = -look.direction();
    Vector3 hint = up.direction();
    // A hint within ~0.06 degrees of the view direction is treated as parallel.
    const float parallel = 1e-6f;
    // If up is parallel to the view, try unitZ, and if that is parallel too, use unitX.
    if (hint.cross(z).squaredLength() < parallel) hint = Vector3::unitZ();
    if (hint.cross(z).squaredLength() < parallel) hint = Vector3::unitX();
    Vector3 x = hint.cross(z).direction();
    Vector3 y = z.cross(x);
    rotation = Matrix3::fromColumns(x, y, z);
}

bool CoordinateFrame::fuzzyIsIdentity() const {
    return rotation.fuzzyEq(Matrix3::identity()) && fuzzyEq(translation.x, 0.0) &&
           fuzzyEq(translation.y, 0.0) && fuzzyEq(translation.z, 0.0);
}

}  // namespace G3D
