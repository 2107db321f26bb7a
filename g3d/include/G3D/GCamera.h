// GCamera: a perspective camera. It looks along -z of its frame with +y up.
//
// Choices (the defaults): vertical field of view 60 degrees, near plane at
// z = -0.1 and far plane at z = -500 in camera space. The far plane is finite;
// the sky is drawn without depth, so nothing needs an infinite one.
#pragma once

#include "G3D/Array.h"
#include "G3D/CoordinateFrame.h"
#include "G3D/Matrix4.h"
#include "G3D/Plane.h"
#include "G3D/Rect2D.h"
#include "G3D/Vector3.h"

namespace G3D {

class GCamera {
public:
    GCamera();

    void setCoordinateFrame(const CoordinateFrame& c) { m_frame = c; }
    const CoordinateFrame& getCoordinateFrame() const { return m_frame; }
    void getCoordinateFrame(CoordinateFrame& c) const { c = m_frame; }
    const CoordinateFrame& coordinateFrame() const { return m_frame; }
    void setPosition(const Vector3& p) { m_frame.translation = p; }
    // Turns the camera to look at target with +y (or up) as near up as it
    // can.
    void lookAt(const Vector3& target, const Vector3& up = Vector3::unitY());

    // Vertical field of view, radians.
    void setFieldOfView(double radians);
    double getFieldOfView() const { return m_fieldOfView; }
    // Camera-space z of the near and far planes (negative numbers).
    void setNearPlaneZ(double z);
    void setFarPlaneZ(double z);
    double getNearPlaneZ() const { return m_nearPlaneZ; }
    double getFarPlaneZ() const { return m_farPlaneZ; }

    // The perspective projection for a viewport of that shape (OpenGL
    // conventions: clip z from -1 at the near plane to 1 at the far plane).
    Matrix4 getProjectionMatrix(const Rect2D& viewport) const;
    void getProjectionMatrix(const Rect2D& viewport, Matrix4& P) const {
        P = getProjectionMatrix(viewport);
    }

    // The six world-space planes of the view volume (near, far, left, right,
    // top, bottom), normals pointing into it, as Box::culledBy expects.
    void getClipPlanes(const Rect2D& viewport, Array<Plane>& clip) const;

    // The screen point (viewport pixels, origin top left, y down) and the
    // depth in [0, 1] of a world point; z < 0 when it is behind the camera.
    Vector3 project(const Vector3& worldPoint, const Rect2D& viewport) const;

    // The world-space ray direction through viewport pixel (x, y).
    Vector3 worldRayDirection(float x, float y, const Rect2D& viewport) const;

private:
    CoordinateFrame m_frame;
    double m_fieldOfView;
    double m_nearPlaneZ;
    double m_farPlaneZ;
};

}  // namespace G3D
