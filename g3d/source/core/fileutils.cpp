#include "G3D/fileutils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "G3D/stringutils.h"

namespace G3D {

std::string fileRefusalText(const std::string& reason, const std::string& filename) {
    return reason + ": \"" + filename + "\"";
}

FileRefused::FileRefused(const std::string& reason, const std::string& filename)
    : std::runtime_error(fileRefusalText(reason, filename)), m_filename(filename), m_reason(reason) {}

std::string tooLargeReason(int64 maxBytes) {
    // A limit as people say it: one byte below a whole number of GB reads as
    // that number ("2 GB" for MAX_32_BIT_FILE_BYTES), a whole number of MB as
    // that number ("520 MB").
    const int64 GB = int64(1) << 30;
    const int64 MB = int64(1) << 20;
    std::string limit;
    if (maxBytes > 0 && maxBytes < std::numeric_limits<int64>::max() && (maxBytes + 1) % GB == 0) {
        limit = format("%lld GB", static_cast<long long>((maxBytes + 1) / GB));
    } else if (maxBytes > 0 && maxBytes % MB == 0) {
        limit = format("%lld MB", static_cast<long long>(maxBytes / MB));
    } else {
        limit = format("%lld bytes", static_cast<long long>(maxBytes));
    }
    return "File larger than " + limit;
}

namespace {

// Why a file of this type is refused; empty for a regular file.
std::string refusalFor(mode_t mode) {
    if (S_ISREG(mode)) return "";
    if (S_ISDIR(mode)) return std::strerror(EISDIR);
    return "Not a regular file";
}

// Why opening path failed with error. What is there is named first, as an
// open that succeeded would name it: a FIFO without a reader fails a
// non-blocking writer with ENXIO, a socket fails every open with it.
std::string openFailure(const std::string& path, FileAccess access, int error) {
    struct stat st;
    if (error != ENOENT && ::stat(path.c_str(), &st) == 0) {
        const std::string refusal = refusalFor(st.st_mode);
        if (!refusal.empty()) return refusal;
    }
    if (error == ENOENT && access == FileAccess::READ) return "File not found";
    return std::strerror(error);
}

}  // namespace

std::FILE* openFile(const std::string& path, FileAccess access, std::string& reason) {
    const bool write = access == FileAccess::WRITE;
    // Not O_TRUNC: a file is emptied only once it is known to be a regular one.
    const int fd = ::open(path.c_str(), (write ? O_WRONLY | O_CREAT : O_RDONLY) | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = openFailure(path, access, errno);
        return nullptr;
    }
    struct stat st;
    reason = ::fstat(fd, &st) == 0 ? refusalFor(st.st_mode) : std::strerror(errno);
    if (reason.empty() && write && ::ftruncate(fd, 0) != 0) reason = std::strerror(errno);
    if (reason.empty()) {
        // From here on reads and writes wait as usual.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) reason = std::strerror(errno);
    }
    std::FILE* f = nullptr;
    if (reason.empty()) {
        f = ::fdopen(fd, write ? "wb" : "rb");
        if (!f) reason = std::strerror(errno);
    }
    if (!f) ::close(fd);
    return f;
}

FileLookup lookUpFile(const std::string& path, std::string& reason) {
    reason.clear();
    if (path.empty()) return FileLookup::MISSING;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return FileLookup::FOUND;
    const int error = errno;
    if (error == ENOENT) return FileLookup::MISSING;
    reason = std::strerror(error);
    return FileLookup::UNREACHABLE;
}

bool fileIdentity(const std::string& path, FileIdentity& identity) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) return false;
    identity = FileIdentity(uint64(status.st_dev), uint64(status.st_ino));
    return true;
}

