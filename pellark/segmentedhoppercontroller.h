// SegmentedHopperController: the hopper on the mouse. Each leg belongs to a
// window corner (top left "lf", top right "rf", bottom left "lb", bottom
// right "rb"); 'g' sets each goal to the mouse's distance from the leg's
// corner and 'h' to one minus it, distances in window heights.
#pragma once

#include "G3D/Vector2.h"
#include "charactercontroller.h"
#include "hoppercharacter.h"

class SegmentedHopperController : public CharacterController {
public:
    // Takes the window size (pixels) from the application's window now.
    explicit SegmentedHopperController(const HopperCharacterRef& hopper);
    ~SegmentedHopperController() override;

    // 'g' went down: goals = corner distances; otherwise 'h' went down:
    // goals = 1 - corner distances; otherwise nothing.
    void onUserInput(G3D::UserInput& ui) override;

    // The mouse's distances (in window heights) from the top-left, top-right,
    // bottom-left and bottom-right corners.
    void cornerDistances(const G3D::Vector2& mouse, float& tl, float& tr, float& bl, float& br) const;

    // Pixels.
    float windowWidth;
    float windowHeight;
    HopperCharacterRef hopper;

private:
    void setGoals(float lf, float rf, float lb, float rb);
};
