/*
 * Steers the computer's crawler. Each simulation step, onSimulation flattens the body part's
 * heading and position onto the x-z plane, asks chooseDirection for a direction and hands it to
 * setDirection, which starts a gait only when the direction changes. Each gait method passes walk
 * its own direction, itself and two tables of four leg actions. walk runs the first table at once,
 * schedules the second after stepPeriod, and schedules a GaitCycleTask that calls the gait method
 * again. nextCycle is shared between walk and that task, so at most one next cycle is pending.
 */
#include "automatedcrawlercontroller.h"

#include "G3D/CoordinateFrame.h"
#include "G3D/g3dmath.h"
#include "crawlercharacter.h"
#include "robotsettings.h"

using namespace G3D;
using namespace RobotSettings;

// The delayed call of the next gait cycle; a cancelled one does nothing.
class AutomatedCrawlerController::GaitCycleTask : public CharacterController::ScheduledTask {
public:
    GaitCycleTask(float delay, AutomatedCrawlerController* c, Gait g)
        : ScheduledTask(delay), controller(c), gait(g) {}

    void execute() override {
        if (cancelled) return;
        // Clearing nextCycle before the gait runs stops walk from cancelling this very task; if
        // walk then returns early (inactive, or another direction), nextCycle stays null and the
        // gait loop ends here.
        if (controller->nextCycle == this) controller->nextCycle = nullptr;
        (controller->*gait)();
    }

    AutomatedCrawlerController* controller;
    Gait gait;
    bool cancelled = false;
};

AutomatedCrawlerController::AutomatedCrawlerController(const CrawlerCharacterRef& crawler)
    : CrawlerController(crawler),
      active(false),
      stepPeriod(crawlerStepPeriod),
      direction(STOPPED),
      target(1, 0, 1) {}

AutomatedCrawlerController::~AutomatedCrawlerController() {}

void AutomatedCrawlerController::onUserInput(UserInput& /*ui*/) {}

AutomatedCrawlerController::Direction AutomatedCrawlerController::chooseDirection(const Vector2& heading,
                                                                                   const Vector2& position,
                                                                                   const Vector2& targetXZ) {
    const Vector2 targetDirection = targetXZ - position;
    const float distance = targetDirection.length();
    // The stop test comes first, so a target nearer than targetStopDistance never reaches the
    // division by distance below.
    if (distance < targetStopDistance) return STOPPED;
    const float dot = heading.dot(targetDirection);
    // The normalised dot gives the angle in 0 to pi. Example: heading (0, 1) and target offset (1,
    // 0) give dot 0 and angle pi/2, inside the turn band; the cross product 0*0 - 1*1 = -1 then
    // picks COUNTERCLOCKWISE.
    const float angle = static_cast<float>(aCos(dot / (distance * heading.length())));
    if (angle > turnAngleLow && angle < turnAngleHigh) {
        // Vectors are (x, z) with +x the robot's left when it faces +z: a
        // negative cross product puts the target on the left.
        const float cross = heading.x * targetDirection.y - heading.y * targetDirection.x;
        return cross < 0 ? COUNTERCLOCKWISE : CLOCKWISE;
    }
    // Outside the turn band the robot backs towards a target behind it rather than turning round:
    // heading (0, 1) with offset (0, -3) gives dot -3 and BACKWARD.
    return dot > 0 ? FORWARD : BACKWARD;
}

void AutomatedCrawlerController::onSimulation(double rdt, double sdt, double idt) {
    const CoordinateFrame& frame = crawler->partFrame(CrawlerCharacter::bodyName);
    // The body's local +z rotated into the world; only its x and z are kept as the heading.
    const Vector3 h = frame.rotation * Vector3(0, 0, 1);
    const Vector2 heading(h.x, h.z);
    const Vector2 position(frame.translation.x, frame.translation.z);
    setDirection(chooseDirection(heading, position, Vector2(target.x, target.z)));
    CrawlerController::onSimulation(rdt, sdt, idt);
}

