// HopperCharacter: the four-piston robot. A thin square plate ("body") on a
// bare root part, with four capsule legs that slide along the plate's
// vertical axis, each pushed by a slider servo.
#pragma once

#include <string>

#include "G3D/CoordinateFrame.h"
#include "G3D/ReferenceCount.h"
#include "character.h"

class HopperCharacter;
typedef G3D::ReferenceCountedPointer<HopperCharacter> HopperCharacterRef;

// The skeleton file the game's hopper factory names; the hopper ignores it.
extern const char* const hopperSkeletonFile;

class HopperCharacter : public Character {
public:
    // Leg part names in building order, and their slider joints (and servos),
    // "body" followed by the leg's name.
    static const char* const legNames[4];
    static const char* const sliderNames[4];
    static const char* const bodyName;

    // Shared by every hopper; create sets its colours before each build, and
    // the models copy it.
    static SuperShader::Material material;

    // A new hopper; file and the flags are accepted and not used.
    static HopperCharacterRef create(const std::string& name, const std::string& file, bool flag1,
                                     bool flag2);

    HopperCharacter(const std::string& name, const std::string& file, bool flag1, bool flag2);
    ~HopperCharacter() override;

    // The bare root part (no geometry, no joint) would fall away on its own
    // under gravity; after every step it is moved, at rest and without
    // turning, to where the plate's frame puts it as built (bodyFrame below
    // the body part), so the robot's frame, and a camera following it, stay
    // with the robot.
    void onAfterSimulation(double dt) override;

    // Does nothing.
    virtual void hook();

    // The body part's frame relative to the root as built.
    static const G3D::CoordinateFrame bodyFrame;
};
