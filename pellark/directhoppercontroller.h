// DirectHopperController: the hopper on the keyboard. Eight keys, each
// setting one leg's slider goal in the frame it goes down.
#pragma once

#include "charactercontroller.h"
#include "hoppercharacter.h"

class DirectHopperController : public CharacterController {
public:
    // One key: the slider it drives and the goal it asks for (world units,
    // clamped by the slider to its limits).
    struct KeyBinding {
        int key;
        const char* slider;
        float goal;
    };
    // In the order the keys are tested each frame.
    static const KeyBinding keyBindings[8];

    explicit DirectHopperController(const HopperCharacterRef& hopper);
    ~DirectHopperController() override;

    // Every key that went down in this frame sets its goal, in table order.
    void onUserInput(G3D::UserInput& ui) override;

    HopperCharacterRef hopper;
};
