// The game's humanoid, its segmented controller and the levitation controller.
#include "humanoidcharacter.h"

#include <algorithm>
#include <cmath>

#include "G3D/UserInput.h"
#include "G3D/debugAssert.h"
#include "G3D/g3dmath.h"
#include "gamewindow.h"
#include "vosk/humanoid.h"

using namespace G3D;
using namespace vosk;

namespace {

// Returns false for both infinities and NaN, which is how an infinite target component is detected
// below.
bool isFiniteNumber(float v) { return std::isfinite(v); }

}  // namespace

// ---- HumanoidCharacter -----------------------------------------------------------

HumanoidCharacter::HumanoidCharacter(const std::string& name, const std::string& skeletonFile, bool flag,
                                     bool holdRestPose)
    : ASFCharacter(name, skeletonFile, flag, holdRestPose) {
    // Assigned before loadSkeleton and buildBody run, so the value is in place while the body is
    // made.
    defaultBoneThickness = HumanoidControlSettings::boneThickness;
    loadSkeleton(skeletonFile);
    buildBody();
}

HumanoidCharacterRef HumanoidCharacter::create(const std::string& name, const std::string& skeletonFile, bool flag,
                                               bool holdRestPose) {
    return HumanoidCharacterRef(new HumanoidCharacter(name, skeletonFile, flag, holdRestPose));
}

void HumanoidCharacter::setupGains() { setHumanoidGains(boneTable); }

void HumanoidCharacter::addCollisionExceptions(Bone* bone) {
    bone->neighbours.append("joint13");
    bone->neighbours.append("joint14");
}

// ---- LevitationController ------------------------------------------------------------

LevitationController::LevitationController(const EntityRef& entity, float errorGain, float rateGain,
                                           const Vector3& targetTranslation, const Vector3& targetEulerAngles)
    : targetTranslation(targetTranslation),
      targetEulerAngles(targetEulerAngles),
      entity(entity),
      errorGain(errorGain),
      rateGain(rateGain),
      m_lastTranslation(Vector3::inf()),
      m_lastEulerAngles(Vector3::inf()) {
    // Only a target exactly equal to Vector3::inf() is replaced; a target with only some infinite
    // components is kept, and onSimulation leaves those axes free.
    if (this->targetTranslation == Vector3::inf()) this->targetTranslation = entity->frame().translation;
    if (this->targetEulerAngles == Vector3::inf()) this->targetEulerAngles = toEulerAngles(entity->frame());
}

LevitationController::~LevitationController() { entity = nullptr; }

Vector3 LevitationController::toEulerAngles(const CoordinateFrame& frame) {
    Matrix3 r = frame.rotation;
    // Orthonormalised first, so drift in the stored rotation does not skew the extracted angles.
    r.orthonormalize();
    float x = 0, y = 0, z = 0;
    r.toEulerAnglesXYZ(x, y, z);
    return Vector3(x, y, z);
}

Matrix3 LevitationController::fromEulerAngles(const Vector3& angles) {
    return Matrix3::fromEulerAnglesXYZ(angles.x, angles.y, angles.z);
}

void LevitationController::onSimulation(double /*rdt*/, double /*sdt*/, double /*idt*/) {
    debugPrintf("LevitationController::onSimulation\n");
    const CoordinateFrame& frame = entity->frame();
    const Vector3 currTranslation = frame.translation;
    const Vector3 currRotation = toEulerAngles(frame);

    const Vector3 transError = targetTranslation - currTranslation;
    // The rate term is the displacement since the previous call, not divided by any time step; on
    // the first call it is zero because the stored value is still inf.
    const Vector3 velocity =
        (m_lastTranslation == Vector3::inf()) ? Vector3(0, 0, 0) : currTranslation - m_lastTranslation;
    Vector3 force = transError * errorGain + velocity * rateGain;
    for (int a = 0; a < 3; ++a) {
        // Scaling by the target's own component zeroes each axis whose target is 0 and weights the
        // rest by the target. With the segmented controller's target (0, levitationHeight, 0),
        // only y is pushed, by levitationHeight x (errorGain x (height - y) + rateGain x (y -
        // lastY)).
        force[a] *= targetTranslation[a];
        // An infinite target component makes the product inf or NaN, so that axis is reset to zero
        // after scaling.
        if (!isFiniteNumber(targetTranslation[a])) force[a] = 0;
    }

    // The orientation term: computed, not applied.
    const Vector3 rotError = targetEulerAngles - currRotation;
    const Vector3 angularChange =
        (m_lastEulerAngles == Vector3::inf()) ? Vector3(0, 0, 0) : currRotation - m_lastEulerAngles;
    Vector3 torque = (rotError * errorGain + angularChange * rateGain) * HumanoidControlSettings::levitationTorqueFactor;
    for (int a = 0; a < 3; ++a) {
        if (!isFiniteNumber(targetEulerAngles[a])) torque[a] = 0;
        // Each component is cut to plus or minus levitationMaxTorque after the non-finite axes are
        // zeroed.
        torque[a] = std::max(-HumanoidControlSettings::levitationMaxTorque,
                             std::min(HumanoidControlSettings::levitationMaxTorque, torque[a]));
    }
    lastTorque = torque;

    // The force goes to the Head part, while the error is measured from the entity's own frame.
    entity->addForce("Head", force);
    m_lastTranslation = currTranslation;
    m_lastEulerAngles = currRotation;
}

