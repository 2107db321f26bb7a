#include "G3D/fileutils.h"

#include <sys/stat.h>

#include <cstdio>
#include <set>

namespace G3D {

FileNotFound::FileNotFound(const std::string& filename, const std::string& reason)
    : std::runtime_error(reason + ": \"" + filename + "\""), m_filename(filename) {}

bool fileExists(const std::string& path) {
    if (path.empty()) return false;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

namespace {

// Reads the whole file into a container of bytes: one read of the size the
// file reports, then whatever a growing file has added.
template <class Bytes>
Bytes readBytes(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw FileNotFound(path);
    Bytes data;
    struct stat st;
    if (::fstat(::fileno(f), &st) == 0 && st.st_size > 0) {
        data.resize(static_cast<size_t>(st.st_size));
        data.resize(std::fread(&data[0], 1, data.size(), f));
    }
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) data.insert(data.end(), buffer, buffer + n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) throw FileNotFound(path, "Could not read file");
    recordFileUsed(path);
    return data;
}

}  // namespace

std::string readWholeFile(const std::string& path) { return readBytes<std::string>(path); }

std::vector<uint8> readWholeFileBytes(const std::string& path) { return readBytes<std::vector<uint8>>(path); }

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
