// The post-processing pass's tone curve, computed here independently of the
// pass's own table: what a drawn grey level g must read after the pass.
#pragma once

#include <algorithm>
#include <cmath>

inline float toneCurve(float x) {
    x = std::max(0.0f, std::min(1.0f, x));
    return 1.0f - std::pow(1.0f - x, 1.9f);
}
