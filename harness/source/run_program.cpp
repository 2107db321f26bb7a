/*
 * Starts child programs with posix_spawnp and waits for them. runProgram can send the child's
 * standard error to /dev/null, and runProgramReading collects its standard output through a pipe.
 * Both set up file actions, start the child, free the actions, then return the raw waitpid status,
 * or -1 when the pipe, the start or the wait fails.
 */
#include "harness/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace harness {

namespace {

// Starts argv with the file actions given; the child's process id, or -1
// with a line on standard error saying why not.
pid_t start(const std::vector<std::string>& argv, const posix_spawn_file_actions_t* actions) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    // The pointers stay valid while argv is unchanged; posix_spawnp takes char*, hence the cast.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t child = -1;
    // posix_spawnp looks the program up on PATH and returns its error number rather than setting
    // errno.
    const int error = ::posix_spawnp(&child, args[0], actions, nullptr, args.data(), environ);
    if (error != 0) {
        std::fprintf(stderr, "Cannot start \"%s\": %s\n", args[0], std::strerror(error));
        return -1;
    }
    return child;
}

int waitFor(pid_t child) {
    int status = 0;
    // A wait cut short by a signal is retried.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

}  // namespace

int runProgram(const std::vector<std::string>& argv, ErrorOutput errors) {
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (errors == ErrorOutput::DISCARDED) {
        ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    const pid_t child = start(argv, &actions);
    ::posix_spawn_file_actions_destroy(&actions);
    return child < 0 ? -1 : waitFor(child);
}

int runProgramReading(const std::vector<std::string>& argv, std::string& output) {
    output.clear();
    int pipeEnds[2];
    // Both ends close on exec; only the dup2 copy on standard output reaches the child.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    const pid_t child = start(argv, &actions);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (child >= 0) {
        char buffer[4096];
        ssize_t n;
        // Reads until end of file, retrying on EINTR and stopping on any other error.
        while ((n = ::read(pipeEnds[0], buffer, sizeof(buffer))) != 0) {
            if (n > 0) {
                output.append(buffer, static_cast<size_t>(n));
            } else if (errno != EINTR) {
                break;
            }
        }
    }
    ::close(pipeEnds[0]);
    return child < 0 ? -1 : waitFor(child);
}

}  // namespace harness
