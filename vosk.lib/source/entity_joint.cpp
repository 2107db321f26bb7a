// Joints and the servos that drive them.
#include "vosk/entity.h"

#include "G3D/debugAssert.h"
#include "G3D/g3dmath.h"
#include "G3D/stringutils.h"
#include "vosk/odehelper.h"
#include "vosk/world.h"
#include "vosk/settings.h"

using namespace G3D;

namespace vosk {

// ---- Building joints on the entity ---------------------------------------------------

Entity::Part* Entity::jointPart(const std::string& partName) {
    // "World" stands for the static world and maps to null, which ODE then gets as body 0. An
    // unknown part name also yields null and so is treated like the World.
    if (partName == "World") {
        return nullptr;
    }
    return parts[partName];
}

Entity::JointSides Entity::beginJoint(const std::string& part1Name, const std::string& part2Name,
                                      bool bothParts) {
    // allowed is false only when building is barred. The part checks are debug assertions, so in
    // release builds two null sides still come back allowed.
    if (! buildingAllowed()) {
        return JointSides{false, nullptr, nullptr};
    }
    Part* const part1 = jointPart(part1Name);
    Part* const part2 = jointPart(part2Name);
    // bothParts demands a real part on each side; otherwise one side may be the World.
    if (bothParts) {
        debugAssertM(part1 && part2, "At least one part must not be the World");
    } else {
        debugAssertM(part1 || part2, "At least one part must not be the World");
    }
    return JointSides{true, part1, part2};
}

void Entity::addHingeJoint(const std::string& jointName, const std::string& part1Name,
                           const std::string& part2Name, const Vector3& axis, const Vector3& anchor,
                           float loLimit, float hiLimit, float maxTorque, float displaySize) {
    // The hinge checks its parts even on an entity that is not simulated.
    const auto [allowed, part1, part2] = beginJoint(part1Name, part2Name, false);
    if (! allowed) {
        return;
    }
    // A non-simulated entity gets no hinge and no error, after the building checks above.
    if (! m_isSimulated) {
        return;
    }
    // A hinge keeps its single limit in the x of each limit vector and has no second axis.
    joints.add(jointName, new Joint(jointName, Joint::HINGE, part1, part2, anchor, maxTorque,
                                    Vector3(loLimit, 0, 0), Vector3(hiLimit, 0, 0), axis,
                                    Vector3::zero(), displaySize));
}

void Entity::addUniversalJoint(const std::string& jointName, const std::string& part1Name,
                               const std::string& part2Name, const Vector3& axis1, const Vector3& axis2,
                               const Vector3& anchor, float maxTorque, float loLimit1, float loLimit2,
                               float hiLimit1, float hiLimit2, float displaySize) {
    // Here the simulation check comes before beginJoint, so a non-simulated entity skips the
    // building checks entirely.
    if (! m_isSimulated) {
        return;
    }
    const auto [allowed, part1, part2] = beginJoint(part1Name, part2Name, false);
    if (! allowed) {
        return;
    }
    // Axis 1's limits go in x and axis 2's in y.
    joints.add(jointName, new Joint(jointName, Joint::UNIVERSAL, part1, part2, anchor, maxTorque,
                                    Vector3(loLimit1, loLimit2, 0), Vector3(hiLimit1, hiLimit2, 0),
                                    axis1, axis2, displaySize));
}

void Entity::addBallJoint(const std::string& jointName, const std::string& part1Name,
                          const std::string& part2Name, const Vector3& bsAxis1, const Vector3& bsAxis2,
                          const Vector3& bsAxis3, const Vector3& anchor, float maxTorque, float loLimitX,
                          float loLimitY, float loLimitZ, float hiLimitX, float hiLimitY, float hiLimitZ,
                          float displaySize) {
    if (! m_isSimulated) {
        return;
    }
    const auto [allowed, part1, part2] = beginJoint(part1Name, part2Name, false);
    if (! allowed) {
        return;
    }
    // The Euler motor ties its axes to body 1 and body 2, and ODE rejects a
    // ball joint with the static world on either side.
    debugAssertM(part1 && part2, "A ball joint needs a part on both sides, not the World.");
    if (part1 == nullptr || part2 == nullptr) {
        return;
    }

    using G3D::abs;
    debugAssertM(abs(bsAxis1.direction().dot(bsAxis2.direction())) < 0.8, "Axes must be approximately orthogonal.");
    debugAssertM(abs(bsAxis2.direction().dot(bsAxis3.direction())) < 0.8, "Axes must be approximately orthogonal.");
    debugAssertM(abs(bsAxis1.direction().dot(bsAxis3.direction())) < 0.8, "Axes must be approximately orthogonal.");
    // Right-handed here means axis1 x axis2 points along axis3, not against it.
    debugAssertM(bsAxis1.cross(bsAxis2).dot(bsAxis3) > 0, "Axes must right-handed (axis3 = axis1 x axis2)");

    const Vector3 a1 = bsAxis1.direction();
    const Vector3 u2 = bsAxis2.direction();
    // axis2 is made exactly perpendicular to axis1 by removing its axis1 component; axis3 is not
    // stored. Example: a1=(1,0,0) and u2=(0.6,0.8,0) leave (0,0.8,0), normalised to (0,1,0).
    const Vector3 a2 = (u2 - a1 * a1.dot(u2)).direction();
    joints.add(jointName, new Joint(jointName, Joint::BALL, part1, part2, anchor, maxTorque,
                                    Vector3(loLimitX, loLimitY, loLimitZ),
                                    Vector3(hiLimitX, hiLimitY, hiLimitZ), a1, a2, displaySize));
}

void Entity::addSliderJoint(const std::string& jointName, const std::string& part1Name,
                            const std::string& part2Name, const Vector3& axis, float maxTorque,
                            float loLimit, float hiLimit, float displaySize) {
    if (! m_isSimulated) {
        return;
    }
    // Both sides of a slider must be parts (the message is the other
    // builders' one).
    const auto [allowed, part1, part2] = beginJoint(part1Name, part2Name, true);
    if (! allowed) {
        return;
    }
    // A slider has no anchor, so zero is stored; its axis is normalised here.
    joints.add(jointName, new Joint(jointName, Joint::SLIDER, part1, part2, Vector3::zero(), maxTorque,
                                    Vector3(loLimit, 0, 0), Vector3(hiLimit, 0, 0), axis.direction(),
                                    Vector3::zero(), displaySize));
}

void Entity::setHingeVelocity(const std::string& jointName, float velocity) {
    Joint* joint = joints[jointName];
    // Outside the World there is no ODE joint, and ODE aborts on a null one.
    if (joint == nullptr || joint->ID == 0) {
        return;
    }
    // A joint of another type asserts in debug builds and is left untouched.
    debugAssertM((dJointGetType(joint->ID) == dJointTypeHinge),
                 format("Joint '%s' is not a hinge.", joint->name.c_str()));
    if (dJointGetType(joint->ID) != dJointTypeHinge) {
        return;
    }
    // ODE wakes no body for a motor.
    enable();
    // This sets only the target speed; the force cap is the one setMaxTorque applied in
    // createGeometry.
    dJointSetHingeParam(joint->ID, dParamVel, velocity);
}

void Entity::addServo(const std::string& jointName, float rateGain, float errorGain) {
    Joint* joint = joints[jointName];
    if (joint == nullptr) {
        return;
    }
    // The servo is keyed by the joint's name, and the joint must already exist.
    servos.add(jointName, new Servo(joint, rateGain, errorGain));
}

void Entity::addSliderServo(const std::string& jointName, float rateGain, float errorGain) {
    Joint* joint = joints[jointName];
    if (joint == nullptr) {
        return;
    }
    // The joint's type is not checked here.
    servos.add(jointName, new SliderServo(joint, rateGain, errorGain));
}

// ---- Joint ---------------------------------------------------------------------------------

Entity::Joint::Joint(const std::string& n, Type type, Part* p1, Part* p2, const Vector3& anchor,
                     float maxT, const Vector3& lo, const Vector3& hi, const Vector3& a1,
                     const Vector3& a2, float size)
    : name(n),
      jointType(type),
      part1(p1),
      part2(p2),
      m_anchor(anchor),
      axis1(a1),
      axis2(a2),
      loLimit(lo),
      hiLimit(hi),
      maxTorque(maxT),
      displaySize(size) {}

Entity::Joint::~Joint() {
    // destroyGeometry must run before a joint is deleted, since that is what resets ID to 0.
    debugAssertM(ID == 0, "Destroyed a joint that still had ODE geometry");
}

int Entity::Joint::numAxes() const {
    // These are the driven axes per type; Servo::update loops over this many.
    switch (jointType) {
    case BALL:
        return 3;
    case HINGE:
        return 1;
    case UNIVERSAL:
        return 2;
    case SLIDER:
        return 1;
    }
    debugAssertM(false, "Invalid jointType.");
    return 0;
}

namespace {

// Indexed by axis number, so axis i of a motor or universal joint uses ODE's i-th parameter of
// each kind.
const int velocityParam[3] = {dParamVel, dParamVel2, dParamVel3};
const int fmaxParam[3] = {dParamFMax, dParamFMax2, dParamFMax3};
const int loStopParam[3] = {dParamLoStop, dParamLoStop2, dParamLoStop3};
const int hiStopParam[3] = {dParamHiStop, dParamHiStop2, dParamHiStop3};

}  // namespace

void Entity::Joint::createGeometry() {
    // Anchor and axes are stored in part1's local frame. With the World as part1, the identity
    // frame makes them world coordinates. Example: part1 at (0,2,0), unrotated, with m_anchor
    // (0,0,1) gives a world anchor of (0,2,1).
    const CoordinateFrame F = part1 ? part1->frame() : CoordinateFrame();
    const dBodyID body1 = part1 ? part1->body : 0;
    const dBodyID body2 = part2 ? part2->body : 0;
    debugAssertM(ID == 0, "Geometry was already created.");

    const Vector3 anchor = F.pointToWorldSpace(m_anchor);
    const Vector3 wAxis1 = F.rotation * axis1;
    const Vector3 wAxis2 = F.rotation * axis2;
    const dWorldID world = World::instance()->odeWorld();

    switch (jointType) {
    case BALL: {
        ID = dJointCreateBall(world, 0);
        dJointAttach(ID, body1, body2);
        dJointSetBallAnchor(ID, anchor.x, anchor.y, anchor.z);
        // A separate angular motor on the same two bodies carries the ball joint's limits and
        // velocities.
        motorID = dJointCreateAMotor(world, 0);
        dJointAttach(motorID, body1, body2);
        dJointSetAMotorMode(motorID, dAMotorEuler);
        // In Euler mode ODE derives axis 1 from axes 0 and 2 (and rejects
        // setting it).
        const Vector3 x = F.rotation.getColumn(0);
        const Vector3 z = F.rotation.getColumn(2);
        dJointSetAMotorAxis(motorID, 0, 1, x.x, x.y, x.z);
        dJointSetAMotorAxis(motorID, 2, 2, z.x, z.y, z.z);
        // Two passes, so no low stop is refused for lying above a high stop
        // that is not set yet.
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < 3; ++i) {
                dJointSetAMotorParam(motorID, loStopParam[i], loLimit[i]);
                dJointSetAMotorParam(motorID, hiStopParam[i], hiLimit[i]);
            }
        }
        break;
    }
    case HINGE:
        ID = dJointCreateHinge(world, 0);
        dJointAttach(ID, body1, body2);
        setHingeAxis(ID, wAxis1);
        setHingeAnchor(ID, anchor);
        debugAssert(maxTorque >= 0);
        dJointSetHingeParam(ID, dParamLoStop, loLimit.x);
        dJointSetHingeParam(ID, dParamHiStop, hiLimit.x);
        // Zero bounce makes a stop absorb motion instead of rebounding.
        dJointSetHingeParam(ID, dParamBounce, 0);
        break;
    case UNIVERSAL:
        ID = dJointCreateUniversal(world, 0);
        dJointAttach(ID, body1, body2);
        setUniversalAxes(ID, wAxis1, wAxis2);
        setUniversalAnchor(ID, anchor);
        debugAssert(maxTorque >= 0);
        dJointSetUniversalParam(ID, dParamLoStop, loLimit.x);
        dJointSetUniversalParam(ID, dParamHiStop, hiLimit.x);
        dJointSetUniversalParam(ID, dParamLoStop2, loLimit.y);
        dJointSetUniversalParam(ID, dParamHiStop2, hiLimit.y);
        dJointSetUniversalParam(ID, dParamBounce, 0);
        break;
    case SLIDER:
        ID = dJointCreateSlider(world, 0);
        dJointAttach(ID, body1, body2);
        dJointSetSliderAxis(ID, wAxis1.x, wAxis1.y, wAxis1.z);
        dJointSetSliderParam(ID, dParamLoStop, loLimit.x);
        dJointSetSliderParam(ID, dParamHiStop, hiLimit.x);
        dJointSetSliderParam(ID, dParamBounce, 0);
        break;
    default:
        debugAssertM(false, "Internal error: illegal Joint type");
        return;
    }
    // Every type takes its motor limit here, once.
    setMaxTorque(maxTorque);
}

