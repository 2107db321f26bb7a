// The application log ("log.txt") and other log files.
//
// Text is written exactly as given (no prefix, no added newline except in
// println) and the file is flushed after every call, so nothing is lost when
// the program ends abruptly.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace G3D {

class Log {
public:
    // Opens filename for writing, truncating it, as openFile does (only a
    // regular file: a FIFO or a device there is refused without waiting).
    // When it cannot be opened or written (a full disk), the log says so once
    // on stderr, as the "Warning: " line "Cannot write the log file: " and
    // fileRefusalText (the reason, then the file), and
    // goes on: the text it cannot write is lost. An empty filename keeps no
    // file and says nothing: the text is dropped (for tests and tools that
    // want no log).
    explicit Log(const std::string& filename = "log.txt");
    ~Log();

    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // The application log. Choice: opened lazily on first use as "log.txt"
    // in the working folder (truncated), unless setCommonFile named another
    // file. Never null. The layer owns it.
    static Log* common();

    // Closes the current application log (if any) and makes filename the
    // application log, truncating it. The application frame calls this with
    // its settings' log file name; tests redirect the log with it.
    static void setCommonFile(const std::string& filename);

    void printf(const char* fmt, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    void vprintf(const char* fmt, va_list args)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 0)))
#endif
        ;
    // Writes s followed by "\n".
    void println(const std::string& s);

    // Writes the list of files used by this run: "\nFiles Used:\n" then
    // "  <path>\n" per distinct file in first-use order (see fileutils.h).
    void printFilesUsed();

    const std::string& getFilename() const { return m_filename; }

private:
    void write(const std::string& s);
    void warnCannotWrite(const std::string& reason);

    std::string m_filename;
    std::FILE* m_file = nullptr;
    bool m_warned = false;
};

}  // namespace G3D
