// Captures the application log (G3D's "log.txt") of a test in a scratch file.
//
//   testsupport::LogCapture log;
//   map.load("broken.bsp");
//   EXPECT_NE(log.text().find("refused"), std::string::npos);
#pragma once

#include <string>
#include <utility>

#include "G3D/Log.h"
#include "common/assertionrecorder.h"
#include "common/files.h"
#include "harness/scratch_folder.h"

namespace testsupport {

// Sends the application log to a fresh scratch file while it lives; then the
// log goes to afterwards (by default nowhere, "": never into the folder the
// test runs in).
class LogCapture {
public:
    explicit LogCapture(std::string afterwards = "")
        : m_path(harness::makeScratchFolder("log_capture") + "/log.txt"), m_afterwards(std::move(afterwards)) {
        G3D::Log::setCommonFile(m_path);
    }
    ~LogCapture() { G3D::Log::setCommonFile(m_afterwards); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Everything written to the log so far.
    std::string text() const { return readFile(m_path); }
    // The number of lines written so far.
    int lineCount() const {
        int n = 0;
        for (char c : text()) n += c == '\n';
        return n;
    }

private:
    std::string m_path;
    std::string m_afterwards;
};

}  // namespace testsupport
