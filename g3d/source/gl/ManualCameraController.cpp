/*
 * Keeps a free camera as a position plus yaw and pitch angles. Each simulation step, mouse motion
 * turns it and the movement keys slide it along its look and right vectors, and getCoordinateFrame
 * rebuilds a rotation from the two angles. lookAt and setCoordinateFrame derive the angles back
 * from a direction, and every path that changes pitch ends in clampPitch.
 */
#include "G3D/ManualCameraController.h"

#include <algorithm>
#include <cmath>

#include "G3D/Matrix3.h"
#include "G3D/UserInput.h"
#include "G3D/g3dmath.h"

namespace G3D {

ManualCameraController::ManualCameraController() {}

void ManualCameraController::clampPitch() {
    double limit = toRadians(MAX_PITCH_DEGREES);
    m_pitch = std::max(-limit, std::min(limit, m_pitch));
}

void ManualCameraController::lookAt(const Vector3& target) {
    Vector3 d = target - m_position;
    if (d.isZero()) return;
    d = d.direction();
    // Yaw 0 faces -z. For d = (-1, 0, 0) this gives atan2(1, 0) = pi/2, and the yaw rotation in
    // getCoordinateFrame turns -z into exactly that direction.
    m_yaw = std::atan2(-d.x, -d.z);
    // Clamped because a rounded unit vector can have y just past 1, where asin returns NaN.
    m_pitch = std::asin(std::max(-1.0f, std::min(1.0f, d.y)));
    clampPitch();
}

void ManualCameraController::setCoordinateFrame(const CoordinateFrame& c) {
    m_position = c.translation;
    // lookAt measures from m_position, so that is set first.
    lookAt(c.translation + c.lookVector());
    m_position = c.translation;
}

CoordinateFrame ManualCameraController::getCoordinateFrame() const {
    Matrix3 r = Matrix3::fromAxisAngle(Vector3(0, 1, 0), float(m_yaw)) *
                Matrix3::fromAxisAngle(Vector3(1, 0, 0), float(m_pitch));
    return CoordinateFrame(r, m_position);
}

void ManualCameraController::doSimulation(RealTime dt, const UserInput& ui) {
    if (!m_active) return;
    bool turning = m_mouseMode == MOUSE_DIRECT || ui.keyDown(UserInput::GKEY_RIGHT_MOUSE);
    if (turning) {
        Vector2 d = ui.mouseDXY();
        m_yaw -= d.x * m_turnRate;
        m_pitch -= d.y * m_turnRate;
        clampPitch();
    }
    CoordinateFrame f = getCoordinateFrame();
    float forward = 0, right = 0;
    if (ui.keyDown('w') || ui.keyDown(UserInput::GKEY_UP)) forward += 1;
    if (ui.keyDown('s') || ui.keyDown(UserInput::GKEY_DOWN)) forward -= 1;
    if (ui.keyDown('d') || ui.keyDown(UserInput::GKEY_RIGHT)) right += 1;
    if (ui.keyDown('a') || ui.keyDown(UserInput::GKEY_LEFT)) right -= 1;
    float step = float(m_moveRate * dt);
    m_position += (f.lookVector() * forward + f.rightVector() * right) * step;
}

}  // namespace G3D
