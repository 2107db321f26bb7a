// Files larger than their readers take, and the bytes this process has read,
// so that a test can show that a file was refused from its size, unread.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

// Over every 2 GB limit of the readers.
const long long OVERSIZE_BYTES = 3LL << 30;

// Makes path a sparse file of bytes zero bytes: it takes no disk and no
// time to make. Returns path.
inline std::string makeSparseFile(const std::string& path, long long bytes = OVERSIZE_BYTES) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::ftruncate(fd, bytes) != 0) std::abort();
    ::close(fd);
    return path;
}

// Bytes this process has read from files, pipes and sockets so far (the
// kernel's count, whatever reads them).
inline long long bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    std::abort();
}

// Reading nothing of an oversize file leaves the count within this of where
// it was (other reads of the test: none expected, some slack).
const long long UNREAD_SLACK_BYTES = 1LL << 20;

// The bytes this process read while f ran.
template <class F>
long long bytesReadWhile(F&& f) {
    const long long before = bytesReadSoFar();
    f();
    return bytesReadSoFar() - before;
}

// The file sizes a reader of limit maxBytes must refuse unread: one byte over
// it, and far over it.
inline std::vector<long long> oversizesFor(long long maxBytes) { return {maxBytes + 1, OVERSIZE_BYTES}; }

}  // namespace testsupport
