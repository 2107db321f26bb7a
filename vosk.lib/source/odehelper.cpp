/*
 * Connects ODE physics to G3D types. It starts and stops ODE under a use count, sends ODE's
 * messages to the G3D log, and converts matrices and frames between G3D's 3x3 form and ODE's
 * padded 3x4 rows. It also sets body, geom and joint state from G3D vectors. dMassSetShapeTotal
 * turns a G3D shape into an ODE mass: it builds the mass in ODE's local orientation, then places
 * it through transformMass, which relies on toODEMatrix. initODE must come before the ODE calls
 * here, and each initODE needs a matching closeODE.
 */
#include "vosk/odehelper.h"

#include <cstdarg>
#include <string>

#include "G3D/Box.h"
#include "G3D/Capsule.h"
#include "G3D/Cylinder.h"
#include "G3D/Log.h"
#include "G3D/Shape.h"
#include "G3D/Sphere.h"
#include "G3D/debugAssert.h"
#include "G3D/stringutils.h"

using namespace G3D;

namespace vosk {

namespace {

// Counts initODE calls not yet matched by closeODE. ODE is set up when the count rises from 0 and
// shut down when it returns to 0.
int odeUsers = 0;

// ODE prints its own text and, for debug and error reports, aborts right
// after the handler returns; the text therefore goes to the log first.
void routeODEText(const char* kind, int errnum, const char* msg, va_list ap) {
    // vformat consumes ap once, so the text is built a single time and then written to both the
    // debug output and the log.
    const std::string text = format("%s %d: %s\n", kind, errnum, vformat(msg, ap).c_str());
    debugPrintf("%s", text.c_str());
    Log::common()->printf("%s", text.c_str());
}

void odeMessageHandler(int errnum, const char* msg, va_list ap) {
    routeODEText("ODE Message", errnum, msg, ap);
}

void odeDebugHandler(int errnum, const char* msg, va_list ap) {
    routeODEText("ODE INTERNAL ERROR", errnum, msg, ap);
}

void odeErrorHandler(int errnum, const char* msg, va_list ap) {
    routeODEText("ODE Error", errnum, msg, ap);
}

}  // namespace

void initODE() {
    // Only the first of any nested calls initialises ODE. It allocates ODE's per-thread data for
    // the calling thread and replaces ODE's three default handlers; later calls only add to the
    // count.
    if (odeUsers++ == 0) {
        dInitODE2(0);
        dAllocateODEDataForThread(dAllocateMaskAll);
        dSetMessageHandler(odeMessageHandler);
        dSetDebugHandler(odeDebugHandler);
        dSetErrorHandler(odeErrorHandler);
    }
}

void closeODE() {
    debugAssertM(odeUsers > 0, "closeODE without a matching initODE");
    // An unmatched call asserts in debug builds and is ignored otherwise, so the count never goes
    // below zero.
    if (odeUsers > 0 && --odeUsers == 0) {
        dCloseODE();
    }
}

// Sets m to a mass of the given total, shaped like the shape and placed where it lies. A null m or
// shape, or an unknown shape type, leaves m untouched. A total that is zero, negative or NaN gives
// zero mass.
void dMassSetShapeTotal(dMass* m, float total, const ReferenceCountedPointer<Shape>& shape) {
    debugAssert(m);
    if (m == nullptr) return;
    debugAssertM(shape.notNull(), "NULL shape passed to dMassSetShapeTotal");
    if (shape.isNull()) return;

    const Shape::Type type = shape->type();
    // The type is checked before m is touched, so an unknown shape leaves m as it was.
    switch (type) {
    case Shape::BOX:
    case Shape::CYLINDER:
    case Shape::SPHERE:
    case Shape::CAPSULE:
    case Shape::MESH:
    case Shape::RAY:
    case Shape::PLANE:
        break;
    default:
        debugAssertM(false, "Unrecognized G3D::Shape in dMassSetShapeTotal.");
        return;
    }

    if (! (total > 0)) {
        dMassSetZero(m);
        return;
    }

    switch (type) {
    case Shape::BOX: {
        const Box& box = shape->box();
        // ODE builds the box mass centred and aligned at the origin, taking extent as the side
        // lengths; the box's local frame then moves it into place.
        const Vector3 e = box.extent();
        dMassSetBoxTotal(m, total, e.x, e.y, e.z);
        CoordinateFrame local;
        box.getLocalFrame(local);
        transformMass(m, local);
        break;
    }
    case Shape::CYLINDER: {
        const Cylinder& c = shape->cylinder();
        // Direction 3 lays the mass along ODE's z axis, centred at the origin. frameFromSegment
        // then turns z onto the segment from point 1 to point 2 and moves the centre to its
        // midpoint. The capsule below works the same way.
        dMassSetCylinderTotal(m, total, 3, c.radius(), c.height());
        transformMass(m, frameFromSegment(c.getPoint1(), c.getPoint2()));
        break;
    }
    case Shape::SPHERE: {
        const Sphere& s = shape->sphere();
        dMassSetSphereTotal(m, total, s.radius);
        translateMass(m, s.center);
        break;
    }
    case Shape::CAPSULE: {
        const Capsule& c = shape->capsule();
        dMassSetCapsuleTotal(m, total, 3, c.radius(), c.height());
        transformMass(m, frameFromSegment(c.getPoint1(), c.getPoint2()));
        break;
    }
    default:
        // Meshes, rays and planes: a unit sphere at the part origin.
        dMassSetSphereTotal(m, total, 1);
        break;
    }
}

// The rotation comes first because dMassRotate turns about the origin; rotating after the
// translation would swing the centre of mass around the origin as well.
void transformMass(dMass* m, const CoordinateFrame& frame) {
    rotateMass(m, frame.rotation);
    translateMass(m, frame.translation);
}

// Undoes transformMass for the same frame by applying the frame's inverse.
void inverseTransformMass(dMass* m, const CoordinateFrame& frame) {
    transformMass(m, frame.inverse());
}

void translateMass(dMass* m, const Vector3& offset) {
    dMassTranslate(m, offset.x, offset.y, offset.z);
}

void rotateMass(dMass* m, const Matrix3& rotation) {
    dMatrix3 R;
    toODEMatrix(rotation, R);
    dMassRotate(m, R);
}

// ODE's dMatrix3 holds three rows of four dReals, with the fourth entry of each row unused. Entry
// (r, c) sits at r*4 + c, and the padding is set to 0. fromODEMatrix reads the same layout and
// skips the padding.
void toODEMatrix(const Matrix3& m, dMatrix3 out) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out[r * 4 + c] = m[r][c];
        }
        out[r * 4 + 3] = 0;
    }
}

