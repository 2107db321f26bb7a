/*
 * Derives the sun and moon directions and a set of sky and ambient colours from a time of day in
 * seconds and a latitude in degrees. Every setter and constructor reruns update, so the public
 * colour and direction fields always match m_time and m_latitude. Colours are fixed day, dusk and
 * night palettes, blended by the sun's elevation.
 */
#include "G3D/LightingParameters.h"

#include <algorithm>
#include <cmath>

#include "G3D/g3dmath.h"

namespace G3D {

namespace {

const double DEFAULT_LATITUDE = 41.7333;
// Elevation (degrees) at and above which daytime colours hold.
const double DAY_ELEVATION = 15.0;
// Elevation (degrees) at and below which night colours hold.
const double NIGHT_ELEVATION = -10.0;

struct Palette {
    Color3 emissiveScale, skyAmbient, diffuseAmbient, lightColor, ambient;
};

const Palette DAY = {Color3(1, 1, 1), Color3(1, 1, 1), Color3(0.45f, 0.45f, 0.5f), Color3(0.9f, 0.9f, 0.85f),
                     Color3(0.3f, 0.3f, 0.35f)};
const Palette DUSK = {Color3(1, 1, 1), Color3(1.0f, 0.7f, 0.5f), Color3(0.35f, 0.3f, 0.3f),
                      Color3(1.0f, 0.6f, 0.3f), Color3(0.25f, 0.2f, 0.2f)};
const Palette NIGHT = {Color3(1, 1, 1), Color3(0.1f, 0.1f, 0.2f), Color3(0.1f, 0.1f, 0.15f),
                       Color3(0.2f, 0.2f, 0.3f), Color3(0.05f, 0.05f, 0.1f)};

Color3 mix(const Color3& a, const Color3& b, float t) { return a + (b - a) * t; }

Palette mix(const Palette& a, const Palette& b, float t) {
    return {mix(a.emissiveScale, b.emissiveScale, t), mix(a.skyAmbient, b.skyAmbient, t),
            mix(a.diffuseAmbient, b.diffuseAmbient, t), mix(a.lightColor, b.lightColor, t),
            mix(a.ambient, b.ambient, t)};
}

}  // namespace

LightingParameters::LightingParameters()
    : m_time(toSeconds(12, 0, 0, PM)), m_latitude(DEFAULT_LATITUDE), m_physicallyCorrect(true) {
    // Defaults to noon at DEFAULT_LATITUDE.
    update();
}

LightingParameters::LightingParameters(GameTime time, bool physicallyCorrect, double latitude)
    : m_time(time), m_latitude(latitude), m_physicallyCorrect(physicallyCorrect) {
    update();
}

void LightingParameters::setTime(GameTime time) {
    m_time = time;
    update();
}

void LightingParameters::setLatitude(double degrees) {
    m_latitude = degrees;
    update();
}

void LightingParameters::update() {
    // Hour angle at 15 degrees per hour from noon: 6 PM gives 90 degrees and noon gives 0.
    double H = toRadians((m_time / 3600.0 - 12.0) * 15.0);
    double phi = toRadians(m_latitude);
    // At noon this is (0, cos phi, sin phi), so on the equator the sun is straight overhead.
    sunPosition = Vector3(float(-std::sin(H)), float(std::cos(phi) * std::cos(H)), float(std::sin(phi) * std::cos(H)))
                      .direction();
    moonPosition = -sunPosition;

    // The clamp keeps asin in its domain when rounding pushes the normalised y just past 1.
    double elevation = toDegrees(std::asin(std::max(-1.0f, std::min(1.0f, sunPosition.y))));
    Palette p;
    // At 15 degrees and above the day palette holds. Between 0 and 15 dusk blends toward day (7.5
    // gives t = 0.5), between 0 and -10 dusk blends toward night (-5 gives t = 0.5), and at -10 or
    // below night holds.
    if (elevation >= DAY_ELEVATION) {
        p = DAY;
    } else if (elevation >= 0) {
        p = mix(DUSK, DAY, float(elevation / DAY_ELEVATION));
    } else if (elevation > NIGHT_ELEVATION) {
        p = mix(DUSK, NIGHT, float(elevation / NIGHT_ELEVATION));
    } else {
        p = NIGHT;
    }
    emissiveScale = p.emissiveScale;
    skyAmbient = p.skyAmbient;
    diffuseAmbient = p.diffuseAmbient;
    lightColor = p.lightColor;
    ambient = p.ambient;
    // The light comes from the sun while it is at or above the horizon, otherwise from the moon.
    lightDirection = (sunPosition.y >= 0) ? sunPosition : moonPosition;
}

GLight LightingParameters::directionalLight() const {
    return GLight::directional(lightDirection, lightColor, true, true);
}

}  // namespace G3D
