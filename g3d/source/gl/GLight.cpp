/*
 * Holds one fixed-function light as plain data. A position with w = 0 is a direction toward the
 * light, and w = 1 is a point. The attenuation holds constant, linear and quadratic factors. The
 * default light is disabled, white, overhead and directional, with no falloff.
 */
#include "G3D/GLight.h"

namespace G3D {

GLight::GLight()
    : position(0, 1, 0, 0), color(1, 1, 1), enabled(false), diffuse(true), specular(true),
      attenuation{1, 0, 0} {}

GLight GLight::directional(const Vector3& toLight, const Color3& color, bool specular, bool diffuse) {
    GLight L;
    // The direction is normalised, so callers may pass any nonzero length.
    L.position = Vector4(toLight.direction(), 0.0f);
    L.color = color;
    L.enabled = true;
    L.specular = specular;
    L.diffuse = diffuse;
    return L;
}

GLight GLight::point(const Vector3& pos, const Color3& color, float constant, float linear,
                     float quadratic, bool specular, bool diffuse) {
    GLight L;
    L.position = Vector4(pos, 1.0f);
    L.color = color;
    L.enabled = true;
    L.specular = specular;
    L.diffuse = diffuse;
    // These are the constant, linear and quadratic falloff factors, in that order.
    L.attenuation[0] = constant;
    L.attenuation[1] = linear;
    L.attenuation[2] = quadratic;
    return L;
}

bool GLight::operator==(const GLight& o) const {
    // Every field is compared with exact float equality, so lights that differ by rounding are
    // unequal.
    return position.x == o.position.x && position.y == o.position.y && position.z == o.position.z &&
           position.w == o.position.w && color == o.color && enabled == o.enabled &&
           diffuse == o.diffuse && specular == o.specular && attenuation[0] == o.attenuation[0] &&
           attenuation[1] == o.attenuation[1] && attenuation[2] == o.attenuation[2];
}

}  // namespace G3D