Matrix3 fromODEMatrix(const dReal* R) {
    Matrix3 m;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            m[r][c] = static_cast<float>(R[r * 4 + c]);
        }
    }
    return m;
}

// Builds a frame whose z points from p1 to p2 and whose origin is the midpoint, matching ODE's
// centred, z-aligned cylinders and capsules. X switches to -y when the segment lies within about
// 11 degrees of x. Example: p1 (0,0,0) and p2 (0,0,2) give the identity rotation at (0,0,1).
CoordinateFrame frameFromSegment(const Vector3& p1, const Vector3& p2) {
    const Vector3 Z = (p2 - p1).direction();
    Vector3 X = Vector3::unitX();
    if (std::fabs(X.dot(Z)) > 0.98f) {
        X = -Vector3::unitY();
    }
    X = (X - Z * Z.dot(X)).direction();
    const Vector3 Y = Z.cross(X);
    Matrix3 R;
    R.setColumn(0, X);
    R.setColumn(1, Y);
    R.setColumn(2, Z);
    return CoordinateFrame(R, (p1 + p2) * 0.5f);
}

// Scales both velocities by 1 - amount: 0 leaves the body unchanged, 1 stops it, and 0.25 keeps
// 75%. amount must lie in [0, 1].
void dampVelocity(dBodyID body, float amount) {
    debugAssert(amount >= 0.0f);
    debugAssert(amount <= 1.0f);
    const dReal k = 1.0 - amount;
    const dReal* v = dBodyGetLinearVel(body);
    dBodySetLinearVel(body, v[0] * k, v[1] * k, v[2] * k);
    const dReal* w = dBodyGetAngularVel(body);
    dBodySetAngularVel(body, w[0] * k, w[1] * k, w[2] * k);
}

