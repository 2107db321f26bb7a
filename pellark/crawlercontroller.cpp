/*
 * Implements the crawler's leg actions as chains of delayed calls on CharacterController's task
 * queue. Each LegController writes goals to its hip and knee servos, with keep in the components
 * it must not change: the hip's x is the vertical swing, its y the lift or plant, and the knee's z
 * its bend. The constructor builds four legs with angles mirrored between left and right and sets
 * the start pose. step, push, stride and highSwing call leg methods now and later through
 * scheduleLeg and scheduleAction, which hand the tasks to schedule.
 */
#include "crawlercontroller.h"

#include "G3D/Vector3.h"
#include "G3D/g3dmath.h"
#include "crawlercharacter.h"
#include "robotsettings.h"

using namespace G3D;
using namespace RobotSettings;

namespace {

// A goal component that leaves its axis's goal as it is.
const float keep = static_cast<float>(-inf());

// Degrees to radians, narrowed to float for the servo goals.
float rad(float degrees) {
    return static_cast<float>(toRadians(degrees));
}

// Single-precision multiples of the action delay.
const float d1 = legActionDelay;
// Multiplied in float, then widened to double when a task stores it.
const float d2 = 2 * legActionDelay;
const float d3 = 3 * legActionDelay;

}  // namespace

// Either servo may be null; every leg method skips a null servo.
CrawlerController::LegController::LegController(vosk::Entity::Servo* upper_, vosk::Entity::Servo* lower_,
                                                float liftUpper, float liftLower, float plantUpper,
                                                float plantLower, float swingA_, float swingB_)
    : upper(upper_),
      lower(lower_),
      liftUpperAngle(liftUpper),
      liftLowerAngle(liftLower),
      plantUpperAngle(plantUpper),
      plantLowerAngle(plantLower),
      swingAngleA(swingA_),
      swingAngleB(swingB_) {}

// Lift and plant leave the hip's vertical axis alone, so a swing already set survives them.
void CrawlerController::LegController::lift() {
    if (upper) upper->setGoal(Vector3(keep, liftUpperAngle, keep));
    if (lower) lower->setGoal(Vector3(keep, keep, liftLowerAngle));
}

void CrawlerController::LegController::plant() {
    if (upper) upper->setGoal(Vector3(keep, plantUpperAngle, keep));
    if (lower) lower->setGoal(Vector3(keep, keep, plantLowerAngle));
}

// Only the hip's vertical axis changes; the knee keeps its goal.
void CrawlerController::LegController::swingA() {
    if (upper) upper->setGoal(Vector3(swingAngleA, keep, keep));
}

void CrawlerController::LegController::swingB() {
    if (upper) upper->setGoal(Vector3(swingAngleB, keep, keep));
}

// Unlike the other methods, this sets both hip axes at once.
void CrawlerController::LegController::setAngles(float a, float b, float c) {
    if (upper) upper->setGoal(Vector3(a, b, keep));
    if (lower) lower->setGoal(Vector3(keep, keep, c));
}

CrawlerController::CrawlerController(const CrawlerCharacterRef& crawler_) : crawler(crawler_) {
    // Left legs lift and plant with a negative hip angle, right legs with a
    // positive one; front legs start at swing A, back legs at swing B.
    LegController** legs[4] = {&frontLeft, &frontRight, &backLeft, &backRight};
    for (int i = 0; i < 4; ++i) {
        const CrawlerCharacter::LegNames& n = CrawlerCharacter::legNames[i];
        const bool left = (i == CrawlerCharacter::FRONT_LEFT || i == CrawlerCharacter::BACK_LEFT);
        // For example, with lift angle D and swing angle S, a left leg lifts at -D and swings A to
        // +S, and a right leg lifts at +D and swings A to -S.
        const float side = left ? 1.0f : -1.0f;
        *legs[i] = new LegController(crawler->servo(n.hipJoint), crawler->servo(n.kneeJoint),
                                     rad(-side * legLiftUpperDegrees), rad(side * legLiftLowerDegrees),
                                     rad(-side * legPlantUpperDegrees), rad(side * legPlantLowerDegrees),
                                     rad(side * legSwingDegrees), rad(-side * legSwingDegrees));
    }
    // Swing and plant write different components, so their order does not change the final goals.
    frontLeft->swingA();
    frontLeft->plant();
    frontRight->swingA();
    frontRight->plant();
    backLeft->swingB();
    backLeft->plant();
    backRight->swingB();
    backRight->plant();
}

