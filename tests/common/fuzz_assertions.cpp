// Linked into every fuzz target: an assertion reached from the input is a
// finding, so it stops the run as a crash (libFuzzer then keeps the input),
// and the log stays out of the working folder.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "G3D/Log.h"
#include "G3D/debugAssert.h"

namespace {

const bool installed = [] {
    G3D::Log::setCommonFile("");
    G3D::setAssertionHook([](const char* expression, const std::string& message, const char* file, int line) {
        std::fprintf(stderr, "Assertion reached from the input: %s (%s) at %s:%d\n", message.c_str(), expression,
                     file, line);
        std::abort();
        return false;
    });
    return true;
}();

}  // namespace
