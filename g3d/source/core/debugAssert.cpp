/*
 * Routes failed assertions and debug messages either to hooks installed through the two setters or
 * to standard error and the common log. For an assertion, an installed hook is tried first. If no
 * hook is set, or the hook returns false, the failure is printed and logged. An action is then
 * chosen: by prompting when stdin and stderr are both terminals, otherwise from the G3D_ASSERT
 * environment variable. debugPrintf formats text only when a hook is set or G3D_DEBUG_PRINT asks
 * for stderr output.
 */
#include "G3D/debugAssert.h"

#include <unistd.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "G3D/Log.h"
#include "G3D/stringutils.h"

namespace G3D {

namespace {

// The hooks are never destroyed, so assertions raised during static
// destruction at exit still find them.
AssertionHook& assertionHook() {
    static AssertionHook* hook = new AssertionHook;
    return *hook;
}

DebugPrintHook& debugPrintHook() {
    static DebugPrintHook* hook = new DebugPrintHook;
    return *hook;
}

// IGNORE_ALWAYS comes only from the prompt, and ABORT only from the environment.
enum class Action { BREAK, IGNORE_ONCE, IGNORE_ALWAYS, EXIT, ABORT };

// An unset or empty variable means EXIT, the same as "exit". An unknown value is reported on
// stderr and also exits, so a misspelt setting never lets a failure pass unnoticed.
Action actionFromEnvironment() {
    const char* v = std::getenv("G3D_ASSERT");
    if (!v || !*v || std::strcmp(v, "exit") == 0) return Action::EXIT;
    if (std::strcmp(v, "ignore") == 0) return Action::IGNORE_ONCE;
    if (std::strcmp(v, "abort") == 0) return Action::ABORT;
    if (std::strcmp(v, "break") == 0) return Action::BREAK;
    std::fprintf(stderr, "G3D_ASSERT=\"%s\" is not one of exit, ignore, abort, break; exiting.\n", v);
    return Action::EXIT;
}

// Asks again until a line starts with a known letter, in either case; only the first character
// counts. End of input or a read error on stdin gives EXIT, so a closed stdin cannot loop forever.
Action actionFromPrompt() {
    for (;;) {
        std::fprintf(stderr, "(b)reak into the debugger, (i)gnore once, ignore (a)lways, e(x)it? ");
        std::fflush(stderr);
        char line[64];
        if (!std::fgets(line, sizeof(line), stdin)) return Action::EXIT;
        switch (line[0]) {
        case 'b': case 'B': return Action::BREAK;
        case 'i': case 'I': return Action::IGNORE_ONCE;
        case 'a': case 'A': return Action::IGNORE_ALWAYS;
        case 'x': case 'X': case 'e': case 'E': return Action::EXIT;
        default: break;
        }
    }
}

}  // namespace

// Moving in an empty hook restores the default handling, because handleAssertion tests the hook
// before calling it.
void setAssertionHook(AssertionHook hook) { assertionHook() = std::move(hook); }

void setDebugPrintHook(DebugPrintHook hook) { debugPrintHook() = std::move(hook); }

void debugPrintf(const char* fmt, ...) {
    DebugPrintHook& hook = debugPrintHook();
    const char* env = std::getenv("G3D_DEBUG_PRINT");
    // Any non-empty value except "0" turns stderr output on. For example, G3D_DEBUG_PRINT=1 prints
    // and G3D_DEBUG_PRINT=0 does not. A set hook takes precedence over stderr.
    const bool toStderr = env && *env && std::strcmp(env, "0") != 0;
    // Returning before vformat skips the formatting cost when neither a hook nor stderr would
    // receive the text.
    if (!hook && !toStderr) return;

    va_list args;
    va_start(args, fmt);
    const std::string text = vformat(fmt, args);
    va_end(args);
    if (hook) {
        hook(text);
    } else {
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
    }
}

namespace _internal {

void handleAssertion(const char* expression, const std::string& message, const char* file,
                     int line, bool* ignoreAlways) {
    // A hook that returns false hands the failure on to the normal handler.
    if (AssertionHook hook = assertionHook()) {
        // The hook runs from a local copy, not from the stored one.
        if (hook(expression, message, file, line)) return;
    }

    // An assertion raised while reporting another one (through the log) is
    // only printed, so the report cannot recurse.
    static bool reporting = false;
    const std::string text = format("Assertion failed: %s\n  Expression: %s\n  File: %s\n  Line: %d\n",
                                    message.c_str(), expression, file, line);
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    // The text has already reached stderr at this point, so a nested failure is still shown, just
    // not logged or acted on.
    if (reporting) return;
    reporting = true;
    Log::common()->printf("%s", text.c_str());
    reporting = false;

    // Stdin must be a terminal for the answer and stderr for the question. Under redirected I/O,
    // such as a test runner, G3D_ASSERT decides instead.
    const bool terminal = ::isatty(0) && ::isatty(2);
    const Action action = terminal ? actionFromPrompt() : actionFromEnvironment();
    switch (action) {
    case Action::BREAK:
        // With a debugger attached, this stops in it and execution continues after the return.
        // Without one, the signal's default action ends the process.
        std::raise(SIGTRAP);
        return;
    case Action::IGNORE_ONCE:
        return;
    case Action::IGNORE_ALWAYS:
        // The flag is set only when the caller supplied one; a null pointer makes this the same as
        // ignoring once.
        if (ignoreAlways) *ignoreAlways = true;
        return;
    case Action::ABORT:
        std::abort();
    case Action::EXIT:
        // exit(-1) gives the process status 255 and runs atexit handlers and static destructors,
        // which abort does not.
        std::exit(-1);
    }
}

}  // namespace _internal

}  // namespace G3D