// ---- SegmentedHumanoidController ------------------------------------------------------

const char* const SegmentedHumanoidController::spineJoints[6] = {"PelvisLowerBack", "LowerBackChest", "Chestback3",
                                                                  "back3Neck",       "NeckHead",       "Headjoint7"};
const char* const SegmentedHumanoidController::legJoints[4] = {"PelvisLeftHip", "PelvisRightHip", "LeftHipLeftKnee",
                                                               "RightHipRightKnee"};

namespace {

// Refuses a humanoid whose skeleton did not give the joints the controller
// drives or the parts it and the levitation push, before anything else.
void requireControlledBody(const HumanoidCharacter& humanoid) {
    // Throws on the first missing name, checking spine joints, then leg joints, then parts, so one
    // problem is reported per construction.
    const auto refuse = [&humanoid](const std::string& what) {
        throw SkeletonFileError(humanoid.skeletonFile,
                                "the humanoid's skeleton has no " + what + " for the segmented control");
    };
    const auto requireJoints = [&](const auto& joints) {
        for (const char* joint : joints) {
            // A joint counts as present only if a servo is registered under its name, since the
            // controller drives these joints only through servos.
            if (!humanoid.servos.containsKey(joint)) refuse("joint '" + std::string(joint) + "'");
        }
    };
    requireJoints(SegmentedHumanoidController::spineJoints);
    requireJoints(SegmentedHumanoidController::legJoints);
    for (const char* part : {"Pelvis", "Head"}) {
        if (!humanoid.hasPart(part)) refuse("part '" + std::string(part) + "'");
    }
}

}  // namespace

SegmentedHumanoidController::SegmentedHumanoidController(const HumanoidCharacterRef& humanoid)
    : windowWidth(static_cast<float>(gameWindowWidth())),
      windowHeight(static_cast<float>(gameWindowHeight())),
      humanoid(humanoid) {
    // Runs first in the body, so a refused humanoid gets no servo goals and no levitation
    // controller is allocated.
    requireControlledBody(*humanoid);
    for (const char* joint : spineJoints) {
        // Goals are set only here; onUserInput touches only hips and knees, so the spine stays at
        // zero.
        if (Entity::Servo* s = humanoid->servo(joint)) s->setGoal(Vector3(0, 0, 0));
    }
    // Owned by this controller and deleted in its destructor. The target fixes only y, and the
    // zero Euler angles feed the torque that is computed but not applied.
    levitation = new LevitationController(
        EntityRef(humanoid), HumanoidControlSettings::levitationErrorGain,
        HumanoidControlSettings::levitationRateGain, Vector3(0, HumanoidControlSettings::levitationHeight, 0),
        Vector3(0, 0, 0));
}

SegmentedHumanoidController::~SegmentedHumanoidController() { delete levitation; }

void SegmentedHumanoidController::onSimulation(double rdt, double sdt, double idt) {
    CharacterController::onSimulation(rdt, sdt, idt);
    levitation->onSimulation(rdt, sdt, idt);
}

std::string SegmentedHumanoidController::limbAt(const UserInput& ui) {
    // Splits at half the window width as read at construction; a window resized later is still
    // split at the old middle.
    return ui.mouseXY().x < windowWidth * 0.5f ? "PelvisLeftHip" : "PelvisRightHip";
}

