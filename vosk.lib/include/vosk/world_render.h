// Helpers of the World renderer (World::render, World::initLighting and the
// debug view are declared with the World in world.h).
#pragma once

#include "G3D/ReferenceCount.h"

namespace G3D {
class Lighting;
typedef ReferenceCountedPointer<Lighting> LightingRef;
class RenderDevice;
}  // namespace G3D

namespace vosk {

// Tuning constants of the World renderer.
namespace WorldRenderSettings {
// Time of day of the World's lighting: 10:00 in the morning (seconds after
// midnight), at this latitude (degrees).
constexpr double lightingTime = 10 * 3600.0;
constexpr double lightingLatitude = 41.7333;
// Half the edge of the box drawn at every recorded contact (debug view).
constexpr float contactBoxHalfSize = 0.05f;
// Material of the debug view.
constexpr float debugSpecular = 0.5f;
constexpr float debugShininess = 30.0f;
}  // namespace WorldRenderSettings

// Loads lighting into the render device's fixed-function lights: the
// ambient top as ambient colour; light 0 shines from below with the colour
// ambientBottom - ambientTop (diffuse only) when the two differ, else it is
// left as it was; lights 1 to 7 are the first seven unshadowed lights.
void applyLighting(G3D::RenderDevice* rd, const G3D::LightingRef& lighting);

}  // namespace vosk
