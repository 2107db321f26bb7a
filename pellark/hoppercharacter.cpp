#include "hoppercharacter.h"

#include "G3D/Box.h"
#include "G3D/Shape.h"
#include "robotsettings.h"
#include "vosk/articulatedmodel/articulatedmodel.h"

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
    const Vector3 plateSize(1, 0.1f, 1);
    const Box plate(Vector3(0, 0, 0), plateSize);
    ShapeRef bodyShape = new BoxShape(bodyFrame.toWorldSpace(plate));

    // The plate is drawn where it collides: at its box's centre in the body
    // part's frame (the model is centred on its origin).
    ArticulatedModelRef bodyModel = ArticulatedModel::fromFile("cube.ifs", plateSize);
    bodyModel->setMaterial(material);
    if (bodyModel->partArray.size() > 0) {
        bodyModel->partArray[0].cframe = CoordinateFrame(bodyFrame.pointToWorldSpace(plateSize / 2));
    }

    addPart(bodyName, "", bodyFrame);
    addGraphics(bodyName, bodyModel, CoordinateFrame());
    addGeometry(bodyName, bodyShape, hopperBodyDensity);

    const Vector3 legOffsets[4] = {
        Vector3(0.55f, -1, 0.55f),
        Vector3(-0.55f, -1, 0.55f),
        Vector3(0.55f, -1, -0.55f),
        Vector3(-0.55f, -1, -0.55f),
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
    if (!inWorld || !hasPart(bodyName)) return;
    const Vector3 origin = part(bodyName)->frame().translation - bodyFrame.translation;
    rootPart->setFrame(CoordinateFrame(rootPart->frame().rotation, origin), true);
}

void HopperCharacter::hook() {}