void Entity::Joint::destroyGeometry() {
    // A second call asserts but otherwise only resets both IDs to 0 again.
    debugAssertM(ID != 0, "Geometry was already destroyed.");
    if (ID != 0) {
        dJointDestroy(ID);
    }
    // Only ball joints create a motor, so motorID stays 0 for every other type.
    if (motorID != 0) {
        dJointDestroy(motorID);
    }
    ID = 0;
    motorID = 0;
}

void Entity::Joint::setMaxTorque(float value) {
    // Without an ODE joint, the value is dropped; the maxTorque field is what createGeometry
    // applies.
    if (ID == 0) {
        return;
    }
    switch (jointType) {
    case BALL:
        for (int i = 0; i < 3; ++i) {
            // All three motor axes share the same cap.
            dJointSetAMotorParam(motorID, fmaxParam[i], value);
        }
        break;
    case HINGE:
        dJointSetHingeParam(ID, dParamFMax, value);
        break;
    case UNIVERSAL:
        dJointSetUniversalParam(ID, dParamFMax, value);
        dJointSetUniversalParam(ID, dParamFMax2, value);
        break;
    case SLIDER:
        dJointSetSliderParam(ID, dParamFMax, value);
        break;
    default:
        debugAssertM(false, "Invalid jointType.");
        break;
    }
}

