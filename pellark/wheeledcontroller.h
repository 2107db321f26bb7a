// WheeledController: the wheeled robot on the keyboard. While 'i', 'k', 'j'
// or 'l' is held, the front wheels drive forward, backward, or turn left or
// right; several held keys add up.
#pragma once

#include "G3D/Vector3.h"
#include "charactercontroller.h"
#include "wheeledcharacter.h"

// Adds the torques of one motion to the robot's front wheels: the right
// wheel rightSign x torque x dir, the left wheel leftSign x torque x dir,
// where dir is the body's x axis flattened onto the ground (not renormalised,
// so a robot on its side hardly drives).
void driveWheels(const WheeledCharacterRef& robot, float rightSign, float leftSign, float torque);

class WheeledController : public CharacterController {
public:
    // One held key and the signs of its right and left wheel torques.
    struct KeyBinding {
        int key;
        float rightSign;
        float leftSign;
    };
    // In the order the keys are tested each frame.
    static const KeyBinding keyBindings[4];

    explicit WheeledController(const WheeledCharacterRef& wheeled);
    ~WheeledController() override;

    // Every held key adds its two torques for this frame's physics steps.
    void onUserInput(G3D::UserInput& ui) override;

    WheeledCharacterRef wheeled;
};
