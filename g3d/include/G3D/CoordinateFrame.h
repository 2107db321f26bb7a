// CoordinateFrame: a rigid transform (rotation then translation) taking object
// space to world space: p_world = rotation * p_object + translation.
// The operations that go back to object space assume the rotation is
// orthonormal (they use its transpose).
#pragma once

#include "G3D/Matrix3.h"
#include "G3D/Vector3.h"

namespace G3D {

class Box;
class Matrix4;
class Sphere;

class CoordinateFrame {
public:
    Matrix3 rotation;
    Vector3 translation;

    // The identity frame.
    CoordinateFrame() {}
    CoordinateFrame(const Matrix3& r, const Vector3& t) : rotation(r), translation(t) {}
    // Identity rotation at t.
    CoordinateFrame(const Vector3& t) : translation(t) {}

    // The upper 3x3 block orthonormalised as the rotation, column 3 as the
    // translation (the bottom row is ignored).
    static CoordinateFrame fromMatrix4(const Matrix4& m);

    // Composition: (a * b) applies b first, then a.
    CoordinateFrame operator*(const CoordinateFrame& other) const {
        return CoordinateFrame(rotation * other.rotation, rotation * other.translation + translation);
    }

    // Exact comparison of rotation and translation.
    bool operator==(const CoordinateFrame& f) const {
        return rotation == f.rotation && translation == f.translation;
    }
    bool operator!=(const CoordinateFrame& f) const { return !(*this == f); }

    // The inverse transform (transposed rotation).
    CoordinateFrame inverse() const {
        Matrix3 rt = rotation.transpose();
        return CoordinateFrame(rt, -(rt * translation));
    }

    Vector3 pointToWorldSpace(const Vector3& p) const { return rotation * p + translation; }
    Vector3 vectorToWorldSpace(const Vector3& v) const { return rotation * v; }
    Vector3 pointToObjectSpace(const Vector3& p) const { return rotation.transpose() * (p - translation); }
    Vector3 vectorToObjectSpace(const Vector3& v) const { return rotation.transpose() * v; }

    // The box carried into world space (it becomes oriented).
    Box toWorldSpace(const Box& b) const;
    // The sphere carried into world space (radius unchanged).
    Sphere toWorldSpace(const Sphere& s) const;
    Box toObjectSpace(const Box& b) const;
    Sphere toObjectSpace(const Sphere& s) const;

    // [rotation translation; 0 0 0 1].
    Matrix4 toMatrix4() const;

    // The viewing direction: -(rotation column 2).
    Vector3 lookVector() const { return -rotation.getColumn(2); }
    Vector3 upVector() const { return rotation.getColumn(1); }
    Vector3 rightVector() const { return rotation.getColumn(0); }

    // Keeps the translation and turns the frame so that -z points at target
    // and y is as close to up as possible. Choice: when the view direction is
    // parallel to up, unit z is used as the up hint (unit x when that is
    // parallel too); a target at the frame's own position changes nothing.
    void lookAt(const Vector3& target, const Vector3& up = Vector3::unitY());

    // Rotation and translation each within fuzzyEq of the identity.
    bool fuzzyIsIdentity() const;
    bool isIdentity() const { return rotation == Matrix3::identity() && translation.isZero(); }
};

}  // namespace G3D