void setBodyFrame(dBodyID body, const CoordinateFrame& frame) {
    dBodySetPosition(body, frame.translation.x, frame.translation.y, frame.translation.z);
    dMatrix3 R;
    toODEMatrix(frame.rotation, R);
    dBodySetRotation(body, R);
}

void getBodyFrame(dBodyID body, CoordinateFrame& frame) {
    frame.translation = toVector3(dBodyGetPosition(body));
    frame.rotation = fromODEMatrix(dBodyGetRotation(body));
}

void setBodyPosition(dBodyID body, const Vector3& position) {
    dBodySetPosition(body, position.x, position.y, position.z);
}

void setBodyLinearVelocity(dBodyID body, const Vector3& v) {
    dBodySetLinearVel(body, v.x, v.y, v.z);
}

void setBodyAngularVelocity(dBodyID body, const Vector3& w) {
    dBodySetAngularVel(body, w.x, w.y, w.z);
}

void setBodyVelocity(dBodyID body, const Vector3& linear, const Vector3& angular) {
    setBodyLinearVelocity(body, linear);
    setBodyAngularVelocity(body, angular);
}

void getBodyVelocity(dBodyID body, Vector3& linear, Vector3& angular) {
    linear = getBodyLinearVelocity(body);
    angular = getBodyAngularVelocity(body);
}

Vector3 getBodyLinearVelocity(dBodyID body) {
    return toVector3(dBodyGetLinearVel(body));
}

Vector3 getBodyAngularVelocity(dBodyID body) {
    return toVector3(dBodyGetAngularVel(body));
}

void zeroBodyVelocity(dBodyID body) {
    setBodyVelocity(body, Vector3::zero(), Vector3::zero());
}

void setGeomFrame(dGeomID geom, const CoordinateFrame& frame) {
    dGeomSetPosition(geom, frame.translation.x, frame.translation.y, frame.translation.z);
    dMatrix3 R;
    toODEMatrix(frame.rotation, R);
    dGeomSetRotation(geom, R);
}

void getGeomFrame(dGeomID geom, CoordinateFrame& frame) {
    frame.translation = toVector3(dGeomGetPosition(geom));
    frame.rotation = fromODEMatrix(dGeomGetRotation(geom));
}

void getGeomPosition(dGeomID geom, Vector3& position) {
    position = toVector3(dGeomGetPosition(geom));
}

void setGeomPosition(dGeomID geom, const Vector3& position) {
    dGeomSetPosition(geom, position.x, position.y, position.z);
}

// Reads the current position and writes it back moved by offset.
void translateGeom(dGeomID geom, const Vector3& offset) {
    Vector3 p;
    getGeomPosition(geom, p);
    setGeomPosition(geom, p + offset);
}

// dCreateBox takes full side lengths, and extent is passed as those lengths.
dGeomID createBox(dSpaceID space, const Vector3& extent) {
    return dCreateBox(space, extent.x, extent.y, extent.z);
}