namespace {

// The ODE readings of a joint's axes, one per joint type; a null ball reader
// reads 0 (the Euler motor reports no rates).
struct AxisReaders {
    dReal (*ball)(dJointID motor, int axis);
    dReal (*hinge)(dJointID);
    dReal (*universal1)(dJointID);
    dReal (*universal2)(dJointID);
    dReal (*slider)(dJointID);
};

const AxisReaders ANGLE_READERS = {dJointGetAMotorAngle, dJointGetHingeAngle, dJointGetUniversalAngle1,
                                   dJointGetUniversalAngle2, dJointGetSliderPosition};
const AxisReaders RATE_READERS = {nullptr, dJointGetHingeAngleRate, dJointGetUniversalAngle1Rate,
                                  dJointGetUniversalAngle2Rate, dJointGetSliderPositionRate};

// One axis of joint read with readers; an axis the joint lacks asserts and reads 0.
float readAxis(const Entity::Joint& joint, int axisNum, const AxisReaders& readers) {
    // Outside the World there is no ODE joint, and ODE aborts on a null one.
    if (joint.ID == 0) {
        return 0;
    }
    switch (joint.jointType) {
    case Entity::Joint::BALL:
        if (axisNum >= 0 && axisNum < 3) {
            // A rate read on a ball joint gives 0, since RATE_READERS has no ball reader.
            return readers.ball ? static_cast<float>(readers.ball(joint.motorID, axisNum)) : 0.0f;
        }
        break;
    case Entity::Joint::HINGE:
        if (axisNum == 0) {
            return static_cast<float>(readers.hinge(joint.ID));
        }
        break;
    case Entity::Joint::UNIVERSAL:
        if (axisNum == 0) {
            return static_cast<float>(readers.universal1(joint.ID));
        } else if (axisNum == 1) {
            return static_cast<float>(readers.universal2(joint.ID));
        }
        break;
    case Entity::Joint::SLIDER:
        // Any axisNum below 1, including negatives, reads the slider's single axis.
        if (axisNum < 1) {
            return static_cast<float>(readers.slider(joint.ID));
        }
        break;
    default:
        debugAssertM(false, "Invalid jointType.");
        return 0;
    }
    debugAssertM(false, "Invalid axisNum.");
    return 0;
}

}  // namespace

