// Assertions, developer traces, the log and the "Files Used" list, the
// message box fallback, and the Stopwatch.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "G3D/Log.h"
#include "G3D/Stopwatch.h"
#include "G3D/System.h"
#include "G3D/debugAssert.h"
#include "G3D/fileutils.h"
#include "G3D/stringutils.h"
#include "common/files.h"
#include "harness/scratch_folder.h"
#include "test_support.h"

using namespace G3D;

namespace {
using testsupport::readFile;

// Death-test children must not see a terminal, so the handler follows
// G3D_ASSERT instead of prompting.
void noTerminal() {
    // If stdin cannot be moved off the terminal, abort the child, so it never reaches an assertion
    // that could prompt.
    if (!std::freopen("/dev/null", "r", stdin)) std::abort();
}
}  // namespace

// A hook that returns true takes the failure itself: the asserting code goes on, and the hook's
// fields keep only the most recent failure.
TEST(Assertions, HookReceivesExpressionMessageFileAndLine) {
    std::string expression, message, file;
    int line = 0;
    int calls = 0;
    setAssertionHook([&](const char* e, const std::string& m, const char* f, int l) {
        expression = e;
        message = m;
        file = f;
        line = l;
        ++calls;
        return true;
    });
    const int x = 3;
    // The first failing assertion; its line is captured just below, but the later failure
    // overwrites it.
    debugAssertM(x == 4, format("No %s named '%s'.", "Entity", "bob"));
    const int expectedLine = __LINE__ - 1;
    debugAssert(x > 5);
    alwaysAssertM(x == 3, "not raised");
    setAssertionHook(nullptr);

    // Only the two failing assertions reach the hook; the passing alwaysAssertM does not call it.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(expression, "x > 5");
    // debugAssert without a message reports the default text "Debug assertion failure".
    EXPECT_EQ(message, "Debug assertion failure");
    EXPECT_NE(file.find("assert_log_test.cpp"), std::string::npos);
    // The debugAssert sits two lines below the captured line, so 2 is added.
    EXPECT_EQ(line, expectedLine + 2);
}

// An exception thrown by the hook leaves through the assertion macro to its caller, and
// EXPECT_THROW catches it, so the reset below still runs.
TEST(Assertions, HookMayThrow) {
    setAssertionHook([](const char*, const std::string& m, const char*, int) -> bool {
        throw std::runtime_error(m);
    });
    EXPECT_THROW(alwaysAssertM(false, "stop here"), std::runtime_error);
    setAssertionHook(nullptr);
}

// The threadsafe style re-runs the test binary in each child, so every child starts with no hook
// set.
TEST(AssertionsDeathTest, WithoutTerminalTheEnvironmentChoosesTheAction) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An empty name keeps no log file, as the empty-name Log test shows.
    Log::setCommonFile("");  // keep the install folder's log.txt untouched
    // With G3D_ASSERT=exit the child prints the message and exits with 255; the regex escapes the
    // final dot.
    EXPECT_EXIT(
        {
            noTerminal();
            setenv("G3D_ASSERT", "exit", 1);
            debugAssertM(1 == 2, "Can only create one World object.");
        },
        ::testing::ExitedWithCode(255), "Can only create one World object\\.");
    EXPECT_EXIT(
        {
            noTerminal();
            unsetenv("G3D_ASSERT");  // exit is the default
            debugAssert(false);
        },
        ::testing::ExitedWithCode(255), "Debug assertion failure");
    // G3D_ASSERT=abort kills the child, and EXPECT_DEATH accepts that death as long as stderr
    // shows the message.
    EXPECT_DEATH(
        {
            noTerminal();
            setenv("G3D_ASSERT", "abort", 1);
            debugAssertM(false, "aborting");
        },
        "aborting");
    // "ignore" goes on after printing; the child then exits by itself.
    EXPECT_EXIT(
        {
            noTerminal();
            setenv("G3D_ASSERT", "ignore", 1);
            debugAssertM(false, "ignored once");
            debugAssertM(false, "ignored twice");
            std::fprintf(stderr, "went on\n");
            std::exit(7);
        },
        ::testing::ExitedWithCode(7), "ignored once(.|\n)*ignored twice(.|\n)*went on");
    // A hook returning false hands the failure to the normal handler.
    EXPECT_EXIT(
        {
            noTerminal();
            setenv("G3D_ASSERT", "exit", 1);
            setAssertionHook([](const char*, const std::string&, const char*, int) { return false; });
            debugAssertM(false, "handed on");
        },
        ::testing::ExitedWithCode(255), "handed on");
}

