// Records failed debug assertions for the duration of a test and lets
// execution go on, so "this is an assertion" can be checked by its message.
#pragma once

#include <string>
#include <vector>

#include "G3D/debugAssert.h"

class AssertionRecorder {
public:
    AssertionRecorder() {
        G3D::setAssertionHook([this](const char*, const std::string& message, const char*, int) {
            messages.push_back(message);
            return true;
        });
    }
    ~AssertionRecorder() { G3D::setAssertionHook(nullptr); }

    std::vector<std::string> messages;
};
