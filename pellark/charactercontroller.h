// CharacterController: the base of every control scheme a player's robot can
// be given, with a queue of delayed calls counted down in ideal simulation
// time (frames of running simulation, not wall-clock time).
#pragma once

#include <vector>

namespace G3D {
class RenderDevice;
class UserInput;
}  // namespace G3D

class CharacterController {
public:
    // A delayed piece of work; it runs once when its delay has counted down
    // to zero or below. Destroyed through this base by its controller.
    class ScheduledTask {
    public:
        explicit ScheduledTask(double delaySeconds = 0.0) : delay(delaySeconds) {}
        virtual void execute() = 0;
        virtual ~ScheduledTask() {}

        // Seconds left until the task runs.
        double delay;
    };

    // Calls object->*method() when due. The object is not owned; a virtual
    // method dispatches to the object's override.
    template <class T>
    class MethodInvocationTask : public ScheduledTask {
    public:
        typedef void (T::*Method)();

        // delay in seconds (the float value widened to double, so 0.075f
        // counts down from 0.0750000030).
        MethodInvocationTask(float delay, T* obj, Method m) : ScheduledTask(delay), object(obj), method(m) {}
        void execute() override { (object->*method)(); }

        T* object;
        Method method;
    };

    CharacterController() {}
    CharacterController(const CharacterController&) = delete;
    CharacterController& operator=(const CharacterController&) = delete;

    // Queues task; the controller owns it from now on and deletes it after it
    // has run or when the controller is destroyed. A task scheduled during a
    // step is first aged by the next step. A null task raises a debug
    // assertion and is not queued.
    virtual void schedule(ScheduledTask* task);

    // One step of the task queue, after the frame's physics steps: rdt, sdt
    // and idt are the real, simulation and ideal time steps in seconds; only
    // idt ages the tasks (it is 0 while the game is paused).
    virtual void onSimulation(double rdt, double sdt, double idt);

    // The frame's user input, before the simulation, while no menu is open.
    virtual void onUserInput(G3D::UserInput& ui) = 0;

    // Draws an overlay after the scene and the HUD; draws nothing by default.
    virtual void onGraphics(G3D::RenderDevice* rd);

    // Deletes every task still waiting, without running it.
    virtual ~CharacterController();

protected:
    // The tasks being counted down, in the order they were scheduled.
    std::vector<ScheduledTask*> activeTasks;
    // The tasks scheduled since the last step.
    std::vector<ScheduledTask*> pendingTasks;
};
