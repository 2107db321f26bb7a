/*
 * Provides printf-style formatting into std::string and small ASCII-only string helpers: case
 * conversion, prefix and suffix tests, whitespace trimming, and escaping text for messages. format
 * forwards to vformat. vformat formats once into a stack buffer and allocates a second buffer only
 * when the result does not fit. Case conversion and trimming look only at ASCII characters and
 * leave other bytes as they are.
 */
#include "G3D/stringutils.h"

#include <cstdio>
#include <vector>

namespace G3D {

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string s = vformat(fmt, args);
    va_end(args);
    return s;
}

std::string vformat(const char* fmt, va_list args) {
    char small[512];
    va_list copy;
    // A fresh copy is used for each pass because vsnprintf consumes the list; that keeps the
    // caller's args usable for the second pass.
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof(small), fmt, copy);
    va_end(copy);
    // A negative count signals an encoding or format error, and yields an empty string.
    if (n < 0) return std::string();
    // n excludes the terminator. A 511-character result fits the 512-byte buffer; a 512-character
    // one takes the second pass.
    if (static_cast<size_t>(n) < sizeof(small)) return std::string(small, static_cast<size_t>(n));

    std::vector<char> big(static_cast<size_t>(n) + 1);
    va_copy(copy, args);
    std::vsnprintf(big.data(), big.size(), fmt, copy);
    va_end(copy);
    return std::string(big.data(), static_cast<size_t>(n));
}

std::string toLower(const std::string& s) {
    std::string r = s;
    for (char& c : r) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return r;
}

std::string toUpper(const std::string& s) {
    std::string r = s;
    for (char& c : r) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return r;
}

bool beginsWith(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

static bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string trimWhitespace(const std::string& s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && isAsciiSpace(s[b])) ++b;
    while (e > b && isAsciiSpace(s[e - 1])) --e;
    // All-space input leaves b equal to e, which gives an empty string.
    return s.substr(b, e - b);
}

// Keeps at most maxBytes input bytes and appends "..." when any were cut. Each unprintable byte
// becomes a four-character \xHH escape; for example, a newline gives \x0A.
std::string messageText(const std::string& text, size_t maxBytes) {
    static const char HEX[] = "0123456789ABCDEF";
    const size_t kept = text.size() < maxBytes ? text.size() : maxBytes;
    std::string r;
    r.reserve(kept + 3);
    for (size_t i = 0; i < kept; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Backslash is escaped as well (\x5C), so a literal "\x" in the input cannot be mistaken
        // for an escape.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            r += static_cast<char>(c);
        } else {
            r += "\\x";
            r += HEX[c >> 4];
            r += HEX[c & 15];
        }
    }
    if (kept < text.size()) r += "...";
    return r;
}

}  // namespace G3D