float Entity::Joint::angle(int axisNum) const { return readAxis(*this, axisNum, ANGLE_READERS); }

float Entity::Joint::angleRate(int axisNum) const { return readAxis(*this, axisNum, RATE_READERS); }

void Entity::Joint::actuate(int axisNum, float value) {
    if (ID == 0) {
        return;
    }
    // Zero counts as positive here.
    const float sign = value < 0 ? -1.0f : 1.0f;
    // Values within plus or minus minimumActuation are pushed out to that magnitude, keeping their
    // sign. For example, a value of 0 becomes +minimumActuation.
    if (std::fabs(value) <= WorldSettings::minimumActuation) {
        value = sign * WorldSettings::minimumActuation;
    }
    switch (jointType) {
    case BALL:
        if (axisNum >= 0 && axisNum < 3) {
            // For ball, hinge and universal joints the value is a target velocity; for a slider it
            // is a force.
            dJointSetAMotorParam(motorID, velocityParam[axisNum], value);
            return;
        }
        break;
    case HINGE:
        if (axisNum == 0) {
            dJointSetHingeParam(ID, dParamVel, value);
            return;
        }
        break;
    case UNIVERSAL:
        if (axisNum == 0 || axisNum == 1) {
            dJointSetUniversalParam(ID, velocityParam[axisNum], value);
            return;
        }
        break;
    case SLIDER:
        if (axisNum == 0) {
            // A force on a sleeping pair would wait in ODE's accumulators and
            // land, summed over the whole sleep, on the step after it wakes.
            if (asleep()) {
                return;
            }
            dJointAddSliderForce(ID, value);
            return;
        }
        break;
    default:
        debugAssertM(false, "Invalid jointType.");
        return;
    }
    debugAssertM(false, "Invalid axisNum.");
}

