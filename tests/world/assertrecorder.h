// Records failed assertions and developer traces for the World tests, so an
// edge case whose result is an assertion is tested by its message.
#pragma once

#include <string>
#include <vector>

#include "G3D/debugAssert.h"

struct RecordedAssertion {
    std::string expression;
    std::string message;
};

class AssertRecorder {
public:
    AssertRecorder() {
        G3D::setAssertionHook([this](const char* expr, const std::string& msg, const char*, int) {
            failures.push_back(RecordedAssertion{expr, msg});
            return true;
        });
        G3D::setDebugPrintHook([this](const std::string& text) { traces.push_back(text); });
    }
    ~AssertRecorder() {
        G3D::setAssertionHook(nullptr);
        G3D::setDebugPrintHook(nullptr);
    }
    AssertRecorder(const AssertRecorder&) = delete;
    AssertRecorder& operator=(const AssertRecorder&) = delete;

    bool sawMessage(const std::string& msg) const {
        for (const RecordedAssertion& a : failures) {
            if (a.message == msg) return true;
        }
        return false;
    }
    void clear() {
        failures.clear();
        traces.clear();
    }

    std::vector<RecordedAssertion> failures;
    std::vector<std::string> traces;
};
