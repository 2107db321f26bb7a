// The pieces of the drawing tests of models and shaders: a one-part,
// one-list quad model, a black material and a light from the viewer.
#pragma once

#include "G3D/GLight.h"
#include "G3D/Lighting.h"
#include "G3D/Vector2.h"
#include "G3D/Vector3.h"
#include "vosk/articulatedmodel/articulatedmodel.h"

namespace testsupport {

// A (2 half) x (2 half) quad in the x-y plane facing +z, centred on the
// origin, texture coordinates (0, 0) to (1, 1), one list with material.
// updateAll has run (under the current profile, so PS20 compiles its shaders).
inline ArticulatedModelRef quadModel(const SuperShader::Material& material, bool twoSided = false, float half = 1) {
    ArticulatedModelRef m = ArticulatedModel::createEmpty();
    m->name = "quad";
    ArticulatedModel::Part& p = m->partArray.next();
    p.name = "root";
    p.geometry.vertexArray.append(G3D::Vector3(-half, -half, 0), G3D::Vector3(half, -half, 0),
                                  G3D::Vector3(half, half, 0), G3D::Vector3(-half, half, 0));
    p.texCoordArray.append(G3D::Vector2(0, 0), G3D::Vector2(1, 0), G3D::Vector2(1, 1), G3D::Vector2(0, 1));
    ArticulatedModel::Part::TriList& l = p.triListArray.next();
    l.indexArray.append(0, 1, 2);
    l.indexArray.append(0, 2, 3);
    l.material = material;
    l.twoSided = twoSided;
    l.computeBounds(p);
    m->updateAll();
    return m;
}

// A material with black diffuse and specular terms: only the terms a test
// sets itself show.
inline SuperShader::Material blackMaterial() {
    SuperShader::Material m;
    m.diffuse = G3D::Color3::black();
    m.specular = G3D::Color3::black();
    return m;
}

// One directional light of color from +z (towards the viewer); no ambient,
// no environment.
inline G3D::LightingRef frontLight(const G3D::Color3& color = G3D::Color3(1, 1, 1)) {
    G3D::LightingRef lighting = G3D::Lighting::create();
    lighting->ambientTop = G3D::Color3::black();
    lighting->ambientBottom = G3D::Color3::black();
    lighting->environmentMapColor = G3D::Color3::black();
    lighting->lightArray.append(G3D::GLight::directional(G3D::Vector3(0, 0, 1), color));
    return lighting;
}

}  // namespace testsupport
