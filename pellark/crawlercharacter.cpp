/*
 * Builds the four-legged crawler: a box body at hip height on the root part, then, for each leg,
 * an upper capsule on a universal hip and a lower capsule on a ball knee. Every joint gets a servo
 * of its own name with goal zero. The static legNames table supplies these names, so the
 * controller can find the servos from the same table. Contacts between leg segments are vetoed
 * through Character's shared filter.
 */
#include "crawlercharacter.h"

#include "G3D/Shape.h"
#include "G3D/g3dmath.h"
#include "robotsettings.h"
#include "vosk/articulatedmodel/articulatedmodel.h"

using namespace G3D;
using namespace RobotSettings;

// Rows follow the Leg enum, and legSides in buildBody uses the same order.
const CrawlerCharacter::LegNames CrawlerCharacter::legNames[4] = {
    {"upperFrontLeftLeg", "upperFrontLeftJoint", "lowerFrontLeftLeg", "lowerFrontLeftJoint"},
    {"upperFrontRightLeg", "upperFrontRightJoint", "lowerFrontRightLeg", "lowerFrontRightJoint"},
    {"upperBackLeftLeg", "upperBackLeftJoint", "lowerBackLeftLeg", "lowerBackLeftJoint"},
    {"upperBackRightLeg", "upperBackRightJoint", "lowerBackRightLeg", "lowerBackRightJoint"},
};
const char* const CrawlerCharacter::bodyName = "body";
const Vector3 CrawlerCharacter::bodyDimensions(crawlerBodyX, crawlerBodyY, crawlerBodyZ);
// One material for all crawlers, repainted by each constructor before any model copies it.
SuperShader::Material CrawlerCharacter::material;

CrawlerCharacterRef CrawlerCharacter::create(const std::string& name) {
    return new CrawlerCharacter(name);
}

CrawlerCharacter::CrawlerCharacter(const std::string& name) : Character(name, bodyName) {
    // Painting comes before buildBody, because the builders hand material to the models.
    paintRobotMaterial(material);
    buildBody();
}

CrawlerCharacter::~CrawlerCharacter() {}

void CrawlerCharacter::buildBody() {
    // The legs hang from the hips, a leg's length below the body part's
    // origin; the body box sits at the height of the hips and is drawn where
    // it collides.
    const float hipY = -2 * crawlerSegmentLength;
    addBoxBody(bodyName, CoordinateFrame(Vector3(0, hipY, 0)), bodyDimensions, material, crawlerBodyDensity);

    // A leg hangs beside the box, its capsule touching the box's side. The
    // hip is the top of the leg's axis: the leg's rounded top reaches the
    // box's side however the leg turns about it.
    const float hipX = crawlerBodyX / 2 + 2 * crawlerLegRadius;
    const float hipZ = crawlerBodyZ / 2 - 2 * crawlerLegRadius;
    // Signs per leg in legNames order: +x is left and +z is front; y stays 1 so every hip keeps
    // hipY.
    const Vector3 legSides[4] = {Vector3(1, 1, 1), Vector3(-1, 1, 1), Vector3(1, 1, -1), Vector3(-1, 1, -1)};
    // The knee sits one segment below the upper part's origin, at the end of the upper capsule.
    const CoordinateFrame kneeFrame(Vector3(0, -crawlerSegmentLength, 0));
    for (int leg = 0; leg < 4; ++leg) {
        const LegNames& n = legNames[leg];
        // upperFrame is relative to the body and is passed as the lower segment's parentFrame.
        const CoordinateFrame upperFrame(legSides[leg] * Vector3(hipX, hipY, hipZ));
        // The body is the root, so its frame relative to the root is the identity.
        addUniversalJoint(n.upperPart, bodyName, n.hipJoint, CoordinateFrame(), upperFrame);
        addBallJoint(n.lowerPart, n.upperPart, n.kneeJoint, upperFrame, kneeFrame);
    }
}

void CrawlerCharacter::addUniversalJoint(const std::string& partName, const std::string& parentName,
                                         const std::string& jointName, const CoordinateFrame& parentFrame,
                                         const CoordinateFrame& relativeFrame) {
    addLegSegment(partName, parentName, jointName, parentFrame, relativeFrame, UNIVERSAL);
}

void CrawlerCharacter::addBallJoint(const std::string& partName, const std::string& parentName,
                                    const std::string& jointName, const CoordinateFrame& parentFrame,
                                    const CoordinateFrame& relativeFrame) {
    addLegSegment(partName, parentName, jointName, parentFrame, relativeFrame, BALL);
}

void CrawlerCharacter::addLegSegment(const std::string& partName, const std::string& parentName,
                                     const std::string& jointName, const CoordinateFrame& parentFrame,
                                     const CoordinateFrame& relativeFrame, JointKind kind) {
    // The segment's part must exist before a joint can link it to parentName.
    addSegment(partName, parentName, parentFrame, relativeFrame, material, crawlerLegRadius,
               crawlerSegmentLength);
    // Infinite limits on every axis leave the joints unlimited.
    const float lo = static_cast<float>(-inf());
    const float hi = static_cast<float>(inf());
    // The crawler's frames have no rotation, so r is the identity and the hip axes are y
    // (vertical) and z (forward).
    const Matrix3& r = relativeFrame.rotation;
    if (kind == UNIVERSAL) {
        Entity::addUniversalJoint(jointName, parentName, partName, r * Vector3(0, 1, 0), r * Vector3(0, 0, 1),
                                  relativeFrame.translation, crawlerJointMaxTorque, lo, lo, hi, hi,
                                  crawlerJointDisplaySize);
    } else {
        Entity::addBallJoint(jointName, parentName, partName, r * Vector3(1, 0, 0), r * Vector3(0, 1, 0),
                             r * Vector3(0, 0, 1), relativeFrame.translation, crawlerJointMaxTorque, lo, lo,
                             lo, hi, hi, hi, crawlerJointDisplaySize);
    }
    // The servo shares the joint's name; a zero goal holds the pose the parts were built in.
    addServo(jointName, crawlerServoRateGain, crawlerServoErrorGain);
    servo(jointName)->setGoal(Vector3(0, 0, 0));
}

void CrawlerCharacter::vetoContact(const std::string& partName, const vosk::EntityRef& other,
                                   const std::string& otherPartName, const Vector3& /*position*/,
                                   bool& vetoEvent, bool& vetoOtherEvent, bool& vetoConstraint,
                                   bool& vetoOtherConstraint) {
    vetoLimbContacts(bodyName, partName, other, otherPartName, vetoEvent, vetoOtherEvent, vetoConstraint,
                     vetoOtherConstraint);
}
