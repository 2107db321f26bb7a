#include "G3D/fileutils.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <set>

#include "G3D/stringutils.h"

namespace G3D {

FileNotFound::FileNotFound(const std::string& filename, const std::string& reason)
    : std::runtime_error(reason + ": \"" + filename + "\""), m_filename(filename), m_reason(reason) {}

namespace {
// A limit as people say it: one byte below a whole number of GB reads as
// that number ("2 GB" for MAX_32_BIT_FILE_BYTES), a whole number of MB as
// that number ("520 MB").
std::string limitText(int64 maxBytes) {
    const int64 GB = int64(1) << 30;
    const int64 MB = int64(1) << 20;
    if (maxBytes > 0 && maxBytes < std::numeric_limits<int64>::max() && (maxBytes + 1) % GB == 0) {
        return format("%lld GB", static_cast<long long>((maxBytes + 1) / GB));
    }
    if (maxBytes > 0 && maxBytes % MB == 0) return format("%lld MB", static_cast<long long>(maxBytes / MB));
    return format("%lld bytes", static_cast<long long>(maxBytes));
}
}  // namespace

FileTooLarge::FileTooLarge(const std::string& filename, int64 maxBytes)
    : FileNotFound(filename, "File larger than " + limitText(maxBytes)), m_maxBytes(maxBytes) {}

bool fileExists(const std::string& path) {
    if (path.empty()) return false;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

namespace {

// Reads the whole file into a container of bytes: one read of the size the
// file reports, then whatever a growing file (or a device, which reports no
// size) adds, never more than maxBytes.
template <class Bytes>
Bytes readBytes(const std::string& path, int64 maxBytes) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) throw FileNotFound(path);
    Bytes data;
    struct stat st;
    if (::fstat(::fileno(f.get()), &st) == 0 && st.st_size > 0) {
        if (st.st_size > maxBytes) throw FileTooLarge(path, maxBytes);
        data.resize(static_cast<size_t>(st.st_size));
        data.resize(std::fread(&data[0], 1, data.size(), f.get()));
    }
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f.get())) > 0) {
        if (static_cast<int64>(n) > maxBytes - static_cast<int64>(data.size())) throw FileTooLarge(path, maxBytes);
        data.insert(data.end(), buffer, buffer + n);
    }
    if (std::ferror(f.get()) != 0) throw FileNotFound(path, "Could not read file");
    recordFileUsed(path);
    return data;
}

}  // namespace

std::string readWholeFile(const std::string& path, int64 maxBytes) { return readBytes<std::string>(path, maxBytes); }

std::vector<uint8> readWholeFileBytes(const std::string& path, int64 maxBytes) {
    return readBytes<std::vector<uint8>>(path, maxBytes);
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