bool Entity::Joint::asleep() const {
    const bool awake1 = part1 != nullptr && part1->body != 0 && dBodyIsEnabled(part1->body);
    const bool awake2 = part2 != nullptr && part2->body != 0 && dBodyIsEnabled(part2->body);
    // A World side counts as not awake, so a joint to the World sleeps exactly when its one body
    // does.
    return ! awake1 && ! awake2;
}

void Entity::Joint::wakeEntity() {
    // The whole entity is woken through part1, or through part2 if part1 is the World.
    Part* p = part1 != nullptr ? part1 : part2;
    if (p != nullptr) {
        p->entity->enable();
    }
}

Vector3 Entity::Joint::axis(int axisNum) const {
    // Only ball joints answer; their axes are read from the motor, not from the stored axis
    // fields.
    if (jointType != BALL) {
        debugAssertM(false, "Invalid jointType.");
        return Vector3::zero();
    }
    debugAssertM(axisNum < 3, "Invalid axisNum.");
    if (ID == 0 || axisNum < 0 || axisNum >= 3) {
        return Vector3::zero();
    }
    Vector3 a;
    getAMotorAxis(motorID, axisNum, a);
    return a;
}

Vector3 Entity::Joint::anchor() const {
    // A missing ODE joint, or a slider, returns this default-constructed vector.
    Vector3 a;
    if (ID == 0) {
        return a;
    }
    // ODE aborts when asked for the anchor of another joint type.
    switch (jointType) {
    case BALL:
        getBallAnchor(ID, a);
        break;
    case HINGE:
        getHingeAnchor(ID, a);
        break;
    case UNIVERSAL:
        getUniversalAnchor(ID, a);
        break;
    default:
        break;
    }
    return a;
}

