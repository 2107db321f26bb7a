// Files that are not regular files (a FIFO, a socket), a file this process
// may not read even as root (and the way to give it back), and a way to run
// a call that may block for ever without blocking the test: for tests of
// what readers and writers refuse.
#pragma once

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace testsupport {

// Makes path a FIFO (no writer, no reader). Returns path.
inline std::string makeFifo(const std::string& path) {
    if (::mkfifo(path.c_str(), 0644) != 0) std::abort();
    return path;
}

// Makes path a Unix socket (bound, nobody listening). Returns path.
inline std::string makeSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) std::abort();
    std::strcpy(address.sun_path, path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) std::abort();
    ::close(fd);
    return path;
}

// Makes path a file of mode 000: nobody may open it, once the permission
// override is dropped (see dropPermissionOverride). Returns path.
inline std::string makeLockedFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0000);
    if (fd < 0 || ::write(fd, "x", 1) != 1) std::abort();
    ::close(fd);
    if (::chmod(path.c_str(), 0000) != 0) std::abort();
    return path;
}

// Gives a file made by makeLockedFile back to its owner to read and write
// (mode 600): while it is locked only root may read it, and a test reads it
// back the same whoever runs it. Returns path.
inline std::string unlockFile(const std::string& path) {
    if (::chmod(path.c_str(), 0600) != 0) std::abort();
    return path;
}

// Makes this process obey file permissions even as root: the capabilities
// that override them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) leave its
// effective set, so opening a mode-000 file fails with EACCES as for any
// user. For a child process (inChildProcess): nothing raises them again.
inline void dropPermissionOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) std::abort();
    data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    if (::syscall(SYS_capset, &header, data) != 0) std::abort();
}

// What inChildProcess gives for a call that had not returned in time.
const char* const BLOCKED = "<blocked: still running after the deadline>";

// Runs body in a child process (forked, without permission override) and
// returns the text it returned. A call that has not returned within
// deadlineSeconds (only one blocked in open() or read() takes that long
// here) gives BLOCKED, and the child is killed.
inline std::string inChildProcess(const std::function<std::string()>& body, int deadlineSeconds = 60) {
    int channel[2];
    if (::pipe(channel) != 0) std::abort();
    const pid_t child = ::fork();
    if (child < 0) std::abort();
    if (child == 0) {
        ::close(channel[0]);
        dropPermissionOverride();
        const std::string text = body();
        size_t sent = 0;
        while (sent < text.size()) {
            const ssize_t n = ::write(channel[1], text.data() + sent, text.size() - sent);
            if (n <= 0) ::_exit(2);
            sent += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string text;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        pollfd p{channel[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(channel[0], buffer, sizeof(buffer));
        if (n > 0) {
            text.append(buffer, static_cast<size_t>(n));
        } else {
            ended = true;  // the child has closed its end: it returned or died
        }
    }
    ::close(channel[0]);
    if (!ended) {
        ::kill(child, SIGKILL);
        text = BLOCKED;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (ended && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) text = "<child failed: status " + std::to_string(status) + ">";
    return text;
}

}  // namespace testsupport
