// String helpers: printf-style formatting into std::string and ASCII case and
// affix tests.
#pragma once

#include <cstdarg>
#include <string>

namespace G3D {

// printf semantics into a std::string of any length.
std::string format(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// As format, with the arguments already collected; args is not consumed
// (a copy is used), so the caller may va_end it as usual.
std::string vformat(const char* fmt, va_list args)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 0)))
#endif
    ;

// ASCII only: bytes outside A-Z / a-z are left as they are.
std::string toLower(const std::string& s);
std::string toUpper(const std::string& s);

// Case-sensitive prefix and suffix tests; the empty affix always matches.
bool beginsWith(const std::string& s, const std::string& prefix);
bool endsWith(const std::string& s, const std::string& suffix);

// s without leading and trailing ASCII white space (space, \t, \n, \r, \f, \v).
std::string trimWhitespace(const std::string& s);

// Longest excerpt of file text that messageText keeps, in bytes of the text.
constexpr size_t MESSAGE_TEXT_LIMIT = 80;

// Text copied from a file into a message or a log line, made safe to print:
// every byte outside printable ASCII (control bytes, DEL, 0x80-0xFF) and the
// backslash become \xNN, and text longer than maxBytes is cut there and ends
// in "...". Every reader passes file text through this before quoting it.
std::string messageText(const std::string& text, size_t maxBytes = MESSAGE_TEXT_LIMIT);

}  // namespace G3D
