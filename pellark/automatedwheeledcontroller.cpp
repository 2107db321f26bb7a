/*
 * Steers the computer's wheeled robot by pushing its wheels every step rather than through
 * scheduled tasks. Each onSimulation reads the body frame, reuses the crawler controller's
 * chooseDirection and passes the result to setDirection. setDirection calls the matching drive
 * action, and drive applies torque only when the controller is active and the direction still
 * matches.
 */
#include "automatedwheeledcontroller.h"

#include "G3D/CoordinateFrame.h"
#include "G3D/Vector2.h"
#include "G3D/debugAssert.h"
#include "automatedcrawlercontroller.h"
#include "robotsettings.h"
#include "wheeledcontroller.h"

using namespace G3D;

AutomatedWheeledController::AutomatedWheeledController(const WheeledCharacterRef& w)
    : active(false),
      direction(FORWARD),
      driveTorque(RobotSettings::wheelDriveTorque),
      turnTorque(RobotSettings::wheelTurnTorque),
      target(1, 0, 1),
      wheeled(w) {}

AutomatedWheeledController::~AutomatedWheeledController() {}

void AutomatedWheeledController::onUserInput(UserInput& /*ui*/) {}

void AutomatedWheeledController::onSimulation(double /*rdt*/, double /*sdt*/, double /*idt*/) {
    const CoordinateFrame& frame = wheeled->partFrame(WheeledCharacter::bodyName);
    const Vector3 h = frame.rotation * Vector3(0, 0, 1);
    // The two Direction enumerations share their values.
    const AutomatedCrawlerController::Direction d = AutomatedCrawlerController::chooseDirection(
        Vector2(h.x, h.z), Vector2(frame.translation.x, frame.translation.z), Vector2(target.x, target.z));
    setDirection(static_cast<Direction>(d));
}

void AutomatedWheeledController::setDirection(Direction d) {
    // There is no early return for an unchanged direction, so the wheels are pushed again on every
    // step that keeps this direction.
    direction = d;
    switch (d) {
    case FORWARD:
        debugPrintf("direction: FORWARD\n");
        driveForward();
        break;
    case BACKWARD:
        debugPrintf("direction: BACKWARD\n");
        driveBackward();
        break;
    case CLOCKWISE:
        debugPrintf("direction: CLOCKWISE\n");
        turnClockwise();
        break;
    case COUNTERCLOCKWISE:
        debugPrintf("direction: CONTERCLOCKWISE\n");
        turnCounterClockwise();
        break;
    case STOPPED:
        debugPrintf("direction: STOPPED\n");
        break;
    }
}

void AutomatedWheeledController::activate() {
    // There is no guard for an already active controller; each call pushes once at once.
    active = true;
    setDirection(direction);
}

void AutomatedWheeledController::drive(Direction own, float rightSign, float leftSign) {
    if (!active || direction != own) return;
    // Equal signs drive straight with driveTorque, and opposite signs turn: turnClockwise's (-1,
    // 1) takes turnTorque.
    const double torque = rightSign == leftSign ? driveTorque : turnTorque;
    driveWheels(wheeled, rightSign, leftSign, static_cast<float>(torque));
}

void AutomatedWheeledController::driveForward() { drive(FORWARD, 1, 1); }
void AutomatedWheeledController::driveBackward() { drive(BACKWARD, -1, -1); }
void AutomatedWheeledController::turnClockwise() { drive(CLOCKWISE, -1, 1); }
void AutomatedWheeledController::turnCounterClockwise() { drive(COUNTERCLOCKWISE, 1, -1); }
