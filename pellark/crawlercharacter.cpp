#include "crawlercharacter.h"

#include "G3D/Shape.h"
#include "G3D/g3dmath.h"
#include "robotsettings.h"
#include "vosk/articulatedmodel/articulatedmodel.h"

using namespace G3D;
using namespace RobotSettings;

const CrawlerCharacter::LegNames CrawlerCharacter::legNames[4] = {
    {"upperFrontLeftLeg", "upperFrontLeftJoint", "lowerFrontLeftLeg", "lowerFrontLeftJoint"},
    {"upperFrontRightLeg", "upperFrontRightJoint", "lowerFrontRightLeg", "lowerFrontRightJoint"},
    {"upperBackLeftLeg", "upperBackLeftJoint", "lowerBackLeftLeg", "lowerBackLeftJoint"},
    {"upperBackRightLeg", "upperBackRightJoint", "lowerBackRightLeg", "lowerBackRightJoint"},
};
const char* const CrawlerCharacter::bodyName = "body";
const Vector3 CrawlerCharacter::bodyDimensions(crawlerBodyX, crawlerBodyY, crawlerBodyZ);
SuperShader::Material CrawlerCharacter::material;

CrawlerCharacterRef CrawlerCharacter::create(const std::string& name) {
    return new CrawlerCharacter(name);
}

CrawlerCharacter::CrawlerCharacter(const std::string& name) : Character(name, bodyName) {
    paintRobotMaterial(material);
    buildBody();
}

CrawlerCharacter::~CrawlerCharacter() {}

void CrawlerCharacter::buildBody() {
    const float legLength = 2 * crawlerSegmentLength;
    const CoordinateFrame bodyFrame(Vector3(0, legLength, 0));

    // The box is drawn where the body collides (bodyFrame), so what is seen
    // is what is hit; the legs keep hanging from the hips below it.
    addBoxBody(bodyName, bodyFrame, bodyDimensions, material, crawlerBodyDensity);

    const float hipX = crawlerBodyX / 2 + 2 * crawlerLegRadius;
    const float hipZ = crawlerBodyZ / 2 - 2 * crawlerLegRadius;
    const Vector3 hipOffsets[4] = {
        Vector3(hipX, -legLength, hipZ),
        Vector3(-hipX, -legLength, hipZ),
        Vector3(hipX, -legLength, -hipZ),
        Vector3(-hipX, -legLength, -hipZ),
    };
    const CoordinateFrame kneeFrame(Vector3(0, -crawlerSegmentLength, 0));
    for (int leg = 0; leg < 4; ++leg) {
        const LegNames& n = legNames[leg];
        const CoordinateFrame hipFrame(hipOffsets[leg]);
        addUniversalJoint(n.upperPart, bodyName, n.hipJoint, bodyFrame, hipFrame);
        addBallJoint(n.lowerPart, n.upperPart, n.kneeJoint, bodyFrame * hipFrame, kneeFrame);
    }
}

void CrawlerCharacter::addUniversalJoint(const std::string& partName, const std::string& parentName,
                                         const std::string& jointName, const CoordinateFrame& parentFrame,
                                         const CoordinateFrame& relativeFrame) {
    addSegment(partName, parentName, parentFrame, relativeFrame, material, crawlerLegRadius,
               crawlerSegmentLength);
    const float lo = static_cast<float>(-inf());
    const float hi = static_cast<float>(inf());
    Entity::addUniversalJoint(jointName, parentName, partName, relativeFrame.rotation * Vector3(0, 1, 0),
                              relativeFrame.rotation * Vector3(0, 0, 1), relativeFrame.translation,
                              crawlerJointMaxTorque, lo, lo, hi, hi, crawlerJointDisplaySize);
    addServo(jointName, crawlerServoRateGain, crawlerServoErrorGain);
    servo(jointName)->setGoal(Vector3(0, 0, 0));
}

void CrawlerCharacter::addBallJoint(const std::string& partName, const std::string& parentName,
                                    const std::string& jointName, const CoordinateFrame& parentFrame,
                                    const CoordinateFrame& relativeFrame) {
    addSegment(partName, parentName, parentFrame, relativeFrame, material, crawlerLegRadius,
               crawlerSegmentLength);
    const float lo = static_cast<float>(-inf());
    const float hi = static_cast<float>(inf());
    const Matrix3& r = relativeFrame.rotation;
    Entity::addBallJoint(jointName, parentName, partName, r * Vector3(1, 0, 0), r * Vector3(0, 1, 0),
                         r * Vector3(0, 0, 1), relativeFrame.translation, crawlerJointMaxTorque, lo, lo, lo,
                         hi, hi, hi, crawlerJointDisplaySize);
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
