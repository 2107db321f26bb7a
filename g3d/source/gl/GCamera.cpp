/*
 * Models a perspective camera that looks down its frame's negative z axis, with a vertical field
 * of view and near and far planes at negative z. From these it builds the projection matrix and
 * the six world-space clip planes, projects points to viewport pixels and turns pixels into world
 * rays. The setters reject out-of-range values: they assert in debug builds and otherwise leave
 * the old value in place.
 */
#include "G3D/GCamera.h"

#include <cmath>

#include "G3D/debugAssert.h"
#include "G3D/g3dmath.h"

namespace G3D {

namespace {
const double DEFAULT_FIELD_OF_VIEW = toRadians(60.0);
const double DEFAULT_NEAR_PLANE_Z = -0.1;
const double DEFAULT_FAR_PLANE_Z = -500.0;
}  // namespace

GCamera::GCamera()
    : m_fieldOfView(DEFAULT_FIELD_OF_VIEW), m_nearPlaneZ(DEFAULT_NEAR_PLANE_Z), m_farPlaneZ(DEFAULT_FAR_PLANE_Z) {}

void GCamera::lookAt(const Vector3& target, const Vector3& up) { m_frame.lookAt(target, up); }

void GCamera::setFieldOfView(double radians) {
    // Any value outside (0, pi) keeps the previous field of view.
    debugAssertM(radians > 0 && radians < pi(), "Field of view must lie in (0, pi)");
    if (radians > 0 && radians < pi()) m_fieldOfView = radians;
}

void GCamera::setNearPlaneZ(double z) {
    debugAssertM(z < 0, "The near plane lies at negative z");
    if (z < 0) m_nearPlaneZ = z;
}

void GCamera::setFarPlaneZ(double z) {
    // The check uses the current near plane, so the near plane must be set before the far one.
    debugAssertM(z < m_nearPlaneZ, "The far plane lies beyond the near plane");
    if (z < m_nearPlaneZ) m_farPlaneZ = z;
}

Matrix4 GCamera::getProjectionMatrix(const Rect2D& viewport) const {
    // A viewport with zero height falls back to an aspect of 1.
    double aspect = viewport.height() > 0 ? double(viewport.width()) / viewport.height() : 1.0;
    double n = -m_nearPlaneZ, f = -m_farPlaneZ;
    // t is half the frustum height at the near plane. With 60 degrees and aspect 16/9, n/t = 1/tan
    // 30 ≈ 1.732 and n/r ≈ 0.974.
    double t = n * std::tan(m_fieldOfView / 2.0);
    double r = t * aspect;
    return Matrix4(float(n / r), 0, 0, 0,
                   0, float(n / t), 0, 0,
                   0, 0, float(-(f + n) / (f - n)), float(-2.0 * f * n / (f - n)),
                   0, 0, -1, 0);
}

void GCamera::getClipPlanes(const Rect2D& viewport, Array<Plane>& clip) const {
    double aspect = viewport.height() > 0 ? double(viewport.width()) / viewport.height() : 1.0;
    double ty = std::tan(m_fieldOfView / 2.0);
    double tx = ty * aspect;
    // Camera-space planes, normals pointing into the view volume.
    const CoordinateFrame& F = m_frame;
    Vector3 eye = F.translation;
    // Planes are appended in the order near, far, left, right, top, bottom.
    clip.fastClear();
    // Near: keeps z <= nearZ, normal (0,0,-1) through (0,0,nearZ).
    clip.append(Plane(F.vectorToWorldSpace(Vector3(0, 0, -1)),
                      F.pointToWorldSpace(Vector3(0, 0, float(m_nearPlaneZ)))));
    // Far: keeps z >= farZ.
    clip.append(Plane(F.vectorToWorldSpace(Vector3(0, 0, 1)),
                      F.pointToWorldSpace(Vector3(0, 0, float(m_farPlaneZ)))));
    // Side planes through the eye. Left keeps x >= z*tx (z negative).
    clip.append(Plane(F.vectorToWorldSpace(Vector3(1, 0, float(-tx)).direction()), eye));
    // Right plane: keeps x <= -z*tx.
    clip.append(Plane(F.vectorToWorldSpace(Vector3(-1, 0, float(-tx)).direction()), eye));
    // Top plane: keeps y <= -z*ty.
    clip.append(Plane(F.vectorToWorldSpace(Vector3(0, -1, float(-ty)).direction()), eye));
    // Bottom plane: keeps y >= z*ty.
    clip.append(Plane(F.vectorToWorldSpace(Vector3(0, 1, float(-ty)).direction()), eye));
}

Vector3 GCamera::project(const Vector3& p, const Rect2D& viewport) const {
    Vector3 c = m_frame.pointToObjectSpace(p);
    Matrix4 P = getProjectionMatrix(viewport);
    Vector4 clipP = P * Vector4(c, 1.0f);
    // w equals -z in camera space, so a point at or behind the eye plane returns the marker depth
    // -1 instead of being divided.
    if (clipP.w <= 0) return Vector3(0, 0, -1);
    float nx = clipP.x / clipP.w, ny = clipP.y / clipP.w, nz = clipP.z / clipP.w;
    // Pixel y grows downward from y0, and depth maps from [-1, 1] to [0, 1]; a point on the view
    // axis lands at the centre, x0 + width/2.
    return Vector3(viewport.x0() + (nx + 1) * 0.5f * viewport.width(),
                   viewport.y0() + (1 - ny) * 0.5f * viewport.height(), (nz + 1) * 0.5f);
}

Vector3 GCamera::worldRayDirection(float x, float y, const Rect2D& viewport) const {
    double aspect = viewport.height() > 0 ? double(viewport.width()) / viewport.height() : 1.0;
    double ty = std::tan(m_fieldOfView / 2.0);
    double nx = (x - viewport.x0()) / viewport.width() * 2.0 - 1.0;
    // Flipped so that y = y0 gives ny = 1, the top of the view.
    double ny = 1.0 - (y - viewport.y0()) / viewport.height() * 2.0;
    // The point on the z = -1 plane under the pixel, scaled by the half-angle tangents, is rotated
    // to world space and normalised.
    Vector3 d(float(nx * ty * aspect), float(ny * ty), -1.0f);
    return m_frame.vectorToWorldSpace(d).direction();
}

}  // namespace G3D
