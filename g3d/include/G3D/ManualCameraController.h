// ManualCameraController: the first-person debug camera controller.
//
// Choices: while active, W/S or Up/Down move along the view direction and
// A/D or Left/Right strafe, at moveRate units per second (5); the mouse turns
// the view by turnRate radians per pixel (0.003), always (MOUSE_DIRECT) or
// only while the right button is held (MOUSE_DIRECT_RIGHT_BUTTON). Pitch is
// clamped to +-85 degrees. Inactive, it does nothing.
#pragma once

#include "G3D/CoordinateFrame.h"
#include "G3D/G3DGameUnits.h"
#include "G3D/Vector3.h"

namespace G3D {

class UserInput;

class ManualCameraController {
public:
    enum MouseMode { MOUSE_DIRECT = 0, MOUSE_DIRECT_RIGHT_BUTTON = 1 };

    static constexpr double DEFAULT_MOVE_RATE = 5.0;
    static constexpr double DEFAULT_TURN_RATE = 0.003;
    static constexpr double MAX_PITCH_DEGREES = 85.0;

    // At the origin looking along -z, inactive, mouse mode MOUSE_DIRECT.
    ManualCameraController();

    void setActive(bool a) { m_active = a; }
    bool active() const { return m_active; }
    void setMouseMode(MouseMode m) { m_mouseMode = m; }
    MouseMode mouseMode() const { return m_mouseMode; }

    // Moves and turns from this frame's input; dt in seconds.
    void doSimulation(RealTime dt, const UserInput& ui);

    void setPosition(const Vector3& p) { m_position = p; }
    const Vector3& position() const { return m_position; }
    // Turns to look at target (pitch clamped).
    void lookAt(const Vector3& target);
    // Takes position and view direction from a frame (roll is dropped).
    void setCoordinateFrame(const CoordinateFrame& c);
    CoordinateFrame getCoordinateFrame() const;
    void getCoordinateFrame(CoordinateFrame& c) const { c = getCoordinateFrame(); }
    CoordinateFrame coordinateFrame() const { return getCoordinateFrame(); }

    // Units per second.
    void setMoveRate(double r) { m_moveRate = r; }
    // Radians per pixel of mouse motion.
    void setTurnRate(double r) { m_turnRate = r; }
    double yaw() const { return m_yaw; }
    double pitch() const { return m_pitch; }

private:
    void clampPitch();

    bool m_active = false;
    MouseMode m_mouseMode = MOUSE_DIRECT;
    Vector3 m_position;
    // Rotation about +y; 0 looks along -z.
    double m_yaw = 0;
    // Rotation about the camera's x axis; positive looks up.
    double m_pitch = 0;
    double m_moveRate = DEFAULT_MOVE_RATE;
    double m_turnRate = DEFAULT_TURN_RATE;
};

}  // namespace G3D
