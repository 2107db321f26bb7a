// The pieces of the drawing tests of models and shaders: one-part, one-list
// models of quads, a black material and a light from the viewer.
#pragma once

#include <initializer_list>

#include "G3D/GLight.h"
#include "G3D/Lighting.h"
#include "G3D/Vector2.h"
#include "G3D/Vector3.h"
#include "vosk/articulatedmodel/articulatedmodel.h"

namespace testsupport {

// Where one quad of a quads model lies: in the plane z, facing +z (towards
// a camera on +z) or, when facingAway, -z.
struct QuadPlacement {
    float z = 0;
    bool facingAway = false;
};

// One part with one list (material, twoSided) of (2 half) x (2 half) quads
// parallel to the x-y plane and centred on the z axis, texture coordinates
// (0, 0) to (1, 1) each. updateAll has run (under the current profile, so
// PS20 compiles its shaders).
inline ArticulatedModelRef quadsModel(const SuperShader::Material& material, bool twoSided,
                                      std::initializer_list<QuadPlacement> quads, float half = 1) {
    ArticulatedModelRef m = ArticulatedModel::createEmpty();
    m->name = "quads";
    ArticulatedModel::Part& p = m->partArray.next();
    p.name = "root";
    ArticulatedModel::Part::TriList& l = p.triListArray.next();
    for (const QuadPlacement& q : quads) {
        const int base = p.geometry.vertexArray.size();
        p.geometry.vertexArray.append(G3D::Vector3(-half, -half, q.z), G3D::Vector3(half, -half, q.z),
                                      G3D::Vector3(half, half, q.z), G3D::Vector3(-half, half, q.z));
        p.texCoordArray.append(G3D::Vector2(0, 0), G3D::Vector2(1, 0), G3D::Vector2(1, 1), G3D::Vector2(0, 1));
        if (q.facingAway) {
            l.indexArray.append(base, base + 2, base + 1);
            l.indexArray.append(base, base + 3, base + 2);
        } else {
            l.indexArray.append(base, base + 1, base + 2);
            l.indexArray.append(base, base + 2, base + 3);
        }
    }
    l.material = material;
    l.twoSided = twoSided;
    l.computeBounds(p);
    m->updateAll();
    return m;
}

// One quad in the x-y plane facing +z, centred on the origin.
inline ArticulatedModelRef quadModel(const SuperShader::Material& material, bool twoSided = false, float half = 1) {
    return quadsModel(material, twoSided, {QuadPlacement()}, half);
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