namespace {
// Runs three failing assertions at one call site with stdin and stderr on a
// pseudo-terminal whose user types answers; exits with the number of
// failure reports the terminal showed.
[[noreturn]] void answerPromptsAndCountReports(const char* answers) {
    // O_NOCTTY keeps the new terminal from becoming the child's controlling terminal.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    // Setup failures exit with 100 to 102, which can never be mistaken for a report count of 0 to
    // 3.
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) std::_Exit(100);
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    // stdin and stderr both go to the terminal, so the handler sees one, prompts there, and reads
    // the answers from it.
    if (slave < 0 || ::dup2(slave, 0) < 0 || ::dup2(slave, 2) < 0) std::_Exit(101);
    // The answers are written before any assertion runs, so they wait as typed input that the
    // prompts read one line at a time.
    if (::write(master, answers, std::strlen(answers)) < 0) std::_Exit(102);
    // One call site inside a loop, so an answer that silences the site also covers the later
    // iterations.
    for (int i = 0; i < 3; ++i) debugAssertM(i < 0, "prompted");
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    std::string shown;
    char buffer[4096];
    for (ssize_t n; (n = ::read(master, buffer, sizeof(buffer))) > 0;) shown.append(buffer, size_t(n));
    int reports = 0;
    // Counts each "Assertion failed" in the terminal's output; starting the next search at at + 1
    // moves past the match just found.
    for (size_t at = shown.find("Assertion failed"); at != std::string::npos;
         at = shown.find("Assertion failed", at + 1)) {
        ++reports;
    }
    // _Exit ends the child at once, and its status is the count; for example "a\n" gives 1.
    std::_Exit(reports);
}
}  // namespace

TEST(AssertionsDeathTest, OnATerminalTheUserChoosesAtAPrompt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Log::setCommonFile("");  // keep the install folder's log.txt untouched
    // Three "i" answers each let one failure through, so all three are reported.
    EXPECT_EXIT(answerPromptsAndCountReports("i\ni\ni\n"), ::testing::ExitedWithCode(3), "");
    // Ignore always silences the call site after the first report.
    EXPECT_EXIT(answerPromptsAndCountReports("a\n"), ::testing::ExitedWithCode(1), "");
    // An unknown answer asks again.
    EXPECT_EXIT(answerPromptsAndCountReports("?\na\n"), ::testing::ExitedWithCode(1), "");
    // An "x" answer ends the child with 255, the same code the exit action gives.
    EXPECT_EXIT(answerPromptsAndCountReports("x\n"), ::testing::ExitedWithCode(255), "");
}

TEST(AssertionsDeathTest, FailureIsWrittenToTheLog) {
    // "fast" forks without re-running the test, so the child writes the log
    // this process reads afterwards.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The log goes in a scratch folder, and the parent reads it after the child has exited.
    const std::string log = harness::makeScratchFolder("g3d_core_test") + "/log.txt";
    EXPECT_EXIT(
        {
            noTerminal();
            Log::setCommonFile(log);
            setenv("G3D_ASSERT", "exit", 1);
            debugAssertM(false, "written to the log");
        },
        ::testing::ExitedWithCode(255), "");
    const std::string text = readFile(log);
    EXPECT_NE(text.find("written to the log"), std::string::npos) << text;
    EXPECT_NE(text.find("assert_log_test.cpp"), std::string::npos) << text;
}

// The hook receives the formatted text exactly, trailing newline included.
TEST(DebugPrintf, GoesToTheHookOrToStderrOnlyWhenAsked) {
    std::string seen;
    setDebugPrintHook([&](const std::string& s) { seen += s; });
    debugPrintf("direction: %s\n", "FORWARD");
    setDebugPrintHook(nullptr);
    EXPECT_EQ(seen, "direction: FORWARD\n");

    // Without G3D_DEBUG_PRINT nothing reaches stderr; set to "1", the text is written as given,
    // with no newline added.
    unsetenv("G3D_DEBUG_PRINT");
    ::testing::internal::CaptureStderr();
    debugPrintf("AUTO CRAWLER");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    setenv("G3D_DEBUG_PRINT", "1", 1);
    ::testing::internal::CaptureStderr();
    debugPrintf("AUTO CRAWLER");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "AUTO CRAWLER");
    unsetenv("G3D_DEBUG_PRINT");
}

TEST(Log, ExactTextFilesUsedAndRedirection) {
    const std::string dir = harness::makeScratchFolder("g3d_core_test");
    const std::string logPath = dir + "/log.txt";
    // Old content is written first, so the exact-text check below proves that setCommonFile
    // truncates the file.
    std::ofstream(logPath) << "old content that must be truncated\n";

    clearFilesUsed();
    const std::string a = dir + "/a.txt";
    const std::string b = dir + "/b.txt";
    std::ofstream(a) << "A";
    std::ofstream(b) << "B";
    // a is read twice and b is read and also recorded by hand, yet the list shows each path once,
    // in order of first use.
    EXPECT_EQ(readWholeFile(a), "A");
    EXPECT_EQ(readWholeFile(b), "B");
    EXPECT_EQ(readWholeFile(a), "A");
    recordFileUsed(b);

    Log::setCommonFile(logPath);
    Log::common()->printf("Texture missing: \"%s\"\n", "x.jpg");
    // The space flag with width 3 prints 4 as two spaces then "4".
    Log::common()->printf("% 3d %s\n", 4, "crate");
    Log::common()->println("Creating plane...");
    Log::common()->printf("done");
    Log::common()->printFilesUsed();
    // Flushed after every call: the file is complete while the log is open.
    EXPECT_EQ(readFile(logPath), "Texture missing: \"x.jpg\"\n  4 crate\nCreating plane...\ndone"
                              "\nFiles Used:\n  " + a + "\n  " + b + "\n");
    EXPECT_EQ(Log::common()->getFilename(), logPath);
}

