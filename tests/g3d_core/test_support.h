// Helpers shared by the platform-core tests: an assertion recorder and a
// scratch folder.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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

// A fresh folder under the system's temporary folder, removed when the
// process that made it exits (not when a forked death-test child does).
inline std::string makeScratchFolder() {
    struct Folders {
        pid_t owner = ::getpid();
        std::vector<std::string> paths;
        ~Folders() {
            if (::getpid() != owner) return;
            std::error_code ignored;
            for (const std::string& p : paths) std::filesystem::remove_all(p, ignored);
        }
    };
    static Folders folders;
    char pattern[] = "/tmp/g3d_core_test_XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    if (!dir) std::abort();
    folders.paths.push_back(dir);
    return dir;
}

}  // namespace coretest
