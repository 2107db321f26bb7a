// Test helpers around the platform layer's hooks: a recorder of failed
// assertions (so "this is an assertion" is checked by its message while the
// code goes on as a release build would) and a recorder of debugPrintf
// traces. Scratch folders come from the harness ("harness/scratch_folder.h").
//
//   testsupport::AssertionRecorder rec;
//   map.load("broken.bsp");
//   EXPECT_TRUE(rec.sawMessage("Lump out of range"));
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "G3D/Log.h"
#include "G3D/debugAssert.h"

namespace testsupport {

struct RecordedAssertion {
    // The asserted expression as written ("x > 5"; "false" for the M forms
    // that have none).
    std::string expression;
    std::string message;
    // Where the assertion is written.
    std::string file;
    int line = 0;
};

// Records each failed assertion and lets execution go on, for as long as it
// lives; the hook is removed (not restored) when it goes. One at a time.
class AssertionRecorder {
public:
    AssertionRecorder() {
        G3D::setAssertionHook([this](const char* expression, const std::string& message, const char* file,
                                     int line) {
            failures.push_back(RecordedAssertion{expression, message, file ? file : "", line});
            return true;
        });
    }
    ~AssertionRecorder() { G3D::setAssertionHook(nullptr); }
    AssertionRecorder(const AssertionRecorder&) = delete;
    AssertionRecorder& operator=(const AssertionRecorder&) = delete;

    // The messages, and the expressions, in the order recorded.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const RecordedAssertion& f : failures) out.push_back(f.message);
        return out;
    }
    std::vector<std::string> expressions() const {
        std::vector<std::string> out;
        for (const RecordedAssertion& f : failures) out.push_back(f.expression);
        return out;
    }
    // The message of each failure, or its expression where the message is the
    // platform layer's default one (a plain debugAssert), in order.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const RecordedAssertion& f : failures) {
            out.push_back(f.message == "Debug assertion failure" ? f.expression : f.message);
        }
        return out;
    }
    // True when a recorded message is exactly message.
    bool sawMessage(const std::string& message) const {
        for (const RecordedAssertion& f : failures) {
            if (f.message == message) return true;
        }
        return false;
    }
    // True when a recorded message contains text.
    bool sawText(const std::string& text) const {
        for (const RecordedAssertion& f : failures) {
            if (f.message.find(text) != std::string::npos) return true;
        }
        return false;
    }
    // True when a recorded expression is exactly expression.
    bool sawExpression(const std::string& expression) const {
        for (const RecordedAssertion& f : failures) {
            if (f.expression == expression) return true;
        }
        return false;
    }
    // Every failure as "file:line: expression: message", one a line; for the
    // report of a test that expected none.
    std::string report() const {
        std::string out;
        for (const RecordedAssertion& f : failures) {
            out += f.file + ":" + std::to_string(f.line) + ": " + f.expression + ": " + f.message + "\n";
        }
        return out;
    }
    void clear() { failures.clear(); }

    std::vector<RecordedAssertion> failures;
};

// Records each debugPrintf text while it lives (they are not printed); the
// hook is removed when it goes.
class TraceRecorder {
public:
    TraceRecorder() {
        G3D::setDebugPrintHook([this](const std::string& text) { traces.push_back(text); });
    }
    ~TraceRecorder() { G3D::setDebugPrintHook(nullptr); }
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    // Every trace, joined in order.
    std::string text() const {
        std::string out;
        for (const std::string& t : traces) out += t;
        return out;
    }

    // One entry per debugPrintf call.
    std::vector<std::string> traces;
};

}  // namespace testsupport
