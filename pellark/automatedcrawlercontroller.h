// AutomatedCrawlerController: the computer's crawler. Every step it chooses a
// direction towards its target and, while active, walks one of four diagonal
// gaits (two legs step while the other two push, then the other way round).
#pragma once

#include "G3D/Vector2.h"
#include "G3D/Vector3.h"
#include "crawlercontroller.h"

class AutomatedCrawlerController : public CrawlerController {
public:
    enum Direction { FORWARD = 0, BACKWARD = 1, CLOCKWISE = 2, COUNTERCLOCKWISE = 3, STOPPED = 4 };

    // Inactive, STOPPED, target (1, 0, 1).
    explicit AutomatedCrawlerController(const CrawlerCharacterRef& crawler);
    ~AutomatedCrawlerController() override;

    // Chooses the direction towards the target (also while inactive), then
    // the base's task step.
    void onSimulation(double rdt, double sdt, double idt) override;
    // The computer ignores the keyboard and mouse.
    void onUserInput(G3D::UserInput& ui) override;

    // One gait cycle: four leg actions at once, four after stepPeriod, and
    // the next cycle after 2 x stepPeriod; only while active and walking in
    // the gait's own direction. Only one cycle is ever pending: starting a
    // cycle cancels the next cycle an earlier one had scheduled.
    virtual void walkForward();
    virtual void walkBackward();
    virtual void turnClockwise();
    virtual void turnCounterClockwise();

    // Starts walking the current direction, unless already active.
    void activate();
    // The running gait ends at its next cycle.
    void deactivate();
    bool isActive() const { return active; }
    // World position to walk to (only x and z count).
    void setTarget(const G3D::Vector3& t) { target = t; }
    const G3D::Vector3& getTarget() const { return target; }
    // A new direction starts its gait at once; the current one does nothing.
    void setDirection(Direction d);
    Direction getDirection() const { return direction; }

    // The choice of onSimulation for a robot at position (x, z) facing
    // heading (x, z) and a target at target (x, z): STOPPED nearer than the
    // stop distance, a turn towards the target's side between 45 and 135
    // degrees off the heading, else FORWARD or BACKWARD. Shared with the
    // wheeled robot's computer controller.
    static Direction chooseDirection(const G3D::Vector2& heading, const G3D::Vector2& position,
                                     const G3D::Vector2& target);

    bool active;
    // Half a gait cycle, seconds.
    float stepPeriod;
    Direction direction;
    G3D::Vector3 target;

private:
    class GaitCycleTask;
    typedef void (AutomatedCrawlerController::*Gait)();

    // Runs one cycle of gait when active and walking in direction own.
    void walk(Direction own, Gait gait, const Action now[4], const Action later[4]);
    void startGait(Direction d);

    // The pending next cycle (owned by the task lists), or null.
    GaitCycleTask* nextCycle = nullptr;
};
