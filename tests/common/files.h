// Whole-file reading and writing for tests that make or inspect files.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// The bytes of the file at path; empty when it cannot be read.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the file at path with bytes.
inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}
inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

#ifdef VELMARIN_TEST_SOURCE_DIR
// The path of the fixture file name in the test folder's "fixtures/".
inline std::string fixturePath(const std::string& name) {
    return std::string(VELMARIN_TEST_SOURCE_DIR) + "/fixtures/" + name;
}
#endif

}  // namespace testsupport