// ---- Servos ---------------------------------------------------------------------------------

Entity::Servo::Servo(Joint* j, float rg, float eg)
    : joint(j), goal(Vector3::inf()), rateGain(rg), errorGain(eg), lastAngle(Vector3::inf()) {}

// An entry of minus infinity leaves that axis's goal as it was, while plus infinity turns the axis
// off. Example: (0.5, -inf, inf) sets axis 0 to 0.5, keeps axis 1, and stops driving axis 2.
void Entity::Servo::setGoal(const Vector3& g) {
    active = true;
    joint->wakeEntity();
    for (int i = 0; i < 3; ++i) {
        if (g[i] != -std::numeric_limits<float>::infinity()) {
            goal[i] = g[i];
        }
    }
}

void Entity::Servo::update() {
    if (! active) {
        return;
    }
    const int n = joint->numAxes();
    for (int i = 0; i < n; ++i) {
        const float a = joint->angle(i);
        // The rate is the change in angle per call, not per second. lastAngle starts infinite, so
        // the first call gives 0.
        rate[i] = std::isfinite(lastAngle[i]) ? a - lastAngle[i] : 0.0f;
        lastAngle[i] = a;
        if (goal[i] != std::numeric_limits<float>::infinity()) {
            // Example: rateGain 0, errorGain -2, angle 0.3 and goal 0.1 give a target velocity of
            // -0.4.
            joint->actuate(i, rateGain * rate[i] + errorGain * (a - goal[i]));
        }
    }
}

// A new slider servo's goal starts at the joint's high limit.
Entity::SliderServo::SliderServo(Joint* j, float rg, float eg) : Servo(j, rg, eg), sliderGoal(j->hiLimit.x) {}

void Entity::SliderServo::setGoal(float g) {
    active = true;
    joint->wakeEntity();
    // Goals are clamped into the joint's limits. Example: limits [0, 1] turn a goal of 1.5 into 1.
    if (g < joint->loLimit.x) {
        g = joint->loLimit.x;
    } else if (g > joint->hiLimit.x) {
        g = joint->hiLimit.x;
    }
    sliderGoal = g;
}

void Entity::SliderServo::update() {
    if (! active) {
        return;
    }
    const float p = joint->angle(0);
    // Unlike Servo, this uses ODE's own position rate rather than a difference between calls.
    const float v = joint->angleRate(0);
    float c = rateGain * v + errorGain * (p - sliderGoal);
    const std::string& n = joint->name;
    // Only joints with these four names get a force floor of minimumLegForce.
    if ((n == "bodyrb" || n == "bodyrf" || n == "bodylb" || n == "bodylf") &&
        std::fabs(c) < WorldSettings::minimumLegForce) {
        c = G3D::sign(c) * WorldSettings::minimumLegForce;
    }
    // The command is negated, so with positive gains a position above the goal gives a positive c
    // and a force of -c. actuate then applies its own minimumActuation floor on top.
    joint->actuate(0, -c);
}

}  // namespace vosk