// A log file that cannot be written gives one warning with the reason and the path; the writes
// after it throw nothing and print nothing more.
TEST(Log, AFileThatCannotBeWrittenIsOneWarningAndTheProgramGoesOn) {
    const std::string dir = harness::makeScratchFolder("g3d_core_test");
    struct Case {
        std::string file;
        std::string reason;
    };
    const Case cases[] = {{"/dev/full", "Not a regular file"},                         // a device
                          {dir + "/absent/log.txt", "No such file or directory"}};  // cannot be made
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ::testing::internal::CaptureStderr();
        {
            Log log(c.file);
            log.printf("first %d\n", 1);
            log.println("second");
            log.printFilesUsed();
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "Warning: Cannot write the log file: " + c.reason + ": \"" + c.file + "\"\n");
    }
}

TEST(Log, AnEmptyNameKeepsNoFileAndSaysNothing) {
    ::testing::internal::CaptureStderr();
    {
        // An empty name drops every line and writes no warning to stderr.
        Log log("");
        log.printf("dropped %d\n", 1);
        log.println("dropped too");
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(Files, ExistenceAndMissingFiles) {
    const std::string dir = harness::makeScratchFolder("g3d_core_test");
    std::string reason;
    // A folder counts as FOUND, while an empty path and an absent path are both MISSING.
    EXPECT_EQ(lookUpFile(dir, reason), FileLookup::FOUND);  // folders count
    EXPECT_EQ(lookUpFile(dir + "/none", reason), FileLookup::MISSING);
    EXPECT_EQ(lookUpFile("", reason), FileLookup::MISSING);
    // Reading an absent file throws FileRefused, and the failed read is not added to the
    // files-used list.
    try {
        readWholeFile(dir + "/none");
        FAIL() << "expected FileRefused";
    } catch (const FileRefused& e) {
        EXPECT_EQ(std::string(e.what()), "File not found: \"" + dir + "/none\"");
    }
    EXPECT_FALSE(filesUsed().contains(dir + "/none"));
}

TEST(Files, MessageBoxFallsBackToStderrOrGoesToTheHandler) {
    ::testing::internal::CaptureStderr();
    // With no handler set, the box is written to stderr as "title: text".
    msgBox("Could not open a window.", "Video Error");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Video Error: Could not open a window.\n");

    // Static, so the capture-less lambda can reach it.
    static std::string shown;
    setMessageBoxHandler([](const std::string& text, const std::string& title) { shown = title + "|" + text; });
    msgBox("text", "title");
    setMessageBoxHandler(nullptr);
    EXPECT_EQ(shown, "title|text");
}

TEST(Stopwatch, ElapsedTimeAndFrameRateWithExponentialSmoothing) {
    Stopwatch w;
    EXPECT_EQ(w.smoothElapsedTime(), 0.0);
    EXPECT_EQ(w.smoothFPS(), 0.0);

    // The tick alone sets no smoothed value; the first tock seeds the average with its elapsed
    // time of 0.02.
    w.tickAt(10.0);
    EXPECT_EQ(w.smoothElapsedTime(), 0.0);  // nothing until the first tock
    w.tockAt(10.02);
    EXPECT_NEAR(w.elapsedTime(), 0.02, 1e-12);
    EXPECT_NEAR(w.smoothElapsedTime(), 0.02, 1e-12);  // the first value starts the average
    EXPECT_EQ(w.FPS(), 0.0);                            // one tick gives no frame rate yet

    // The frame rate comes from tick to tick, 10.1 - 10.0 = 0.1 s, which gives 10; the smoothing
    // weight is 0.1, so the smoothed time is 0.02 + 0.1 * 0.02 = 0.022.
    w.tickAt(10.1);
    w.tockAt(10.14);
    EXPECT_NEAR(w.FPS(), 10.0, 1e-9);
    EXPECT_NEAR(w.smoothFPS(), 10.0, 1e-9);
    EXPECT_NEAR(w.elapsedTime(), 0.04, 1e-12);
    EXPECT_NEAR(w.smoothElapsedTime(), 0.02 + 0.1 * (0.04 - 0.02), 1e-12);

    // Ticks 0.05 s apart give 20; the smoothed rate moves from 10 to 11.
    w.tickAt(10.15);
    w.tockAt(10.16);
    EXPECT_NEAR(w.FPS(), 20.0, 1e-9);
    EXPECT_NEAR(w.smoothFPS(), 10.0 + 0.1 * (20.0 - 10.0), 1e-9);

    // The real clock: monotonic and sleeping waits.
    const double t0 = System::time();
    // The sleep must last at least 9 ms; a negative duration returns without error.
    System::sleep(0.01);
    EXPECT_GE(System::time() - t0, 0.009);
    System::sleep(-1.0);
}
