/*
 * Maps eight keys onto the hopper's four leg sliders, two keys per leg. One key extends its leg
 * and the other retracts it.
 */
#include "directhoppercontroller.h"

#include "G3D/UserInput.h"
#include "robotsettings.h"

using RobotSettings::hopperExtendGoal;
using RobotSettings::hopperRetractGoal;

// Example: 'h' extends "bodylf" and 'g' retracts it.
const DirectHopperController::KeyBinding DirectHopperController::keyBindings[8] = {
    {'h', "bodylf", hopperExtendGoal},  {'j', "bodyrf", hopperExtendGoal},
    {'b', "bodyrb", hopperExtendGoal},  {'n', "bodylb", hopperExtendGoal},
    {'g', "bodylf", hopperRetractGoal}, {'v', "bodylb", hopperRetractGoal},
    {'k', "bodyrf", hopperRetractGoal}, {'m', "bodyrb", hopperRetractGoal},
};

DirectHopperController::DirectHopperController(const HopperCharacterRef& h) : hopper(h) {}

DirectHopperController::~DirectHopperController() {}

void DirectHopperController::onUserInput(G3D::UserInput& ui) {
    for (const KeyBinding& b : keyBindings) {
        if (!ui.keyPressed(b.key)) continue;
        vosk::Entity::SliderServo* s = hopper->sliderServo(b.slider);
        // A slider name the hopper does not have gives null, and that key does nothing.
        if (s) s->setGoal(b.goal);
    }
}