std::string lookUpStop(const std::string& path) {
    // The place passed last: where the look-up starts until a part is passed.
    std::string passed = !path.empty() && path[0] == '/' ? "/" : ".";
    size_t end = 0;
    for (;;) {
        end = path.find_first_not_of('/', end);
        if (end == std::string::npos) return path;  // every part passed
        end = std::min(path.find('/', end), path.size());
        const std::string part = path.substr(0, end);
        struct stat st;
        if (::stat(part.c_str(), &st) == 0) {
            passed = part;
            continue;
        }
        // Something is there that cannot be followed: a link.
        if (::lstat(part.c_str(), &st) == 0) return part;
        // The place passed last may not be searched, or is no folder.
        const int error = errno;
        return error == EACCES || error == ENOTDIR ? passed : part;
    }
}

namespace {

// Reads the whole file into a container of bytes: one read of the size the
// file reports, then whatever a growing file (or a device, which reports no
// size) adds, never more than maxBytes.
template <class Bytes>
Bytes readBytes(const std::string& path, int64 maxBytes) {
    std::string reason;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(openFile(path, FileAccess::READ, reason), &std::fclose);
    if (!f) throw FileRefused(reason, path);
    Bytes data;
    errno = 0;
    struct stat st;
    if (::fstat(::fileno(f.get()), &st) == 0 && st.st_size > 0) {
        if (st.st_size > maxBytes) throw FileRefused(tooLargeReason(maxBytes), path);
        data.resize(static_cast<size_t>(st.st_size));
        data.resize(std::fread(&data[0], 1, data.size(), f.get()));
    }
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f.get())) > 0) {
        if (static_cast<int64>(n) > maxBytes - static_cast<int64>(data.size())) {
            throw FileRefused(tooLargeReason(maxBytes), path);
        }
        data.insert(data.end(), buffer, buffer + n);
    }
    if (std::ferror(f.get()) != 0) {
        const int error = errno;
        throw FileRefused(error != 0 ? std::strerror(error) : "Could not read file", path);
    }
    recordFileUsed(path);
    return data;
}

}  // namespace

std::string readWholeFile(const std::string& path, int64 maxBytes) { return readBytes<std::string>(path, maxBytes); }

std::vector<uint8> readWholeFileBytes(const std::string& path, int64 maxBytes) {
    return readBytes<std::vector<uint8>>(path, maxBytes);
}

void writeWholeFile(const std::string& path, const void* data, size_t size) {
    std::string reason;
    std::FILE* f = openFile(path, FileAccess::WRITE, reason);
    if (!f) throw FileRefused("Could not open the file for writing: " + reason, path);
    errno = 0;
    const size_t written = size == 0 ? 0 : std::fwrite(data, 1, size, f);
    int error = written != size ? errno : 0;
    if (std::fclose(f) != 0 && error == 0) error = errno;
    if (written != size || error != 0) {
        // The system's reason where it gave one: a full disk, a file size limit.
        throw FileRefused(error != 0 ? "Could not write the file: " + std::string(std::strerror(error))
                                     : "Could not write the file",
                          path);
    }
}

namespace {
struct FilesUsed {
    Array<std::string> inOrder;
    std::set<std::string> seen;
};
// Never destroyed, so files opened during static destruction are safe.
FilesUsed& filesUsedState() {
    static FilesUsed* state = new FilesUsed;
    return *state;
}

MessageBoxHandler& messageBoxHandler() {
    static MessageBoxHandler handler = nullptr;
    return handler;
}
}  // namespace

void recordFileUsed(const std::string& path) {
    FilesUsed& s = filesUsedState();
    if (s.seen.insert(path).second) s.inOrder.append(path);
}

const Array<std::string>& filesUsed() { return filesUsedState().inOrder; }

void clearFilesUsed() {
    FilesUsed& s = filesUsedState();
    s.inOrder.clear();
    s.seen.clear();
}

void msgBox(const std::string& text, const std::string& title) {
    if (MessageBoxHandler h = messageBoxHandler()) {
        h(text, title);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
}

void setMessageBoxHandler(MessageBoxHandler handler) { messageBoxHandler() = handler; }

}  // namespace G3D
