// WheeledCharacter: a long box body ("body", the root part) on three wheels,
// two centred on its sides near the front and one on its back edge, each on
// a universal joint at the wheel's centre. No servos:
// its controllers turn the front wheels with torques. Front is +z, left +x.
#pragma once

#include <string>

#include "G3D/CoordinateFrame.h"
#include "G3D/ReferenceCount.h"
#include "G3D/Vector3.h"
#include "character.h"

class WheeledCharacter;
typedef G3D::ReferenceCountedPointer<WheeledCharacter> WheeledCharacterRef;

class WheeledCharacter : public Character {
public:
    static const char* const bodyName;
    static const char* const leftFrontWheelName;
    static const char* const rightFrontWheelName;
    static const char* const backWheelName;

    // The body box's extent along x, y, z (world units).
    static const G3D::Vector3 bodyDimensions;
    // Shared by every wheeled robot; colours set by each constructor, and
    // the models copy it.
    static SuperShader::Material material;

    // A new robot with that entity name, built but not inserted.
    static WheeledCharacterRef create(const std::string& name);

    explicit WheeledCharacter(const std::string& name);
    ~WheeledCharacter() override;

    // Two parts of this robot pass through each other unless one is "body".
    void vetoContact(const std::string& partName, const vosk::EntityRef& other,
                     const std::string& otherPartName, const G3D::Vector3& position,
                     bool& vetoEvent, bool& vetoOtherEvent, bool& vetoConstraint,
                     bool& vetoOtherConstraint) override;

    // One wheel part under parentName at relativeFrame: a cylinder of the
    // radius whose axle runs width along the robot's x axis (expressed in the
    // part's axes through parentFrame x relativeFrame), density 300, with a
    // drawn cylinder along the part's y axis.
    void addWheel(const std::string& partName, const std::string& parentName,
                  const G3D::CoordinateFrame& parentFrame, const G3D::CoordinateFrame& relativeFrame,
                  const SuperShader::Material& material, float radius, float width);

protected:
    // The body, then the wheels left front, right front, back, with joints.
    void buildBody();
};
