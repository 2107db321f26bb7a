// The drawn model of a skeleton bone.
#include "vosk/humanoid_bonemodel.h"

#include "G3D/Color3.h"
#include "vosk/articulatedmodel/articulatedmodel.h"
#include "vosk/articulatedmodel/modelbuilders.h"
#include "vosk/articulatedmodel/supershader.h"

using namespace G3D;

namespace vosk {

// Builds a one-part model holding a capsule from a base of baseThickness at the origin to a tip of
// thickness at (0, 0, length), in orange diffuse with yellow specular and no emission.
ArticulatedModelRef makeBoneModel(float length, const Vector3& direction, float thickness, float baseThickness,
                                  const CoordinateFrame& nodeFrame) {
    SuperShader::Material material;
    material.diffuse = SuperShader::Material::Component(Color3(1, 0.5f, 0));
    material.emit = SuperShader::Material::Component(Color3(0, 0, 0));
    material.specular = SuperShader::Material::Component(Color3(1, 1, 0));

    ArticulatedModelRef model = ArticulatedModel::createEmpty();
    model->partArray.append(ArticulatedModel::Part());
    ArticulatedModel::Part& part = model->partArray.last();
    addCapsule(Vector3(0, 0, length), thickness, Vector3(0, 0, 0), baseThickness, direction, material, part);
    // The part frame is the inverse of nodeFrame, and updateAll runs after the part is complete so
    // the model picks up the new geometry.
    part.cframe = nodeFrame.inverse();
    model->updateAll();
    return model;
}

}  // namespace vosk
