/*
 * Builds the four-legged hopper: a box plate on a bare root part, with four capsule legs that each
 * sit on a vertical slider joint whose servo starts at goal zero. The shared static material is
 * repainted in create before each construction. After every simulation step the root is moved to
 * sit bodyFrame below the plate, so the character's frame follows the body.
 */
#include "hoppercharacter.h"

#include "robotsettings.h"

using namespace G3D;
using namespace RobotSettings;

const char* const hopperSkeletonFile = "mocap/hopper.asf";

const char* const HopperCharacter::legNames[4] = {"rf", "lf", "rb", "lb"};
const char* const HopperCharacter::sliderNames[4] = {"bodyrf", "bodylf", "bodyrb", "bodylb"};
const char* const HopperCharacter::bodyName = "body";
SuperShader::Material HopperCharacter::material;
const CoordinateFrame HopperCharacter::bodyFrame(Vector3(0, 1, 0));

HopperCharacterRef HopperCharacter::create(const std::string& name, const std::string& file, bool flag1,
                                           bool flag2) {
    paintRobotMaterial(material);
    return new HopperCharacter(name, file, flag1, flag2);
}

HopperCharacter::HopperCharacter(const std::string& name, const std::string& /*file*/, bool /*flag1*/,
                                 bool /*flag2*/)
    : Character(name, "root") {
    // The plate lies centred on the tops of the legs (a leg's top is
    // legTopY below the body part's origin) and is drawn where it collides;
    // the legs stand just beyond its corners.
    const Vector3 plateSize(hopperPlateX, hopperPlateY, hopperPlateZ);
    addPart(bodyName, "", bodyFrame);
    addBoxBody(bodyName, CoordinateFrame(Vector3(0, hopperLegTopY, 0)), plateSize, material, hopperBodyDensity);

    // One offset per leg, in legNames order, each at the plate's height, with the signs of x and z
    // picking a corner.
    const Vector3 legOffsets[4] = {
        Vector3(hopperLegOffset, hopperLegTopY, hopperLegOffset),
        Vector3(-hopperLegOffset, hopperLegTopY, hopperLegOffset),
        Vector3(hopperLegOffset, hopperLegTopY, -hopperLegOffset),
        Vector3(-hopperLegOffset, hopperLegTopY, -hopperLegOffset),
    };
    for (int i = 0; i < 4; ++i) {
        addSegment(legNames[i], bodyName, bodyFrame, CoordinateFrame(legOffsets[i]), material, hopperLegRadius,
                   hopperLegLength);
        addSliderJoint(sliderNames[i], bodyName, legNames[i], Vector3(0, 1, 0), hopperSliderMaxTorque,
                       hopperSliderLow, hopperSliderHigh, hopperSliderDisplaySize);
        addSliderServo(sliderNames[i], hopperServoRateGain, hopperServoErrorGain);
        servo(sliderNames[i])->setGoal(Vector3(0, 0, 0));
    }
}

HopperCharacter::~HopperCharacter() {}

void HopperCharacter::onAfterSimulation(double dt) {
    Character::onAfterSimulation(dt);
    // The base step always runs; the root is moved only while the hopper is in a world and still
    // has its body part.
    if (!inWorld || !hasPart(bodyName)) return;
    // The root's place is the body part's position less bodyFrame's offset (0, 1, 0): a plate at y
    // = 3.2 puts the root at y = 2.2, and the root's rotation is left as it was.
    const Vector3 origin = part(bodyName)->frame().translation - bodyFrame.translation;
    rootPart->setFrame(CoordinateFrame(rootPart->frame().rotation, origin), true);
}

void HopperCharacter::hook() {}
