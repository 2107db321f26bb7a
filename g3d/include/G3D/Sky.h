// Sky: a cube of six images around the camera, with a sun, a moon and a lens
// flare. Held through SkyRef.
//
// Faces (choice): the file pattern's '*' is replaced by "rt" (+X), "lf" (-X),
// "up" (+Y), "dn" (-Y), "bk" (+Z) and "ft" (-Z); "ft" is what a camera with
// the identity rotation sees. Each face is an image seen from inside the
// cube: side faces are upright (top towards +y); the "up" face's top edge
// points towards "ft", the "dn" face's towards "bk". All faces have one size.
// A missing face throws GImage::Error. quality is ignored; scaleDownFactor
// divides the resolution (1 keeps it). The sun and moon discs and the flare
// use textures made in memory (no extra files).
#pragma once

#include <string>

#include "G3D/ReferenceCount.h"
#include "G3D/Texture.h"

namespace G3D {

class LightingParameters;
class RenderDevice;
class Sky;
typedef ReferenceCountedPointer<Sky> SkyRef;

class Sky : public ReferenceCountedObject {
public:
    // Face suffixes in cube-map order +X, -X, +Y, -Y, +Z, -Z.
    static const char* const FACE_SUFFIX[6];

    // rd may be null. directory may be empty; a '/' is added when missing.
    static SkyRef create(RenderDevice* rd, const std::string& directory, const std::string& filenamePattern,
                         bool drawCelestialBodies = true, double quality = 1.0, int scaleDownFactor = 1);

    // Draws the sky over the whole view with the current projection and the
    // camera's rotation: depth test and writes off, lighting off, the faces
    // multiplied by lighting.skyAmbient; then the sun and the moon when
    // celestial bodies are on and they are above the horizon.
    void render(RenderDevice* rd, const LightingParameters& lighting);

    // Additive discs along the line from the sun through the screen centre,
    // only when the sun is above the horizon, in front of the camera and not
    // hidden (the depth buffer at its screen point holds the far value).
    void renderLensFlare(RenderDevice* rd, const LightingParameters& lighting);

    // The sky as a cube map (GL cube-map face conventions).
    TextureRef getEnvironmentMap() const { return m_cubeMap; }
    // One face as a 2-D texture (index in cube-map order).
    TextureRef face(int i) const { return (i >= 0 && i < 6) ? m_face[i] : TextureRef(); }
    bool drawCelestialBodies() const { return m_drawCelestialBodies; }
    // True when the last renderLensFlare drew the flare.
    bool lensFlareDrawn() const { return m_flareDrawn; }

private:
    Sky() {}

    TextureRef m_face[6];
    TextureRef m_cubeMap;
    TextureRef m_sun;
    TextureRef m_moon;
    TextureRef m_disc;
    bool m_drawCelestialBodies = true;
    bool m_flareDrawn = false;
};

}  // namespace G3D
