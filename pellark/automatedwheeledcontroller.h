// AutomatedWheeledController: the computer's wheeled robot. Every step it
// chooses a direction towards its target (the computer crawler's choice) and,
// while active, pushes the front wheels once in that direction.
#pragma once

#include "G3D/Vector3.h"
#include "charactercontroller.h"
#include "wheeledcharacter.h"

class AutomatedWheeledController : public CharacterController {
public:
    enum Direction { FORWARD = 0, BACKWARD = 1, CLOCKWISE = 2, COUNTERCLOCKWISE = 3, STOPPED = 4 };

    // Inactive, FORWARD, the robot settings' drive and turn torques, target (1, 0, 1).
    explicit AutomatedWheeledController(const WheeledCharacterRef& wheeled);
    ~AutomatedWheeledController() override;

    // Chooses the direction towards the target and sets it (active or not).
    // Runs no task step: this controller schedules no tasks.
    void onSimulation(double rdt, double sdt, double idt) override;
    // The computer ignores the keyboard and mouse.
    void onUserInput(G3D::UserInput& ui) override;

    // Each adds its two wheel torques once, only while active and set to its
    // own direction.
    virtual void driveForward();
    virtual void driveBackward();
    virtual void turnClockwise();
    virtual void turnCounterClockwise();

    // Sets the flag and pushes once in the current direction.
    void activate();
    void deactivate() { active = false; }
    bool isActive() const { return active; }
    // World position to drive to (only x and z count).
    void setTarget(const G3D::Vector3& t) { target = t; }
    // Stores d, traces "direction: ...\n" (debugPrintf) and runs d's drive
    // action; every call acts, also for the current direction.
    void setDirection(Direction d);

    bool active;
    Direction direction;
    // Per front wheel (ODE torque units): forward and backward, and turns.
    double driveTorque;
    double turnTorque;
    G3D::Vector3 target;
    WheeledCharacterRef wheeled;

private:
    void drive(Direction own, float rightSign, float leftSign);
};