namespace {

bool connected(dGeomID g1, dGeomID g2, bool excluding, int jointType) {
    // A plane has no body, so it counts as connected only to itself.
    if (dGeomGetClass(g1) == dPlaneClass || dGeomGetClass(g2) == dPlaneClass) {
        return g1 == g2;
    }
    const dBodyID b1 = dGeomGetBody(g1);
    const dBodyID b2 = dGeomGetBody(g2);
    // Equal bodies count as connected, and that includes two geoms that both have no body.
    if (b1 == b2) {
        return true;
    }
    // ODE's connectivity queries need two bodies.
    if (b1 == 0 || b2 == 0) {
        return false;
    }
    return excluding ? (dAreConnectedExcluding(b1, b2, jointType) != 0) : (dAreConnected(b1, b2) != 0);
}

}  // namespace

bool geomsConnected(dGeomID g1, dGeomID g2) {
    return connected(g1, g2, false, 0);
}

bool geomsConnectedExcluding(dGeomID g1, dGeomID g2, int jointType) {
    return connected(g1, g2, true, jointType);
}

void getBallAnchor(dJointID joint, Vector3& anchor) {
    dVector3 a;
    dJointGetBallAnchor(joint, a);
    anchor = toVector3(a);
}

void getHingeAnchor(dJointID joint, Vector3& anchor) {
    dVector3 a;
    dJointGetHingeAnchor(joint, a);
    anchor = toVector3(a);
}

void getHingeAxis(dJointID joint, Vector3& axis) {
    dVector3 a;
    dJointGetHingeAxis(joint, a);
    axis = toVector3(a);
}

void setHingeAnchor(dJointID joint, const Vector3& anchor) {
    dJointSetHingeAnchor(joint, anchor.x, anchor.y, anchor.z);
}

void setHingeAxis(dJointID joint, const Vector3& axis) {
    dJointSetHingeAxis(joint, axis.x, axis.y, axis.z);
}

void setUniversalAnchor(dJointID joint, const Vector3& anchor) {
    dJointSetUniversalAnchor(joint, anchor.x, anchor.y, anchor.z);
}

void setUniversalAxes(dJointID joint, const Vector3& axis1, const Vector3& axis2) {
    // After setting either axis ODE derives the joint's rest rotations from
    // both, and reports a zero length vector when the one still in place is
    // parallel to the new one (a new joint's axis 2 is y, a hip's axis 1 is
    // y too). A second axis across both the old and the new first axis
    // keeps every intermediate pair crossed.
    dVector3 a;
    dJointGetUniversalAxis1(joint, a);
    // Example: with the current axis 1 along x and a new axis1 along y, across is y x x = -z,
    // which crosses both.
    Vector3 across = axis1.cross(toVector3(a));
    // When the old and new first axes are parallel, across is built from x instead, or from y when
    // axis1 is close to x.
    if (across.squaredLength() < 1e-6f) {
        across = axis1.cross(std::fabs(axis1.x) < 0.9f ? Vector3::unitX() : Vector3::unitY());
    }
    dJointSetUniversalAxis2(joint, across.x, across.y, across.z);
    dJointSetUniversalAxis1(joint, axis1.x, axis1.y, axis1.z);
    // The requested axis 2 is set last, against the new axis 1 that is already in place.
    dJointSetUniversalAxis2(joint, axis2.x, axis2.y, axis2.z);
}

void getUniversalAxes(dJointID joint, Vector3& axis1, Vector3& axis2) {
    dVector3 a;
    dJointGetUniversalAxis1(joint, a);
    axis1 = toVector3(a);
    // The same buffer is reused; the first result has already been copied out before the second
    // read.
    dJointGetUniversalAxis2(joint, a);
    axis2 = toVector3(a);
}

void getUniversalAnchor(dJointID joint, Vector3& anchor) {
    dVector3 a;
    dJointGetUniversalAnchor(joint, a);
    anchor = toVector3(a);
}

// axisNum is passed to ODE unchanged.
void getAMotorAxis(dJointID motor, int axisNum, Vector3& axis) {
    dVector3 a;
    dJointGetAMotorAxis(motor, axisNum, a);
    axis = toVector3(a);
}

}  // namespace vosk
