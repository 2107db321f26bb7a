// Sends the application log ("log.txt" in the program) to a scratch file
// while a test runs, so the test can read what was logged.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "G3D/Log.h"

namespace testsupport {

// Sends the application log to a file of its own while it lives.
class LogCapture {
public:
    LogCapture() {
        char pattern[] = "/tmp/velmarin_log_XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd >= 0) ::close(fd);
        m_path = pattern;
        G3D::Log::setCommonFile(m_path);
    }
    ~LogCapture() {
        G3D::Log::setCommonFile("/dev/null");
        std::remove(m_path.c_str());
    }
    // Everything written to the log so far.
    std::string text() const {
        std::ifstream in(m_path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    int lineCount() const {
        const std::string t = text();
        int n = 0;
        for (char c : t) n += c == '\n';
        return n;
    }

private:
    std::string m_path;
};

}  // namespace testsupport
