#include "G3D/Log.h"

#include <cerrno>
#include <cstring>

#include "G3D/fileutils.h"
#include "G3D/stringutils.h"

namespace G3D {

Log::Log(const std::string& filename) : m_filename(filename) {
    if (filename.empty()) return;
    std::string reason;
    m_file = openFile(filename, FileAccess::WRITE, reason);
    if (!m_file) warnCannotWrite(reason);
}

Log::~Log() {
    if (m_file) std::fclose(m_file);
}

namespace {
// Never destroyed: objects released during static destruction may still
// report through the log, and every write is already flushed.
Log*& commonLog() {
    static Log* log = nullptr;
    return log;
}
}  // namespace

Log* Log::common() {
    Log*& log = commonLog();
    if (!log) log = new Log("log.txt");
    return log;
}

void Log::setCommonFile(const std::string& filename) {
    Log*& log = commonLog();
    delete log;
    log = nullptr;
    log = new Log(filename);
}

void Log::printf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vprintf(fmt, args);
    va_end(args);
}

void Log::vprintf(const char* fmt, va_list args) {
    if (m_file) write(vformat(fmt, args));
}

void Log::println(const std::string& s) {
    if (m_file) write(s + "\n");
}

// After a failure the stream's error is cleared, so later text is tried
// again: a full disk may have room later.
void Log::write(const std::string& s) {
    if (std::fwrite(s.data(), 1, s.size(), m_file) != s.size() || std::fflush(m_file) != 0) {
        warnCannotWrite(std::strerror(errno));
        std::clearerr(m_file);
    }
}

void Log::warnCannotWrite(const std::string& reason) {
    if (m_warned) return;
    m_warned = true;
    std::fprintf(stderr, "Warning: Cannot write the log file: %s\n", fileRefusalText(reason, m_filename).c_str());
    std::fflush(stderr);
}

void Log::printFilesUsed() {
    printf("\nFiles Used:\n");
    const Array<std::string>& files = filesUsed();
    for (int i = 0; i < files.size(); ++i) printf("  %s\n", files[i].c_str());
}

}  // namespace G3D
