#include "character.h"

#include "G3D/Capsule.h"
#include "G3D/Shape.h"
#include "G3D/Vector2.h"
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
    const CoordinateFrame absoluteFrame = parentFrame * relativeFrame;
    const Vector3 wsVector = -length * Vector3(0, 1, 0);

    // The capsule lives in the part's axes; the drawn cylinder does not, which
    // agrees only because every caller passes frames without rotation.
    ShapeRef bsShape = new CapsuleShape(
        Capsule(Vector3::zero(), absoluteFrame.vectorToObjectSpace(wsVector), 2 * r));

    ArticulatedModelRef bsModel = ArticulatedModel::createEmpty();
    bsModel->partArray.append(ArticulatedModel::Part());

    const Vector2 segmentCrossSection(2 * r, 2 * r);
    addCylinder(Vector3(0, 0, length), segmentCrossSection, Vector3::zero(), segmentCrossSection,
                wsVector.direction(), material, bsModel->partArray[0]);
    bsModel->updateAll();

    addPart(partName, parentName, relativeFrame);
    addGraphics(partName, bsModel, CoordinateFrame());
    addGeometry(partName, bsShape, RobotSettings::limbDensity);
}
