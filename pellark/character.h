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
    // the parent): a capsule of radius 2 x r and a drawn cylinder of radii
    // 2 x r, both running length down from the part's origin. parentFrame is
    // the parent's frame relative to the robot's root, used only to express
    // "down" in the new part's axes. Capsule density 1000. Only before the
    // robot is inserted into the World.
    virtual void addSegment(const std::string& partName, const std::string& parentName,
                            const G3D::CoordinateFrame& parentFrame,
                            const G3D::CoordinateFrame& relativeFrame,
                            const SuperShader::Material& material, float r, float length);
};

typedef G3D::ReferenceCountedPointer<Character> CharacterRef;
