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

}  // namespace G3D
