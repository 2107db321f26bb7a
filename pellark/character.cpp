/*
 * Builds the parts every robot shares on top of vosk::Entity: capsule limbs through addSegment,
 * box bodies through addBoxBody, the common paint, and a filter for contacts between a robot's own
 * parts. Each builder makes a collision shape and a drawn model and attaches both to a named part.
 * addSegment also creates its part, while addBoxBody expects the part to exist already, as the
 * root part does.
 */
#include "character.h"

#include "G3D/Box.h"
#include "G3D/Capsule.h"
#include "G3D/Shape.h"
#include "robotsettings.h"
#include "vosk/articulatedmodel/articulatedmodel.h"
#include "vosk/articulatedmodel/modelbuilders.h"

using namespace G3D;

Character::Character(const std::string& name, const std::string& rootPartName)
    : vosk::Entity(name, rootPartName, true, true, false) {}

Character::~Character() {}

const Vector3& Character::position() {
    return rootPart->frame().translation;
}

void Character::addSegment(const std::string& partName, const std::string& parentName,
                           const CoordinateFrame& parentFrame, const CoordinateFrame& relativeFrame,
                           const SuperShader::Material& material, float r, float length) {
    // The new part's frame relative to the root; only its rotation is used below, since
    // vectorToObjectSpace ignores translation.
    const CoordinateFrame absoluteFrame = parentFrame * relativeFrame;
    // Straight down in the root's axes, e.g. length 0.5 gives (0, -0.5, 0).
    const Vector3 wsVector = -length * Vector3(0, 1, 0);

    // The capsule lives in the part's axes; the drawn cylinder does not, which
    // agrees only because every caller passes frames without rotation.
    ShapeRef bsShape = new CapsuleShape(
        Capsule(Vector3::zero(), absoluteFrame.vectorToObjectSpace(wsVector), 2 * r));

    // One empty part receives the capsule mesh, then updateAll is run on the finished model.
    ArticulatedModelRef bsModel = ArticulatedModel::createEmpty();
    bsModel->partArray.append(ArticulatedModel::Part());

    // Drawn as the capsule it collides as: the cylinder with rounded ends.
    addCapsule(Vector3(0, 0, length), 2 * r, Vector3::zero(), 2 * r, wsVector.direction(), material,
               bsModel->partArray[0]);
    bsModel->updateAll();

    // The part is created first, so graphics and geometry can then be attached to it by name; the
    // identity frame draws the model in the part's own frame.
    addPart(partName, parentName, relativeFrame);
    addGraphics(partName, bsModel, CoordinateFrame());
    addGeometry(partName, bsShape, RobotSettings::limbDensity);
}

// Only these three constants are set; every other field of material stays as the caller had it.
void Character::paintRobotMaterial(SuperShader::Material& material) {
    material.diffuse.constant = Color3(0, 0, 1);
    material.emit.constant = Color3(0, 0, 0);
    material.specular.constant = Color3(0, 0.7f, 1);
}

void Character::addBoxBody(const std::string& partName, const CoordinateFrame& boxFrame, const Vector3& dimensions,
                           const SuperShader::Material& material, float density) {
    // toWorldSpace here carries the box from boxFrame into part space, so the shape sits where the
    // model is drawn.
    ShapeRef shape = new BoxShape(boxFrame.toWorldSpace(Box(-dimensions / 2, dimensions / 2)));

    ArticulatedModelRef model = ArticulatedModel::fromFile("cube.ifs", dimensions);
    // fromFile has built the buffers, and setMaterial the shaders; the part
    // frame is read only when posing.
    model->setMaterial(material);
    // With no part in the loaded model there is no frame to offset, and the model is left where it
    // is.
    if (model->partArray.size() > 0) model->partArray[0].cframe = boxFrame;

    addGraphics(partName, model, CoordinateFrame());
    addGeometry(partName, shape, density);
}

void Character::vetoLimbContacts(const std::string& bodyPartName, const std::string& partName,
                                 const vosk::EntityRef& other, const std::string& otherPartName, bool& vetoEvent,
                                 bool& vetoOtherEvent, bool& vetoConstraint, bool& vetoOtherConstraint) const {
    // A contact counts as internal when the other entity has this entity's name; if either part is
    // the body, the flags are left as the caller passed them.
    if (other.notNull() && other->name() == name() && partName != bodyPartName && otherPartName != bodyPartName) {
        vetoEvent = vetoOtherEvent = vetoConstraint = vetoOtherConstraint = true;
    }
}
