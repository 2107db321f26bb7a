// Shared set-up of the skeleton and motion reader fuzz targets.
#pragma once

#include <exception>
#include <string>

#include "G3D/debugAssert.h"

namespace humanoidfuzz {

// Assertions the readers raise on strange input are ignored, as a user who
// answers "ignore" would: reading must then go on safely.
inline void ignoreAssertions() {
    static const bool installed = [] {
        G3D::setAssertionHook([](const char*, const std::string&, const char*, int) { return true; });
        return true;
    }();
    (void)installed;
}

}  // namespace humanoidfuzz