void AutomatedCrawlerController::setDirection(Direction d) {
    // Without this early return every simulation step would start an extra gait cycle. While
    // inactive the direction is still stored, and startGait's walk call returns at once, so
    // activate later starts the stored gait.
    if (d == direction) return;
    direction = d;
    startGait(d);
}

void AutomatedCrawlerController::startGait(Direction d) {
    switch (d) {
    case FORWARD: walkForward(); break;
    case BACKWARD: walkBackward(); break;
    case CLOCKWISE: turnClockwise(); break;
    case COUNTERCLOCKWISE: turnCounterClockwise(); break;
    case STOPPED: break;
    }
}

void AutomatedCrawlerController::activate() {
    if (active) return;
    active = true;
    startGait(direction);
}

void AutomatedCrawlerController::deactivate() {
    // The pending cycle is not cancelled here; when it fires, walk sees the inactive flag and
    // schedules nothing more.
    active = false;
}

void AutomatedCrawlerController::walk(Direction own, Gait gait, const Action now[4], const Action later[4]) {
    if (!active || direction != own) return;
    // A direction change starts a fresh cycle while the old one's task is still queued; cancelling
    // it keeps two cycles from interleaving.
    if (nextCycle) {
        nextCycle->cancelled = true;
        nextCycle = nullptr;
    }
    for (int i = 0; i < 4; ++i) (this->*now[i])();
    for (int i = 0; i < 4; ++i) scheduleAction(stepPeriod, later[i]);
    // With stepPeriod 0.5 s, the second table runs at 0.5 s and the next cycle starts at 1.0 s.
    nextCycle = new GaitCycleTask(2 * stepPeriod, this, gait);
    schedule(nextCycle);
}

void AutomatedCrawlerController::walkForward() {
    static const Action now[4] = {&CrawlerController::stepFrontLeftA, &CrawlerController::pushFrontRightB,
                                  &CrawlerController::pushBackLeftB, &CrawlerController::stepBackRightA};
    static const Action later[4] = {&CrawlerController::pushFrontLeftB, &CrawlerController::stepFrontRightA,
                                    &CrawlerController::stepBackLeftA, &CrawlerController::pushBackRightB};
    walk(FORWARD, &AutomatedCrawlerController::walkForward, now, later);
}

void AutomatedCrawlerController::walkBackward() {
    // Backward swaps A and B in every entry of the forward tables.
    static const Action now[4] = {&CrawlerController::stepFrontLeftB, &CrawlerController::pushFrontRightA,
                                  &CrawlerController::pushBackLeftA, &CrawlerController::stepBackRightB};
    static const Action later[4] = {&CrawlerController::pushFrontLeftA, &CrawlerController::stepFrontRightB,
                                    &CrawlerController::stepBackLeftB, &CrawlerController::pushBackRightA};
    walk(BACKWARD, &AutomatedCrawlerController::walkBackward, now, later);
}

void AutomatedCrawlerController::turnClockwise() {
    // Clockwise gives the left legs the forward letters and the right legs the backward ones.
    static const Action now[4] = {&CrawlerController::stepFrontLeftA, &CrawlerController::pushFrontRightA,
                                  &CrawlerController::pushBackLeftB, &CrawlerController::stepBackRightB};
    static const Action later[4] = {&CrawlerController::pushFrontLeftB, &CrawlerController::stepFrontRightB,
                                    &CrawlerController::stepBackLeftA, &CrawlerController::pushBackRightA};
    walk(CLOCKWISE, &AutomatedCrawlerController::turnClockwise, now, later);
}

void AutomatedCrawlerController::turnCounterClockwise() {
    // Counterclockwise is the mirror: left legs take the backward letters, right legs the forward
    // ones.
    static const Action now[4] = {&CrawlerController::stepFrontLeftB, &CrawlerController::pushFrontRightB,
                                  &CrawlerController::pushBackLeftA, &CrawlerController::stepBackRightA};
    static const Action later[4] = {&CrawlerController::pushFrontLeftA, &CrawlerController::stepFrontRightA,
                                    &CrawlerController::stepBackLeftB, &CrawlerController::pushBackRightB};
    walk(COUNTERCLOCKWISE, &AutomatedCrawlerController::turnCounterClockwise, now, later);
}
