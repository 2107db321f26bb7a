// Whole-file reading and writing for tests that make or inspect files.
#pragma once

#include <cstdint>
#include <filesystem>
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

// Makes folder the working folder until the end of the scope, for code that
// reads and writes files by bare names (pass a scratch folder of the test's
// own); a folder that cannot be entered throws.
class InFolder {
public:
    explicit InFolder(const std::string& folder) : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path m_previous;
};

#ifdef VELMARIN_BINARY_DIR
// Where a test keeps a picture for a person to look at (a failing frame, or
// one asked for with VELMARIN_SAVE_FRAMES): the file name in the build
// folder's "test-pictures/", made when missing. Never the folder the test
// runs in, and no scratch folder, which goes when the test ends.
inline std::string keptPicturePath(const std::string& name) {
    const std::string folder = std::string(VELMARIN_BINARY_DIR) + "/test-pictures";
    std::filesystem::create_directories(folder);
    return folder + "/" + name;
}
#endif

#ifdef VELMARIN_TEST_SOURCE_DIR
// The path of the fixture file name in the test folder's "fixtures/".
inline std::string fixturePath(const std::string& name) {
    return std::string(VELMARIN_TEST_SOURCE_DIR) + "/fixtures/" + name;
}
#endif

}  // namespace testsupport