// The controller owns the legs; tasks still pointing at them are deleted without running by the
// base destructor, which runs after this one.
CrawlerController::~CrawlerController() {
    delete frontLeft;
    delete frontRight;
    delete backLeft;
    delete backRight;
}

// The task holds leg without owning it.
void CrawlerController::scheduleLeg(float delay, LegController* leg, LegMethod method) {
    schedule(new MethodInvocationTask<LegController>(delay, leg, method));
}

// The task calls back into this controller, and the base's destructor deletes it unrun if the
// controller goes first.
void CrawlerController::scheduleAction(float delay, Action action) {
    schedule(new MethodInvocationTask<CrawlerController>(delay, this, action));
}

// Timeline: lift at 0, swing at d, plant at 2d, counted from the first simulation step after this
// call.
void CrawlerController::step(LegController* leg, LegMethod swing) {
    leg->lift();
    scheduleLeg(d1, leg, swing);
    scheduleLeg(d2, leg, &LegController::plant);
}

// Both goals are set in the same instant, with no lift, so the leg swings while down.
void CrawlerController::push(LegController* leg, LegMethod swing) {
    leg->plant();
    (leg->*swing)();
}

// The push comes at 3d, one d after the step's plant at 2d.
void CrawlerController::stride(Action stepAction, Action pushAction) {
    (this->*stepAction)();
    scheduleAction(d3, pushAction);
}

// Timeline: high pose at 0, swing A at 2d, then plant at 3d; the knee keeps its high angle until
// the plant.
void CrawlerController::highSwing(LegController* leg) {
    leg->setAngles(rad(highSwingVerticalDegrees), rad(highSwingForwardDegrees), rad(highSwingKneeDegrees));
    scheduleLeg(d2, leg, &LegController::swingA);
    scheduleLeg(d3, leg, &LegController::plant);
}

void CrawlerController::highSwingFrontLeft() { highSwing(frontLeft); }
void CrawlerController::highSwingFrontRight() { highSwing(frontRight); }

void CrawlerController::stepFrontLeftA() { step(frontLeft, &LegController::swingA); }
void CrawlerController::stepFrontLeftB() { step(frontLeft, &LegController::swingB); }
void CrawlerController::pushFrontLeftA() { push(frontLeft, &LegController::swingA); }
void CrawlerController::pushFrontLeftB() { push(frontLeft, &LegController::swingB); }
// Each stride pairs a step with the opposite push: step to A, then push back to B, and the
// reverse.
void CrawlerController::strideFrontLeftA() { stride(&CrawlerController::stepFrontLeftA, &CrawlerController::pushFrontLeftB); }
void CrawlerController::strideFrontLeftB() { stride(&CrawlerController::stepFrontLeftB, &CrawlerController::pushFrontLeftA); }

void CrawlerController::stepFrontRightA() { step(frontRight, &LegController::swingA); }
void CrawlerController::stepFrontRightB() { step(frontRight, &LegController::swingB); }
void CrawlerController::pushFrontRightA() { push(frontRight, &LegController::swingA); }
void CrawlerController::pushFrontRightB() { push(frontRight, &LegController::swingB); }
void CrawlerController::strideFrontRightA() { stride(&CrawlerController::stepFrontRightA, &CrawlerController::pushFrontRightB); }
void CrawlerController::strideFrontRightB() { stride(&CrawlerController::stepFrontRightB, &CrawlerController::pushFrontRightA); }

void CrawlerController::stepBackLeftA() { step(backLeft, &LegController::swingA); }
void CrawlerController::stepBackLeftB() { step(backLeft, &LegController::swingB); }
void CrawlerController::pushBackLeftA() { push(backLeft, &LegController::swingA); }
void CrawlerController::pushBackLeftB() { push(backLeft, &LegController::swingB); }
void CrawlerController::strideBackLeftA() { stride(&CrawlerController::stepBackLeftA, &CrawlerController::pushBackLeftB); }
void CrawlerController::strideBackLeftB() { stride(&CrawlerController::stepBackLeftB, &CrawlerController::pushBackLeftA); }

void CrawlerController::stepBackRightA() { step(backRight, &LegController::swingA); }
void CrawlerController::stepBackRightB() { step(backRight, &LegController::swingB); }
void CrawlerController::pushBackRightA() { push(backRight, &LegController::swingA); }
void CrawlerController::pushBackRightB() { push(backRight, &LegController::swingB); }
void CrawlerController::strideBackRightA() { stride(&CrawlerController::stepBackRightA, &CrawlerController::pushBackRightB); }
void CrawlerController::strideBackRightB() { stride(&CrawlerController::stepBackRightB, &CrawlerController::pushBackRightA); }
