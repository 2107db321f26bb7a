// Assertions and developer traces.
//
// Every assertion carries the expression text, a message, the source file and
// the line to one handler. Choice: debugAssert and debugAssertM stay active in
// every build of this project (tests check their messages, and the code after
// an ignored assertion is part of the behaviour).
//
// The handler: when stdin and stderr are terminals it prompts on stderr with
// the four choices (break into the debugger, ignore once, ignore always for
// that call site, exit with code -1). Otherwise it prints the failure to stderr
// and to the log and acts as the environment variable G3D_ASSERT says:
// "exit" (the default; status 255), "ignore", "abort" or "break".
//
// debugPrintf is the developer trace. It never reaches the log: it goes to
// stderr only when the environment variable G3D_DEBUG_PRINT is set, or to the
// sink installed with setDebugPrintHook.
#pragma once

#include <functional>
#include <string>

namespace G3D {

// Called instead of the interactive handler while installed. Return true to
// continue after the assertion (as "ignore once" does); the hook may also
// throw. Pass nullptr to restore the handler.
typedef std::function<bool(const char* expression, const std::string& message,
                           const char* file, int line)>
    AssertionHook;
void setAssertionHook(AssertionHook hook);

// Receives each debugPrintf text while installed; nullptr restores the default.
typedef std::function<void(const std::string& text)> DebugPrintHook;
void setDebugPrintHook(DebugPrintHook hook);

// printf-style developer trace (see above for where it goes).
void debugPrintf(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

namespace _internal {
// Reports a failed assertion. Returns when execution is to go on; sets
// *ignoreAlways when the user silences the call site.
void handleAssertion(const char* expression, const std::string& message,
                     const char* file, int line, bool* ignoreAlways);
}  // namespace _internal

}  // namespace G3D

#define G3D_ASSERT_IMPL(exp, message)                                          \
    do {                                                                       \
        static bool g3dIgnoreAlways_ = false;                                  \
        if (!g3dIgnoreAlways_ && !(exp)) {                                     \
            ::G3D::_internal::handleAssertion(#exp, (message), __FILE__,       \
                                              __LINE__, &g3dIgnoreAlways_);    \
        }                                                                      \
    } while (0)

#define debugAssert(exp) G3D_ASSERT_IMPL(exp, "Debug assertion failure")
#define debugAssertM(exp, message) G3D_ASSERT_IMPL(exp, message)
#define alwaysAssertM(exp, message) G3D_ASSERT_IMPL(exp, message)
