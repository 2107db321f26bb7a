#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "G3D/debugAssert.h"
#include "charactercontroller.h"
#include "common/assertionrecorder.h"

namespace {

const double kIdealStep = 1.0 / 60.0;

// A controller with a log of what its tasks did.
class TestController : public CharacterController {
public:
    void onUserInput(G3D::UserInput&) override {}

    void a() { log.push_back("a"); }
    void b() { log.push_back("b"); }
    // Schedules b with no delay from inside a running task.
    void chain() {
        log.push_back("chain");
        schedule(new MethodInvocationTask<TestController>(0.0f, this, &TestController::b));
    }
    virtual void hook() { log.push_back("base hook"); }

    void step() { onSimulation(0.02, kIdealStep, kIdealStep); }
    size_t waiting() const { return activeTasks.size() + pendingTasks.size(); }

    std::vector<std::string> log;
};

class DerivedController : public TestController {
public:
    void hook() override { log.push_back("derived hook"); }
};

// Counts its runs and its destruction.
class CountingTask : public CharacterController::ScheduledTask {
public:
    CountingTask(double delaySeconds, int* runs, int* destroyed)
        : ScheduledTask(delaySeconds), m_runs(runs), m_destroyed(destroyed) {}
    void execute() override { ++*m_runs; }
    ~CountingTask() override { ++*m_destroyed; }

private:
    int* m_runs;
    int* m_destroyed;
};

// The call (1-based, counting the call of the scheduling frame) on which a
// task of the given float delay runs with ideal steps of 1/60 s.
int callOnWhichTaskRuns(float delay) {
    TestController c;
    c.schedule(new CharacterController::MethodInvocationTask<TestController>(delay, &c, &TestController::a));
    for (int call = 1; call <= 1000; ++call) {
        c.step();
        if (!c.log.empty()) return call;
    }
    return -1;
}

}  // namespace

TEST(ScheduledTasks, CountDownInIdealSimulationTime) {
    struct Case {
        float delay;
        int call;
    } cases[] = {
        {0.075f, 5},   // 0.0750000030 after four steps leaves ~8e-9
        {0.15f, 10},   // 0.15000000596: nine steps leave ~6e-9, not yet due
        {0.225f, 14},
        {0.0f, 1},
        {-1.0f, 1},
        {0.001f, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(callOnWhichTaskRuns(c.delay), c.call) << "delay " << c.delay;
    }
}

TEST(ScheduledTasks, DelayReachingExactlyZeroRuns) {
    TestController c;
    c.schedule(new CharacterController::MethodInvocationTask<TestController>(0.5f, &c, &TestController::a));
    c.onSimulation(0, 0, 0.25);
    EXPECT_TRUE(c.log.empty());
    c.onSimulation(0, 0, 0.25);
    EXPECT_EQ(c.log, std::vector<std::string>{"a"});
}

TEST(ScheduledTasks, PausedStepsDoNotAge) {
    TestController c;
    c.schedule(new CharacterController::MethodInvocationTask<TestController>(0.01f, &c, &TestController::a));
    for (int i = 0; i < 100; ++i) c.onSimulation(0.016, 0, 0);
    EXPECT_TRUE(c.log.empty());
    c.step();
    EXPECT_EQ(c.log.size(), 1u);
}

TEST(ScheduledTasks, DueTasksRunInScheduleOrderAndAllAreAged) {
    TestController c;
    typedef CharacterController::MethodInvocationTask<TestController> Task;
    c.schedule(new Task(0.01f, &c, &TestController::a));
    c.schedule(new Task(0.04f, &c, &TestController::b));  // not due: stays between the two
    c.schedule(new Task(0.01f, &c, &TestController::b));
    c.schedule(new Task(0.01f, &c, &TestController::a));
    c.step();
    EXPECT_EQ(c.log, (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_EQ(c.waiting(), 1u);
    c.step();
    c.step();
    EXPECT_EQ(c.log.size(), 4u);  // 0.04 - 3/60 < 0: runs on the third call
    EXPECT_EQ(c.waiting(), 0u);
}

TEST(ScheduledTasks, TaskScheduledByARunningTaskWaitsForTheNextCall) {
    TestController c;
    c.schedule(new CharacterController::MethodInvocationTask<TestController>(0.0f, &c, &TestController::chain));
    c.step();
    EXPECT_EQ(c.log, std::vector<std::string>{"chain"});
    c.step();
    EXPECT_EQ(c.log, (std::vector<std::string>{"chain", "b"}));
}

TEST(ScheduledTasks, VirtualMethodsDispatchToTheOverride) {
    DerivedController c;
    c.schedule(new CharacterController::MethodInvocationTask<TestController>(0.0f, &c, &TestController::hook));
    c.step();
    EXPECT_EQ(c.log, std::vector<std::string>{"derived hook"});
}

TEST(ScheduledTasks, ControllerOwnsAndDeletesItsTasks) {
    int runs = 0, destroyed = 0;
    {
        TestController c;
        c.schedule(new CountingTask(0.0, &runs, &destroyed));  // runs on the first call
        c.schedule(new CountingTask(1.0, &runs, &destroyed));  // active, still waiting
        c.step();
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(destroyed, 1);  // deleted right after it ran
        c.schedule(new CountingTask(0.0, &runs, &destroyed));  // pending, never stepped
        EXPECT_EQ(c.waiting(), 2u);
    }
    EXPECT_EQ(runs, 1);       // waiting tasks are not run on destruction
    EXPECT_EQ(destroyed, 3);  // but they are deleted

    // Deleting through the base pointer runs the derived destructor too.
    CharacterController* base = new DerivedController;
    base->schedule(new CountingTask(5.0, &runs, &destroyed));
    delete base;
    EXPECT_EQ(destroyed, 4);
}

TEST(ScheduledTasks, NullTaskIsAnAssertionAndIgnored) {
    testsupport::AssertionRecorder rec;
    TestController c;
    c.schedule(nullptr);
    c.step();
    EXPECT_EQ(rec.messages(), std::vector<std::string>{"Cannot schedule a null task."});
    EXPECT_EQ(c.waiting(), 0u);
}
