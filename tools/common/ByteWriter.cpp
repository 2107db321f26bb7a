/*
 * Collects little-endian values in a growing byte vector and provides whole-file helpers. Every
 * multi-byte write goes through u8, lowest byte first, and f32 reuses u32 on the float's bit
 * pattern. The file helpers throw std::runtime_error with the path in the message, so callers can
 * report the failure without extra context.
 */
#include "ByteWriter.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tools {

void ByteWriter::u16(uint16_t v) {
    u8(uint8_t(v & 0xFF));
    u8(uint8_t(v >> 8));
}

void ByteWriter::u32(uint32_t v) {
    // For example, 0x11223344 becomes the bytes 44 33 22 11.
    for (int i = 0; i < 4; ++i) u8(uint8_t((v >> (8 * i)) & 0xFF));
}

void ByteWriter::f32(float v) {
    static_assert(sizeof(float) == 4, "IEEE single precision expected");
    uint32_t bits;
    // Copying the bytes reads the float's bit pattern without type punning through a pointer.
    std::memcpy(&bits, &v, 4);
    u32(bits);
}

void ByteWriter::cstring(const std::string& s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    u8(0);
}

void ByteWriter::raw(const std::vector<uint8_t>& data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::path p(path);
    std::error_code ec;
    // A failure here is kept in ec; it then shows up as the open failure below.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    // trunc replaces any earlier contents of the file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error(path + ": cannot open for writing");
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error(path + ": write failed");
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot open for reading");
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string joinPath(const std::string& folder, const std::string& relative) {
    // An empty folder leaves the path unchanged, and a trailing '/' is reused, so "out/" + "a"
    // gives "out/a".
    if (folder.empty()) return relative;
    if (folder.back() == '/') return folder + relative;
    return folder + "/" + relative;
}

} // namespace tools
