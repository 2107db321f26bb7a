// Helpers of the World renderer (World::render, World::initLighting and the
// debug view are declared with the World in world.h).
#pragma once

#include "G3D/ReferenceCount.h"
#include "vosk/settings.h"

namespace G3D {
class Lighting;
typedef ReferenceCountedPointer<Lighting> LightingRef;
class RenderDevice;
}  // namespace G3D

namespace vosk {

// Loads lighting into the render device's fixed-function lights: the
// ambient top as ambient colour; light 0 shines from below with the colour
// ambientBottom - ambientTop (diffuse only) when the two differ, else it is
// left as it was; lights 1 to 7 are the first seven unshadowed lights.
void applyLighting(G3D::RenderDevice* rd, const G3D::LightingRef& lighting);

}  // namespace vosk
