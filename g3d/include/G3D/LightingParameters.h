// LightingParameters: the sun, the moon and the sky colours for a time of day.
//
// Sun model (choice): the sun of an equinox day. Hour angle H = (t / 3600 -
// 12) * 15 degrees; at latitude phi the sun's direction is
// (-sin H, cos phi cos H, sin phi cos H), so its elevation is
// asin(cos phi cos H); east is +x, south is +z, up is +y, and the moon is
// opposite the sun. At 10:00 and 41.7333 degrees the sun stands about 40
// degrees high in the south-east. Above 15 degrees of elevation the colours
// are the daytime ones below; towards the horizon they turn orange, and below
// it dark blue (the moon then gives the light). physicallyCorrect is kept but
// changes nothing.
#pragma once

#include "G3D/Color3.h"
#include "G3D/G3DGameUnits.h"
#include "G3D/GLight.h"
#include "G3D/Vector3.h"

namespace G3D {

class LightingParameters {
public:
    // The five colours, in this declaration order (code that scales them
    // relies on it).
    // Multiplier of emissive terms.
    Color3 emissiveScale;
    // Multiplies the sky images when the sky is drawn.
    Color3 skyAmbient;
    // Ambient light on diffuse surfaces.
    Color3 diffuseAmbient;
    // Colour of the sun or moon light.
    Color3 lightColor;
    // Plain ambient light.
    Color3 ambient;

    // Unit vector towards the light that lights the scene (sun by day, moon
    // by night).
    Vector3 lightDirection;
    // Unit vectors towards the sun and the moon.
    Vector3 sunPosition;
    Vector3 moonPosition;

    // Noon at the default latitude.
    LightingParameters();
    // time: seconds since midnight; latitude in degrees.
    LightingParameters(GameTime time, bool physicallyCorrect = true, double latitude = 41.7333);

    void setTime(GameTime time);
    void setLatitude(double degrees);
    GameTime time() const { return m_time; }
    double latitude() const { return m_latitude; }
    bool physicallyCorrect() const { return m_physicallyCorrect; }

    // A directional light from lightDirection in lightColor, with specular.
    GLight directionalLight() const;

private:
    void update();

    GameTime m_time;
    double m_latitude;
    bool m_physicallyCorrect;
};

}  // namespace G3D
