// A one-part, one-list quad model for the drawing tests of models and shaders.
#pragma once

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

}  // namespace testsupport
