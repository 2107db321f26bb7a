// Helpers shared by the platform-core tests: an assertion recorder and a
// scratch folder.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "G3D/debugAssert.h"

namespace coretest {

// Records each failed assertion (expression, message) and lets execution go
// on, for as long as it lives.
class AssertionRecorder {
public:
    struct Failure {
        std::string expression;
        std::string message;
    };

    AssertionRecorder() {
        G3D::setAssertionHook([this](const char* expression, const std::string& message,
                                     const char*, int) {
            failures.push_back({expression, message});
            return true;
        });
    }
    ~AssertionRecorder() { G3D::setAssertionHook(nullptr); }

    std::vector<Failure> failures;
};

// A fresh folder under the system's temporary folder.
inline std::string makeScratchFolder() {
    char pattern[] = "/tmp/g3d_core_test_XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    return dir ? std::string(dir) : std::string("/tmp");
}

}  // namespace coretest
