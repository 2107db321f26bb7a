#include "wheeledcontroller.h"

#include "G3D/CoordinateFrame.h"
#include "G3D/UserInput.h"
#include "robotsettings.h"

using namespace G3D;

void driveWheels(const WheeledCharacterRef& robot, float rightSign, float leftSign, float torque) {
    Vector3 dir = robot->frame().rotation * Vector3(1, 0, 0);
    dir.y = 0;
    vosk::Entity::Part* right = robot->part(WheeledCharacter::rightFrontWheelName);
    vosk::Entity::Part* left = robot->part(WheeledCharacter::leftFrontWheelName);
    if (right) right->addTorque(rightSign * torque * dir);
    if (left) left->addTorque(leftSign * torque * dir);
}

const WheeledController::KeyBinding WheeledController::keyBindings[4] = {
    {'j', 1, -1},
    {'l', -1, 1},
    {'i', 1, 1},
    {'k', -1, -1},
};

WheeledController::WheeledController(const WheeledCharacterRef& w) : wheeled(w) {}

WheeledController::~WheeledController() {}

// Choice: drive keys ('i', 'k') push with wheelDriveTorque and turn keys
// ('j', 'l') with wheelTurnTorque, rather than one torque for all four keys:
// turning on the spot needs more torque than driving can use without slipping
// (see RobotSettings). Held keys still add up, so 'i' with 'j' gives the right
// wheel drive + turn and the left wheel drive - turn, not twice the torque and
// none.
void WheeledController::onUserInput(UserInput& ui) {
    for (const KeyBinding& b : keyBindings) {
        if (ui.keyDown(b.key)) {
            const float torque =
                b.rightSign == b.leftSign ? RobotSettings::wheelDriveTorque : RobotSettings::wheelTurnTorque;
            driveWheels(wheeled, b.rightSign, b.leftSign, torque);
        }
    }
}
