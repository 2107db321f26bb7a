/*
 * Formats the vector as "(x, y, z)" using printf's %g.
 */
#include "G3D/Vector3.h"

#include <cstdio>

namespace G3D {

std::string Vector3::toString() const {
    char buf[128];
    std::snprintf(buf, sizeof(buf), "(%g, %g, %g)", x, y, z);
    return buf;
}

}  // namespace G3D
