// Helpers between G3D's value types and ODE's C interface, so the entity code
// and the World never handle ODE arrays directly. Names follow ODE's style.
//
// ODE here is the double-precision build: every dReal is a double. Values
// are converted element by element (never by aliasing float arrays). An ODE
// rotation (dMatrix3) is three rows of four reals; row i holds Matrix3 row i
// in its first three entries and 0 in the fourth.
#pragma once

#include <ode/ode.h>

#include "G3D/Color4.h"
#include "G3D/CoordinateFrame.h"
#include "G3D/Matrix3.h"
#include "G3D/Vector3.h"

namespace G3D {
class RenderDevice;
class Shape;
template <class T>
class ReferenceCountedPointer;
}  // namespace G3D

namespace vosk {

// ---- ODE library lifetime --------------------------------------------------

// Initialises ODE for this thread (dInitODE2 and the per-thread data) and
// routes ODE's messages, debug and error texts to debugPrintf and the log.
// Counted: every call needs one closeODE. The World calls both; tests that
// build ODE objects without a World call them too.
void initODE();
void closeODE();

// ---- Mass -------------------------------------------------------------------

// Sets *m to a mass of `total` distributed as the shape, in the shape's own
// space (part space): boxes, cylinders, capsules and spheres at their frames;
// meshes, rays and planes as a unit sphere at the origin. Choice: a total of
// zero or less gives the zero mass (ODE's setters would complain), so parts
// skip such records.
void dMassSetShapeTotal(dMass* m, float total, const G3D::ReferenceCountedPointer<G3D::Shape>& shape);

// dMassRotate by the frame's rotation, then dMassTranslate by its translation.
void transformMass(dMass* m, const G3D::CoordinateFrame& frame);
// transformMass with the inverse frame.
void inverseTransformMass(dMass* m, const G3D::CoordinateFrame& frame);
void translateMass(dMass* m, const G3D::Vector3& offset);
void rotateMass(dMass* m, const G3D::Matrix3& rotation);

// Matrix3 <-> dMatrix3 in the layout described above.
void toODEMatrix(const G3D::Matrix3& m, dMatrix3 out);
G3D::Matrix3 fromODEMatrix(const dReal* R);

inline G3D::Vector3 toVector3(const dReal* v) {
    return G3D::Vector3(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
}

// A frame whose z axis runs along the segment from p1 to p2 and whose origin
// is the segment's midpoint (ODE cylinders and capsules lie along local z).
// x is unit x made orthogonal to z (minus unit y when z is nearly along x).
G3D::CoordinateFrame frameFromSegment(const G3D::Vector3& p1, const G3D::Vector3& p2);

// ---- Bodies (world space; a body's origin is its centre of mass) ----------

// Multiplies both velocities by (1 - amount); amount in [0, 1] (asserted).
void dampVelocity(dBodyID body, float amount);

void setBodyFrame(dBodyID body, const G3D::CoordinateFrame& frame);
void getBodyFrame(dBodyID body, G3D::CoordinateFrame& frame);
void setBodyPosition(dBodyID body, const G3D::Vector3& position);
void setBodyLinearVelocity(dBodyID body, const G3D::Vector3& v);
void setBodyAngularVelocity(dBodyID body, const G3D::Vector3& w);
void setBodyVelocity(dBodyID body, const G3D::Vector3& linear, const G3D::Vector3& angular);
void getBodyVelocity(dBodyID body, G3D::Vector3& linear, G3D::Vector3& angular);
G3D::Vector3 getBodyLinearVelocity(dBodyID body);
G3D::Vector3 getBodyAngularVelocity(dBodyID body);
void zeroBodyVelocity(dBodyID body);

// ---- Geoms --------------------------------------------------------------------

void setGeomFrame(dGeomID geom, const G3D::CoordinateFrame& frame);
void getGeomFrame(dGeomID geom, G3D::CoordinateFrame& frame);
void getGeomPosition(dGeomID geom, G3D::Vector3& position);
void setGeomPosition(dGeomID geom, const G3D::Vector3& position);
// position += offset.
void translateGeom(dGeomID geom, const G3D::Vector3& offset);
// A box geom with full side lengths `extent`, in space (may be 0).
dGeomID createBox(dSpaceID space, const G3D::Vector3& extent);

// True when the two geoms must never be collided: one is a plane (then only
// with itself); both have the same body (two static geoms count as the same
// body); or their bodies are joined by any joint (geomsConnected) or by a
// joint of a type other than jointType (geomsConnectedExcluding). One body
// and one static geom are not connected.
bool geomsConnected(dGeomID g1, dGeomID g2);
bool geomsConnectedExcluding(dGeomID g1, dGeomID g2, int jointType);

// ---- Joints (world space) ---------------------------------------------------

void getBallAnchor(dJointID joint, G3D::Vector3& anchor);
void getHingeAnchor(dJointID joint, G3D::Vector3& anchor);
void getHingeAxis(dJointID joint, G3D::Vector3& axis);
void setHingeAnchor(dJointID joint, const G3D::Vector3& anchor);
void setHingeAxis(dJointID joint, const G3D::Vector3& axis);
void setUniversalAnchor(dJointID joint, const G3D::Vector3& anchor);
// Sets both axes of an attached universal joint (perpendicular, world space)
// without ODE ever seeing two parallel axes on the way.
void setUniversalAxes(dJointID joint, const G3D::Vector3& axis1, const G3D::Vector3& axis2);
void getUniversalAxes(dJointID joint, G3D::Vector3& axis1, G3D::Vector3& axis2);
void getUniversalAnchor(dJointID joint, G3D::Vector3& anchor);
void getAMotorAxis(dJointID motor, int axisNum, G3D::Vector3& axis);

// ---- Debug drawing (odehelper_draw.cpp) --------------------------------------

// Draws every geom of space (and of the spaces inside it) except planes in
// wire frame where ODE has it, in world units: boxes, capsules, cylinders,
// spheres, triangle meshes (every triangle's edges) and rays (an arrow from
// the start over the ray's length), each class in its own translucent colour
// (debugDrawColor); a geom inside a geom transform at the transform's frame
// times its own. Needs a GL context.
void debugDrawSpace(G3D::RenderDevice* rd, dSpaceID space);
// The wire colour of ODE geom class geomClass in debugDrawSpace; fully
// transparent for a class it does not draw.
G3D::Color4 debugDrawColor(int geomClass);

}  // namespace vosk
