/*
 * Describes surface materials as a set of colour terms, each a constant colour that may be
 * modulated by a texture map. The terms can be sorted into black, white and other classes. Two
 * materials count as alike when every term falls in the same class and both do or do not have a
 * normal bump map. That test ignores the constant values and the bump map scale, so materials that
 * differ only in those compare as alike.
 */
#include "vosk/articulatedmodel/supershader.h"

#include "G3D/Texture.h"

using G3D::Color3;
using G3D::TextureRef;

SuperShader::Material::Component::Component() : constant(1, 1, 1) {}

SuperShader::Material::Component::Component(double g) : constant(float(g), float(g), float(g)) {}

SuperShader::Material::Component::Component(const Color3& c) : constant(c) {}

SuperShader::Material::Component::Component(const TextureRef& t) : constant(1, 1, 1), map(t) {}

SuperShader::Material::Component::Component(const Component& other)
    : constant(other.constant), map(other.map) {}

SuperShader::Material::Component& SuperShader::Material::Component::operator=(
    const Component& other) {
    constant = other.constant;
    map = other.map;
    return *this;
}

SuperShader::Material::Component::~Component() {}

// Only the constant is tested, so a black constant counts as black even when a map is present.
bool SuperShader::Material::Component::isBlack() const {
    return constant.r == 0 && constant.g == 0 && constant.b == 0;
}

bool SuperShader::Material::Component::isWhite() const {
    // Unlike isBlack, white also requires no map, because a mapped term varies across the surface.
    return constant.r == 1 && constant.g == 1 && constant.b == 1 && map.isNull();
}

bool SuperShader::Material::Component::hasMap() const { return map.notNull(); }

// The tests are ordered black, then white, then map presence. For example, a mapped term with
// constant 0.5 and an unmapped term with constant 0.7 are both in the last class and differ in
// hasMap, so they are not alike. Two unmapped terms of 0.3 and 0.8 are alike.
bool SuperShader::Material::Component::similarTo(const Component& other) const {
    if (isBlack()) {
        return other.isBlack();
    }
    if (other.isBlack()) {
        return false;
    }
    if (isWhite()) {
        return other.isWhite();
    }
    if (other.isWhite()) {
        return false;
    }
    return hasMap() == other.hasMap();
}

// The default exponent becomes a component whose constant is 60 in every channel, through the
// double constructor.
SuperShader::Material::Material()
    : diffuse(1),
      emit(0),
      specular(0.25),
      specularExponent(60),
      transmit(0),
      reflect(0),
      bumpMapScale(0) {}

// bumpMapScale is not compared, so a material with a bump map and scale 0 counts as alike to one
// that is really bump-mapped.
bool SuperShader::Material::similarTo(const Material& other) const {
    return diffuse.similarTo(other.diffuse) && emit.similarTo(other.emit) &&
           specular.similarTo(other.specular) &&
           specularExponent.similarTo(other.specularExponent) &&
           transmit.similarTo(other.transmit) && reflect.similarTo(other.reflect) &&
           normalBumpMap.notNull() == other.normalBumpMap.notNull();
}
