// Ray: an origin and a direction.
#pragma once

#include "G3D/Vector3.h"

namespace G3D {

class Ray {
public:
    Vector3 origin;
    // Choice: kept as given (not normalised), so origin + direction is the
    // far point of a bounded cast.
    Vector3 direction;

    Ray() {}
    static Ray fromOriginAndDirection(const Vector3& origin, const Vector3& direction) {
        Ray r;
        r.origin = origin;
        r.direction = direction;
        return r;
    }
};

}  // namespace G3D
