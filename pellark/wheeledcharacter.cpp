/*
 * Builds the three-wheeled robot in its constructor. paintRobotMaterial sets the shared static
 * material, then buildBody adds the box body shifted along z and, for each of three wheels, a
 * cylinder part plus a universal joint to the body. addWheel pairs a collision cylinder with a
 * drawn cylinder model on one part. vetoContact hands contact filtering to Character's
 * vetoLimbContacts, naming the body as the part that still collides. Sizes, densities and joint
 * limits come from RobotSettings.
 */
#include "wheeledcharacter.h"

#include "G3D/Cylinder.h"
#include "G3D/Matrix3.h"
#include "G3D/Shape.h"
#include "G3D/g3dmath.h"
#include "robotsettings.h"
#include "vosk/articulatedmodel/articulatedmodel.h"

using namespace G3D;
using namespace RobotSettings;

const char* const WheeledCharacter::bodyName = "body";
const char* const WheeledCharacter::leftFrontWheelName = "leftFrontWheel";
const char* const WheeledCharacter::rightFrontWheelName = "rightFrontWheel";
const char* const WheeledCharacter::backWheelName = "backWheel";
const Vector3 WheeledCharacter::bodyDimensions(wheeledBodyX, wheeledBodyY, wheeledBodyZ);
// The constructor repaints this before building, so each new robot's parts take the colours set at
// that moment.
SuperShader::Material WheeledCharacter::material;

WheeledCharacterRef WheeledCharacter::create(const std::string& name) {
    return new WheeledCharacter(name);
}

WheeledCharacter::WheeledCharacter(const std::string& name) : Character(name, bodyName) {
    paintRobotMaterial(material);
    buildBody();
}

WheeledCharacter::~WheeledCharacter() {}

void WheeledCharacter::buildBody() {
    // A translation only, so the wheels' frames below are composed with no extra rotation.
    const CoordinateFrame bodyFrame(Vector3(0, 0, wheeledBodyOffsetZ));
    addBoxBody(bodyName, bodyFrame, bodyDimensions, material, wheeledBodyDensity);

    // Two front wheels beside the box, their inner faces on its sides, and
    // one wheel behind it, its rim on the box's back face; each turns about
    // its centre.
    const float sideX = wheeledBodyX / 2 + wheelWidth / 2;
    // The back face lies at wheeledBodyOffsetZ - wheeledBodyZ/2; one more radius back puts the
    // wheel's centre there so its rim touches the face. Likewise sideX, e.g. body width 2 and
    // wheel width 0.5, gives 1 + 0.25 = 1.25, putting the wheel's inner face on the body's side.
    const float backZ = wheeledBodyOffsetZ - wheeledBodyZ / 2 - wheelRadius;
    const char* const wheels[3] = {leftFrontWheelName, rightFrontWheelName, backWheelName};
    const Vector3 offsets[3] = {Vector3(sideX, 0, wheeledFrontAxleZ), Vector3(-sideX, 0, wheeledFrontAxleZ),
                                Vector3(0, 0, backZ)};
    // Infinite lower and upper limits on both axes leave each wheel free to turn all the way
    // round.
    const float lo = static_cast<float>(-inf());
    const float hi = static_cast<float>(inf());
    for (int i = 0; i < 3; ++i) {
        // A quarter turn about z takes the part's y axis to the robot's -x, so the cylinder drawn
        // along y lies along the axle.
        const CoordinateFrame rel(Matrix3::fromAxisAngle(Vector3(0, 0, 1), static_cast<float>(halfPi())),
                                  offsets[i]);
        addWheel(wheels[i], bodyName, bodyFrame, rel, material, wheelRadius, wheelWidth);
        // The joint is named wheel plus body, e.g. "leftFrontWheelbody". Its axes are rel.rotation
        // x y = (-1, 0, 0), the axle, and rel.rotation x z = (0, 0, 1).
        addUniversalJoint(std::string(wheels[i]) + bodyName, bodyName, wheels[i], rel.rotation * Vector3(0, 1, 0),
                          rel.rotation * Vector3(0, 0, 1), offsets[i], wheelJointMaxTorque, lo, lo, hi, hi,
                          wheelJointDisplaySize);
    }
}

void WheeledCharacter::addWheel(const std::string& partName, const std::string& parentName,
                                const CoordinateFrame& parentFrame, const CoordinateFrame& relativeFrame,
                                const SuperShader::Material& mat, float radius, float width) {
    const CoordinateFrame absoluteFrame = parentFrame * relativeFrame;
    // vectorToObjectSpace applies the transposed rotation: with the quarter turn about z,
    // (width/2, 0, 0) becomes (0, -width/2, 0), so the collision cylinder runs along the part's y
    // axis, matching the drawn model.
    const Vector3 start = absoluteFrame.vectorToObjectSpace(Vector3(width / 2, 0, 0));
    const Vector3 end = absoluteFrame.vectorToObjectSpace(Vector3(-width / 2, 0, 0));
    ShapeRef shape = new CylinderShape(Cylinder(start, end, radius));

    // The drawn cylinder is scaled to the radius across x and z and to width along y.
    const Vector3 wheelDimensions(radius, width, radius);
    ArticulatedModelRef model = ArticulatedModel::fromFile("Cylinder.ifs", wheelDimensions);
    model->setMaterial(mat);

    // Graphics and geometry attach to the part by name, so the part is added first.
    addPart(partName, parentName, relativeFrame);
    addGraphics(partName, model, CoordinateFrame());
    addGeometry(partName, shape, wheelDensity);
}

void WheeledCharacter::vetoContact(const std::string& partName, const vosk::EntityRef& other,
                                   const std::string& otherPartName, const Vector3& /*position*/,
                                   bool& vetoEvent, bool& vetoOtherEvent, bool& vetoConstraint,
                                   bool& vetoOtherConstraint) {
    // Passing bodyName keeps contacts with the body; vetoLimbContacts decides the other limb
    // pairs.
    vetoLimbContacts(bodyName, partName, other, otherPartName, vetoEvent, vetoOtherEvent, vetoConstraint,
                     vetoOtherConstraint);
}