Vector3 SegmentedHumanoidController::limbRotation(const UserInput& ui, const std::string& jointName) {
    const float w = windowWidth;
    const float h = windowHeight;
    const Vector2 mouse = ui.mouseXY();
    // dy is measured from the window's vertical middle and is positive below it, since window y
    // grows downward.
    const float dy = mouse.y - h * 0.5f;
    // Choice: each leg, its knee included, is measured from the centre of its
    // own half of the window, rather than the left knee from the right half's
    // centre like every joint but the left hip. From there the left knee bent
    // fully (its 90-degree cap) wherever the mouse stood on the left half, so
    // the left leg could never be placed straight.
    const bool left = (jointName == "PelvisLeftHip" || jointName == "LeftHipLeftKnee");
    const float dx = mouse.x - w * (left ? 0.25f : 0.75f);
    if (jointName == "PelvisLeftHip" || jointName == "PelvisRightHip") {
        // Hip angles are signed fractions of maxLegAngleDegrees. In a 1024-wide window with the
        // mouse at x = 0, dx = 0 - 256 = -256, so sideways = -256 / 512 = -0.5 of the maximum. At
        // the top edge, dy = -h/2 gives forward = -0.5 of it too.
        const double sideways = dx / (w * 0.5) * HumanoidControlSettings::maxLegAngleDegrees;
        const double forward = dy / h * HumanoidControlSettings::maxLegAngleDegrees;
        // Forward is negated into the x goal, and the same sideways angle is used for both y and
        // z.
        return Vector3(static_cast<float>(toRadians(-forward)), static_cast<float>(toRadians(sideways)),
                       static_cast<float>(toRadians(sideways)));
    }
    if (jointName == "RightHipRightKnee" || jointName == "LeftHipLeftKnee") {
        const double squared = double(dx) * dx + double(dy) * dy;
        // bend is the squared distance over the window diagonal, r^2 / sqrt(w^2 + h^2). In a 1024
        // x 768 window the diagonal is 1280, so a mouse 256 pixels from its half's centre gives
        // 65536 / 1280 = 51.2 degrees, and the centre itself gives 0, a straight knee.
        double bend = std::sqrt(squared * squared / (double(w) * w + double(h) * h));
        // The cap keeps a far-off mouse from asking for more than maxLegAngleDegrees of bend.
        bend = std::min(bend, double(HumanoidControlSettings::maxLegAngleDegrees));
        return Vector3(static_cast<float>(toRadians(-bend)), 0, 0);
    }
    return Vector3(0, 0, 0);
}

void SegmentedHumanoidController::onUserInput(UserInput& ui) {
    const std::string limb = limbAt(ui);
    Entity::Servo* servo = humanoid->servo(limb);
    // Acts only while space is held and the hovered hip has a servo; this hip, the other hip and
    // the same side's knee are set together.
    if (ui.keyPressed(' ') && servo) {
        servo->setGoal(limbRotation(ui, limb));
        const bool left = (limb == "PelvisLeftHip");
        const std::string otherHip = left ? "PelvisRightHip" : "PelvisLeftHip";
        const std::string knee = left ? "LeftHipLeftKnee" : "RightHipRightKnee";
        // Setting the other hip to zero means only the leg under the mouse is posed at a time.
        if (Entity::Servo* s = humanoid->servo(otherHip)) s->setGoal(Vector3(0, 0, 0));
        if (Entity::Servo* s = humanoid->servo(knee)) s->setGoal(limbRotation(ui, knee));
    }

    // Mass scales the push and the twist, so both grow with the humanoid's weight.
    const float m = humanoid->mass();
    // An else-if chain: only the first held key among y, h, v, n, g and j acts in a given call;
    // the space handling above is independent of it.
    if (ui.keyPressed('y')) {
        humanoid->addForce("Pelvis", Vector3(0, 0, HumanoidControlSettings::pushForcePerMass * m));
    } else if (ui.keyPressed('h')) {
        humanoid->addForce("Pelvis", Vector3(0, 0, -HumanoidControlSettings::pushForcePerMass * m));
    } else if (ui.keyPressed('v')) {
        humanoid->addTorque("Pelvis", Vector3(0, HumanoidControlSettings::twistTorquePerMass * m, 0));
    } else if (ui.keyPressed('n')) {
        humanoid->addTorque("Pelvis", Vector3(0, -HumanoidControlSettings::twistTorquePerMass * m, 0));
    } else if (ui.keyPressed('g')) {
        if (Entity::Servo* s = humanoid->servo("LeftHipLeftKnee")) s->setGoal(Vector3(0, 0, 0));
    } else if (ui.keyPressed('j')) {
        if (Entity::Servo* s = humanoid->servo("RightHipRightKnee")) s->setGoal(Vector3(0, 0, 0));
    }
}
