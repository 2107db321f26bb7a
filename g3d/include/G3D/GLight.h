// GLight: one fixed-function light, placed in world space.
#pragma once

#include "G3D/Color3.h"
#include "G3D/Vector3.h"
#include "G3D/Vector4.h"

namespace G3D {

class GLight {
public:
    // World-space position (w = 1) or direction towards the light (w = 0).
    Vector4 position;
    Color3 color;
    bool enabled;
    // The light's diffuse term is color when set, else black.
    bool diffuse;
    // The light's specular term is color when set, else black.
    bool specular;
    // Constant, linear and quadratic attenuation (choice: (1, 0, 0)).
    float attenuation[3];

    // A disabled white directional light from +y.
    GLight();

    // A directional light shining from toLight (normalised; w = 0).
    static GLight directional(const Vector3& toLight, const Color3& color,
                              bool specular = true, bool diffuse = true);
    // A point light at pos with the given attenuation.
    static GLight point(const Vector3& pos, const Color3& color, float constant = 1,
                        float linear = 0, float quadratic = 0, bool specular = true,
                        bool diffuse = true);

    bool operator==(const GLight& other) const;
    bool operator!=(const GLight& other) const { return !(*this == other); }
};

}  // namespace G3D
