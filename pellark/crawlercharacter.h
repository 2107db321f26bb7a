// CrawlerCharacter: the four-legged robot. A flat box body ("body", the root
// part) with four legs of two segments each; universal hips and ball knees,
// every joint driven by a servo of the same name. Front is +z, left +x, up +y.
#pragma once

#include <string>

#include "G3D/CoordinateFrame.h"
#include "G3D/ReferenceCount.h"
#include "G3D/Vector3.h"
#include "character.h"

class CrawlerCharacter;
typedef G3D::ReferenceCountedPointer<CrawlerCharacter> CrawlerCharacterRef;

class CrawlerCharacter : public Character {
public:
    // Part and joint names of one leg.
    struct LegNames {
        const char* upperPart;
        const char* hipJoint;
        const char* lowerPart;
        const char* kneeJoint;
    };
    enum Leg { FRONT_LEFT = 0, FRONT_RIGHT = 1, BACK_LEFT = 2, BACK_RIGHT = 3 };
    // Indexed by Leg.
    static const LegNames legNames[4];
    static const char* const bodyName;

    // The body box's extent along x, y, z (world units).
    static const G3D::Vector3 bodyDimensions;
    // Shared by every crawler's body and legs; its colours are set by each
    // constructor, and the models copy it.
    static SuperShader::Material material;

    // A new crawler with that entity name, built but not inserted.
    static CrawlerCharacterRef create(const std::string& name);

    explicit CrawlerCharacter(const std::string& name);
    ~CrawlerCharacter() override;

    // Two leg segments of this crawler pass through each other: every flag is
    // set when other is this crawler and neither part is "body".
    void vetoContact(const std::string& partName, const vosk::EntityRef& other,
                     const std::string& otherPartName, const G3D::Vector3& position,
                     bool& vetoEvent, bool& vetoOtherEvent, bool& vetoConstraint,
                     bool& vetoOtherConstraint) override;

protected:
    // The body, then the legs front left, front right, back left, back right.
    void buildBody();
    // One upper segment on a universal hip (first axis vertical, second
    // forward) with its servo. Frames without rotation; relativeFrame's
    // translation is the anchor in the parent's frame.
    void addUniversalJoint(const std::string& partName, const std::string& parentName,
                           const std::string& jointName, const G3D::CoordinateFrame& parentFrame,
                           const G3D::CoordinateFrame& relativeFrame);
    // One lower segment on a ball knee with its servo.
    void addBallJoint(const std::string& partName, const std::string& parentName,
                      const std::string& jointName, const G3D::CoordinateFrame& parentFrame,
                      const G3D::CoordinateFrame& relativeFrame);

private:
    enum JointKind { UNIVERSAL, BALL };
    // The segment, its joint of that kind (axes: the relative frame's
    // rotation of the kind's axes; unlimited) and its servo aimed at 0.
    void addLegSegment(const std::string& partName, const std::string& parentName,
                       const std::string& jointName, const G3D::CoordinateFrame& parentFrame,
                       const G3D::CoordinateFrame& relativeFrame, JointKind kind);
};
