// A crawler controller whose 26 leg actions only record their names, so the
// tests see which action a key, a sector or a gait starts.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "crawlercontroller.h"

#define ROBOTTEST_SPY(name) \
    void name() override { log.push_back(#name); }

template <class Base>
class ActionSpy : public Base {
public:
    using Base::Base;

    ROBOTTEST_SPY(highSwingFrontLeft)
    ROBOTTEST_SPY(highSwingFrontRight)
    ROBOTTEST_SPY(stepFrontLeftA)
    ROBOTTEST_SPY(stepFrontLeftB)
    ROBOTTEST_SPY(pushFrontLeftA)
    ROBOTTEST_SPY(pushFrontLeftB)
    ROBOTTEST_SPY(strideFrontLeftA)
    ROBOTTEST_SPY(strideFrontLeftB)
    ROBOTTEST_SPY(stepFrontRightA)
    ROBOTTEST_SPY(stepFrontRightB)
    ROBOTTEST_SPY(pushFrontRightA)
    ROBOTTEST_SPY(pushFrontRightB)
    ROBOTTEST_SPY(strideFrontRightA)
    ROBOTTEST_SPY(strideFrontRightB)
    ROBOTTEST_SPY(stepBackLeftA)
    ROBOTTEST_SPY(stepBackLeftB)
    ROBOTTEST_SPY(pushBackLeftA)
    ROBOTTEST_SPY(pushBackLeftB)
    ROBOTTEST_SPY(strideBackLeftA)
    ROBOTTEST_SPY(strideBackLeftB)
    ROBOTTEST_SPY(stepBackRightA)
    ROBOTTEST_SPY(stepBackRightB)
    ROBOTTEST_SPY(pushBackRightA)
    ROBOTTEST_SPY(pushBackRightB)
    ROBOTTEST_SPY(strideBackRightA)
    ROBOTTEST_SPY(strideBackRightB)

    // Tasks waiting in the controller's queue.
    size_t waiting() const { return this->activeTasks.size() + this->pendingTasks.size(); }
    int count(const std::string& action) const {
        return static_cast<int>(std::count(log.begin(), log.end(), action));
    }

    std::vector<std::string> log;
};

#undef ROBOTTEST_SPY
