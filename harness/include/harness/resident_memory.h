// The peak resident memory of this process while a piece of code runs, so
// that a test can show that a reader refused a file without allocating what
// the file claimed, and a benchmark what a reader needs per input byte.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace harness {

// A field of /proc/self/status given in kB ("VmRSS", "VmHWM"), in bytes.
inline long long statusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, field.size() + 1, field + ":") == 0) return std::atoll(line.c_str() + field.size() + 1) * 1024;
    }
    std::abort();
}

// How far the process's peak resident memory rose above where it stood
// while f ran. Linux resets the peak to the present when "5" is written to
// clear_refs; without that the measure would be meaningless, so the test or
// benchmark stops.
template <class F>
long long peakResidentGrowthWhile(F&& f) {
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
        reset.flush();
        if (!reset) std::abort();
    }
    const long long before = statusBytes("VmRSS");
    f();
    return statusBytes("VmHWM") - before;
}

}  // namespace harness
