// The drawn model of one skeleton bone, shared by the engine humanoid and the
// game's skeleton-file character: an orange capsule along the bone.
#pragma once

#include "G3D/CoordinateFrame.h"
#include "G3D/ReferenceCount.h"
#include "G3D/Vector3.h"

class ArticulatedModel;
typedef G3D::ReferenceCountedPointer<ArticulatedModel> ArticulatedModelRef;

namespace vosk {

// A new one-part model: a capsule (cylinder with rounded ends, as the bone
// collides) from (0, 0, length) with radius thickness to (0, 0, 0) with
// radius baseThickness, turned along direction (skeleton space), the part
// frame being the inverse of nodeFrame. Diffuse (1, 0.5, 0),
// emit black, specular (1, 1, 0).
ArticulatedModelRef makeBoneModel(float length, const G3D::Vector3& direction, float thickness,
                                  float baseThickness, const G3D::CoordinateFrame& nodeFrame);

}  // namespace vosk
