// Little-endian binary output for the data files (.fnt, .ifs, .ico), and
// whole-file reading and writing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

class ByteWriter {
public:
    void u8(uint8_t v) { bytes_.push_back(v); }
    void u16(uint16_t v);
    void u32(uint32_t v);
    // IEEE 754 single precision, little-endian.
    void f32(float v);
    // The characters of s followed by one zero byte.
    void cstring(const std::string& s);
    void raw(const std::vector<uint8_t>& data);

    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Writes bytes to path, making missing parent folders first; throws
// std::runtime_error naming the file when that fails.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
// Reads a whole file; throws std::runtime_error naming it when missing.
std::vector<uint8_t> readFile(const std::string& path);
// Joins a folder and a relative path with one '/'.
std::string joinPath(const std::string& folder, const std::string& relative);

} // namespace tools
