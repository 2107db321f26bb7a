// Character: the base of every robot of the game, an always-simulated,
// never-ground Entity with the limb builder its subclasses share.
#pragma once

#include <string>

#include "G3D/CoordinateFrame.h"
#include "G3D/ReferenceCount.h"
#include "G3D/Vector3.h"
#include "vosk/articulatedmodel/supershader.h"
#include "vosk/entity.h"

class Character : public vosk::Entity {
public:
    // name: the entity's name; rootPartName: "body" for the crawler and the
    // wheeled robot, "root" for the hopper and the skeleton-file robots.
    Character(const std::string& name, const std::string& rootPartName);
    ~Character() override;

    // World position of the root part's origin (world units).
    virtual const G3D::Vector3& position();

    // Adds the limb partName under parentName at relativeFrame (relative to
    // the parent): a capsule of radius 2 x r running length down from the
    // part's origin, drawn as that capsule (a cylinder with rounded ends).
    // parentFrame is the parent's frame relative to the robot's root, used
    // only to express "down" in the new part's axes. Capsule density 1000. Only before the
    // robot is inserted into the World.
    virtual void addSegment(const std::string& partName, const std::string& parentName,
                            const G3D::CoordinateFrame& parentFrame,
                            const G3D::CoordinateFrame& relativeFrame,
                            const SuperShader::Material& material, float r, float length);

protected:
    // The robots' paint: blue diffuse, no emission, specular (0, 0.7, 1).
    static void paintRobotMaterial(SuperShader::Material& material);
    // Gives part partName a box of size dimensions centred at boxFrame (part
    // space): collision geometry of that density, drawn as "cube.ifs" with
    // material where it collides.
    void addBoxBody(const std::string& partName, const G3D::CoordinateFrame& boxFrame,
                    const G3D::Vector3& dimensions, const SuperShader::Material& material, float density);
    // Vetoes whole every contact between two parts of this robot when neither
    // is bodyPartName (limbs pass through each other, not through the body).
    void vetoLimbContacts(const std::string& bodyPartName, const std::string& partName,
                          const vosk::EntityRef& other, const std::string& otherPartName, bool& vetoEvent,
                          bool& vetoOtherEvent, bool& vetoConstraint, bool& vetoOtherConstraint) const;
};

typedef G3D::ReferenceCountedPointer<Character> CharacterRef;
