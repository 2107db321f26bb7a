// Lighting: the lights and ambient terms of a scene, as the model renderers
// read them. Held through LightingRef.
#pragma once

#include "G3D/Array.h"
#include "G3D/Color3.h"
#include "G3D/GLight.h"
#include "G3D/ReferenceCount.h"
#include "G3D/Texture.h"

namespace G3D {

class Lighting;
typedef ReferenceCountedPointer<Lighting> LightingRef;

class Lighting : public ReferenceCountedObject {
public:
    // The members come in this order (code that scales "the four colours"
    // relies on it): ambientTop, ambientBottom, environmentMapColor,
    // emissiveScale, environmentMap, lightArray, shadowedLightArray.

    // Ambient light from above.
    Color3 ambientTop;
    // Ambient light from below.
    Color3 ambientBottom;
    // Colour the environment map is multiplied by.
    Color3 environmentMapColor;
    // Multiplier of emissive terms.
    Color3 emissiveScale;
    // A cube map of the surroundings, or null.
    TextureRef environmentMap;
    // Lights that cast no shadows.
    Array<GLight> lightArray;
    // Lights that cast shadows.
    Array<GLight> shadowedLightArray;

    // Black ambient, white emissive scale, no lights.
    static LightingRef create();
    // A copy of other.
    static LightingRef create(const Lighting& other);

private:
    Lighting();
};

}  // namespace G3D
