/*
 * Drives the hopper's four leg sliders from the mouse position. On a press of 'g' or 'h',
 * onUserInput measures the mouse's distance to each window corner with cornerDistances. It passes
 * the distances, or one minus each, to setGoals, which finds each leg's servo by name and sets its
 * goal.
 */
#include "segmentedhoppercontroller.h"

#include "G3D/UserInput.h"
#include "gamewindow.h"

using namespace G3D;

// The window size is read only here, so a later change of size is not seen.
SegmentedHopperController::SegmentedHopperController(const HopperCharacterRef& h)
    : windowWidth(static_cast<float>(gameWindowWidth())),
      windowHeight(static_cast<float>(gameWindowHeight())),
      hopper(h) {}

SegmentedHopperController::~SegmentedHopperController() {}

void SegmentedHopperController::cornerDistances(const Vector2& m, float& tl, float& tr, float& bl,
                                                float& br) const {
    const float w = windowWidth;
    const float h = windowHeight;
    const float scale = 1;
    // Example: in an 800 x 600 window with the mouse at (400, 300), each distance is 500 / 600 ≈
    // 0.833, and 'h' would set goals of ≈ 0.167.
    tl = (m - Vector2(0, 0)).length() / h * scale;
    tr = (m - Vector2(w, 0)).length() / h * scale;
    bl = (m - Vector2(0, h)).length() / h * scale;
    br = (m - Vector2(w, h)).length() / h * scale;
}

void SegmentedHopperController::setGoals(float lf, float rf, float lb, float rb) {
    const char* const names[4] = {"bodylf", "bodyrf", "bodylb", "bodyrb"};
    const float goals[4] = {lf, rf, lb, rb};
    for (int i = 0; i < 4; ++i) {
        vosk::Entity::SliderServo* s = hopper->sliderServo(names[i]);
        // A leg whose servo is not found is skipped.
        if (s) s->setGoal(goals[i]);
    }
}

void SegmentedHopperController::onUserInput(UserInput& ui) {
    float tl, tr, bl, br;
    cornerDistances(ui.mouseXY(), tl, tr, bl, br);
    if (ui.keyPressed('g')) {
        setGoals(tl, tr, bl, br);
    } else if (ui.keyPressed('h')) {
        setGoals(1 - tl, 1 - tr, 1 - bl, 1 - br);
    }
}
