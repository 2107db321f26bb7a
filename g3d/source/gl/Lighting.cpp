/*
 * Scene lighting record; create returns a newly owned default Lighting with black ambients and
 * unit emissive scale, or a copy of another.
 */
#include "G3D/Lighting.h"

namespace G3D {

Lighting::Lighting()
    : ambientTop(0, 0, 0), ambientBottom(0, 0, 0), environmentMapColor(0, 0, 0), emissiveScale(1, 1, 1) {}

LightingRef Lighting::create() { return LightingRef(new Lighting()); }

LightingRef Lighting::create(const Lighting& other) {
    Lighting* L = new Lighting();
    *L = other;
    return LightingRef(L);
}

}  // namespace G3D
