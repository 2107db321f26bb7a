// Scalar maths: constants, rounding, clamping and fuzzy comparison.
//
// Overloads come in double, float and int flavours so that callers that mix
// `using namespace G3D;` with the C library get the exact match.
#pragma once

#include <cmath>
#include <limits>

namespace G3D {

// The one definition of pi in the program; every layer converts with these.
// Single-precision code narrows them (float(pi()) is 3.1415927f).
constexpr double pi() { return 3.1415926535898; }
constexpr double twoPi() { return 6.2831853071796; }
constexpr double halfPi() { return 1.5707963267949; }

// Degrees to radians and back, in double; callers narrow to float.
constexpr double toRadians(double deg) { return deg * pi() / 180.0; }
constexpr double toDegrees(double rad) { return rad * 180.0 / pi(); }

inline double inf() { return std::numeric_limits<double>::infinity(); }
inline double nan() { return std::numeric_limits<double>::quiet_NaN(); }
inline bool isNaN(double x) { return std::isnan(x); }
// False for +inf, -inf and NaN.
inline bool isFinite(double x) { return std::isfinite(x); }

// The relative tolerance of fuzzyEq.
inline double fuzzyEpsilon() { return 1e-6; }
// Choice: a and b are equal when a == b (this covers equal infinities) or
// when |a - b| <= fuzzyEpsilon() * max(1, |a|, |b|).
inline bool fuzzyEq(double a, double b) {
    if (a == b) return true;
    // Unequal infinities (and NaN) are never close.
    if (!std::isfinite(a) || !std::isfinite(b)) return false;
    double scale = std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b);
    if (scale < 1.0) scale = 1.0;
    return std::fabs(a - b) <= fuzzyEpsilon() * scale;
}
inline bool fuzzyNe(double a, double b) { return !fuzzyEq(a, b); }

// -1, 0 or 1.
inline double sign(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }
inline float sign(float x) { return x > 0 ? 1.0f : (x < 0 ? -1.0f : 0.0f); }
inline int sign(int x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }

inline double abs(double x) { return std::fabs(x); }
inline float abs(float x) { return std::fabs(x); }
inline int abs(int x) { return x < 0 ? -x : x; }

inline double min(double a, double b) { return a < b ? a : b; }
inline float min(float a, float b) { return a < b ? a : b; }
inline int min(int a, int b) { return a < b ? a : b; }
inline double max(double a, double b) { return a > b ? a : b; }
inline float max(float a, float b) { return a > b ? a : b; }
inline int max(int a, int b) { return a > b ? a : b; }

// val limited to [low, high].
inline double clamp(double val, double low, double high) { return val < low ? low : (val > high ? high : val); }
inline float clamp(float val, float low, float high) { return val < low ? low : (val > high ? high : val); }
inline int clamp(int val, int low, int high) { return val < low ? low : (val > high ? high : val); }

inline double square(double x) { return x * x; }
inline float square(float x) { return x * x; }
inline int square(int x) { return x * x; }

// a at t = 0, b at t = 1.
inline double lerp(double a, double b, double t) { return a + (b - a) * t; }
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }

// Rounds half away from zero.
inline int iRound(double x) { return static_cast<int>(std::round(x)); }
inline int iFloor(double x) { return static_cast<int>(std::floor(x)); }
inline int iCeil(double x) { return static_cast<int>(std::ceil(x)); }

// Arc cosine clamped to its domain: pi for x <= -1, 0 for x >= 1.
inline double aCos(double x) {
    if (x <= -1.0) return pi();
    if (x >= 1.0) return 0.0;
    return std::acos(x);
}

// Choice: a plain non-null test; this layer has no heap introspection.
inline bool isValidHeapPointer(const void* p) { return p != nullptr; }

}  // namespace G3D
