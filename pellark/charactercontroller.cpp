#include "charactercontroller.h"

#include "G3D/debugAssert.h"

void CharacterController::schedule(ScheduledTask* task) {
    debugAssertM(task != nullptr, "Cannot schedule a null task.");
    if (task) pendingTasks.push_back(task);
}

void CharacterController::onSimulation(double /*rdt*/, double /*sdt*/, double idt) {
    activeTasks.insert(activeTasks.end(), pendingTasks.begin(), pendingTasks.end());
    pendingTasks.clear();

    // Tasks scheduled by a running task go to pendingTasks, so this walk sees
    // exactly the tasks present at its start, each aged once.
    size_t i = 0;
    while (i < activeTasks.size()) {
        ScheduledTask* task = activeTasks[i];
        task->delay -= idt;
        if (task->delay > 0) {
            ++i;
            continue;
        }
        task->execute();
        activeTasks.erase(activeTasks.begin() + static_cast<std::ptrdiff_t>(i));
        delete task;
    }
}

void CharacterController::onGraphics(G3D::RenderDevice* /*rd*/) {}

CharacterController::~CharacterController() {
    for (ScheduledTask* task : activeTasks) delete task;
    for (ScheduledTask* task : pendingTasks) delete task;
}
