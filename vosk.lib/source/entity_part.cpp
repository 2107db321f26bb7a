/*
 * Builds and drives the ODE side of an entity's parts. Each Part keeps an array of Geometry
 * records, one per shape, each holding the shape, its mass and an ODE mass. addRelativeGeometry
 * fills that array. computeMass sums it into the part's ODE mass and centre of mass.
 * createGeometry then makes a body, for simulated entities only, and has each record build its
 * geom. The body sits at massFrame, the part frame moved to the centre of mass; updateFromODE maps
 * the body pose back to the part origin. Static parts have no body, and placeStatic moves their
 * geoms directly. destroyGeometry releases the geoms and then the body, which allows
 * createGeometry to run again.
 */
#include "vosk/entity.h"

#include "G3D/Shape.h"
#include "G3D/debugAssert.h"
#include "G3D/g3dmath.h"
#include "vosk/graphicsdata.h"
#include "vosk/odehelper.h"
#include "vosk/world.h"
#include "vosk/settings.h"

using namespace G3D;

namespace vosk {

// ---- Geometry record ---------------------------------------------------------------------

Entity::Part::Geometry::Geometry(const ShapeRef& shape, float m) : g3dGeometry(shape), mass(m) {
    // The record's ODE mass starts at zero. computeMass adds a record's ODE mass only when it is
    // positive.
    dMassSetZero(&odeMass);
    debugAssert(isValidHeapPointer(shape.pointer()));
    dMassSetShapeTotal(&odeMass, m, shape);
}

// Sets shapeFrame to the shape's pose relative to the body origin, which is the part's centre of
// mass, in part axes. A mesh keeps the identity frame. A box uses its own local frame. A cylinder
// or capsule gets a frame built from its end points. A sphere gets only its centre. A plane gets a
// frame whose local Z is the plane normal.
void Entity::Part::Geometry::computeShapeFrame(const Vector3& centerOfMass) {
    debugAssert(isValidHeapPointer(g3dGeometry.pointer()));
    shapeFrame = CoordinateFrame();
    switch (g3dGeometry->type()) {
    case Shape::MESH:
        break;
    case Shape::BOX:
        g3dGeometry->box().getLocalFrame(shapeFrame);
        break;
    case Shape::CYLINDER: {
        const Cylinder& c = g3dGeometry->cylinder();
        shapeFrame = frameFromSegment(c.getPoint1(), c.getPoint2());
        break;
    }
    case Shape::CAPSULE: {
        const Capsule& c = g3dGeometry->capsule();
        shapeFrame = frameFromSegment(c.getPoint1(), c.getPoint2());
        break;
    }
    case Shape::SPHERE:
        shapeFrame.translation = g3dGeometry->sphere().center;
        break;
    case Shape::PLANE: {
        float a, b, c, d;
        g3dGeometry->plane().getEquation(a, b, c, d);
        const Vector3 N(a, b, c);
        // lookAt needs an up vector that is not parallel to the view direction. When N is close to
        // the X axis (|N·X| > 0.9, for example N = (1,0,0)), Y is used instead of X.
        const Vector3 up = std::fabs(N.dot(Vector3::unitX())) > 0.9f ? Vector3::unitY() : Vector3::unitX();
        shapeFrame.lookAt(-N, up);
        // For a unit normal the plane's nearest point to the origin is -d·N. Moving a further
        // depth/2 against N puts the box's +Z face on the plane. Example: for y = 0 (N = (0,1,0),
        // d = 0) and depth D, the centre is (0,-D/2,0) and the top face lies at y = 0.
        shapeFrame.translation = N * -(d + static_cast<float>(WorldSettings::planeBoxDepth / 2));
        break;
    }
    default:
        debugAssertM(false, "This G3D::Shape::type is not supported by Entity.");
        break;
    }
    // massFrame keeps the part's rotation, so subtracting the centre in part axes makes the frame
    // relative to the body origin.
    shapeFrame.translation -= centerOfMass;
}

// Requires odeGeometry to be 0, so destroyGeom must run before a rebuild. The part frame is not
// used; every placement goes through massFrame and shapeFrame.
void Entity::Part::Geometry::createGeom(dBodyID body, const CoordinateFrame& /*partFrame*/,
                                        const CoordinateFrame& massFrame, const Vector3& centerOfMass,
                                        dWorldID world, dSpaceID space, Part* part, bool isSimulated) {
    debugAssert(odeGeometry == 0);
    computeShapeFrame(centerOfMass);
    // A body is passed exactly when the entity is simulated.
    debugAssert(isSimulated != (body == 0));

    // An identity shapeFrame means the shape sits at the body origin with no rotation, so it needs
    // no transform or extra placement.
    const bool offset = ! shapeFrame.fuzzyIsIdentity();
    // An offset shape on a body lives inside a geom transform, outside any space.
    dSpaceID shapeSpace = (isSimulated && offset) ? 0 : space;

    switch (g3dGeometry->type()) {
    case Shape::MESH: {
        debugAssertM(! isSimulated, "Illegal to make a MeshShape part with isSimulated = true.");
        const Array<Vector3>& vertices = g3dGeometry->vertexArray();
        const Array<int>& indices = g3dGeometry->indexArray();
        // The mesh data is kept in the record so that destroyGeom can free it after the geom.
        triMeshData = dGeomTriMeshDataCreate();
        // ODE reads both arrays in place; the record keeps the shape alive.
        dGeomTriMeshDataBuildSingle(triMeshData, vertices.getCArray(), sizeof(Vector3), vertices.size(),
                                    indices.getCArray(), (indices.size() / 3) * 3, 3 * sizeof(int));
        odeGeometry = dCreateTriMesh(shapeSpace, triMeshData, nullptr, nullptr, nullptr);
        break;
    }
    case Shape::BOX:
        odeGeometry = createBox(shapeSpace, g3dGeometry->box().extent());
        break;
    case Shape::CYLINDER: {
        const Cylinder& c = g3dGeometry->cylinder();
        odeGeometry = dCreateCylinder(shapeSpace, c.radius(), c.height());
        break;
    }
    case Shape::SPHERE:
        odeGeometry = dCreateSphere(shapeSpace, g3dGeometry->sphere().radius);
        break;
    case Shape::CAPSULE: {
        const Capsule& c = g3dGeometry->capsule();
        odeGeometry = dCreateCapsule(shapeSpace, c.radius(), c.height());
        break;
    }
    case Shape::PLANE:
        // A plane becomes a box planeBoxSide wide and planeBoxDepth deep. computeShapeFrame puts
        // one face of this box on the plane.
        odeGeometry = dCreateBox(shapeSpace, WorldSettings::planeBoxSide, WorldSettings::planeBoxSide,
                                 WorldSettings::planeBoxDepth);
        break;
    default:
        debugAssertM(false, "This G3D::Shape::type is not supported by Entity.");
        // Returning here leaves odeGeometry at 0, so no data, body or frame is set.
        return;
    }

    // After this call odeGeometry may be the transform rather than the shape geom. The steps below
    // therefore act on whatever collision sees.
    if (offset) {
        wrapOffset(massFrame, world, space, isSimulated, part);
    }

    // The part pointer goes on the outermost geom, so collision callbacks can find the part.
    dGeomSetData(odeGeometry, part);
    if (isSimulated) {
        dGeomSetBody(odeGeometry, body);
    } else if (! offset) {
        setGeomFrame(odeGeometry, massFrame);
    }
}

// The geom transform calls are deprecated in ODE 0.16 but still work, and the
// callback sees the transform (info mode), which carries the part.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
void Entity::Part::Geometry::wrapOffset(const CoordinateFrame& massFrame, dWorldID /*world*/,
                                        dSpaceID space, bool isSimulated, Part* part) {
    // The geom must already exist, and it must have a real offset.
    debugAssert(odeGeometry != 0);
    debugAssert(! shapeFrame.fuzzyIsIdentity());
    // A simulated shape was created outside any space. It gets the part pointer and its offset
    // inside the body. Then it is placed in a transform that is created in the space. Cleanup mode
    // makes destroying the transform destroy the shape too, so destroyGeom only needs odeGeometry.
    // odeGeometry is then replaced by the transform, so the body attaches to it.
    if (isSimulated) {
        dGeomSetData(odeGeometry, part);
        setGeomFrame(odeGeometry, shapeFrame);
        dGeomID transform = dCreateGeomTransform(space);
        dGeomTransformSetCleanup(transform, 1);
        dGeomTransformSetInfo(transform, 1);
        dGeomTransformSetGeom(transform, odeGeometry);
        odeGeometry = transform;
    } else {
        setGeomFrame(odeGeometry, massFrame * shapeFrame);
    }
}
#pragma GCC diagnostic pop

// Used by setFrame for static parts. With an identity shapeFrame this gives the same pose that
// createGeom set.
void Entity::Part::Geometry::placeStatic(const CoordinateFrame& massFrame) {
    if (odeGeometry != 0) {
        setGeomFrame(odeGeometry, massFrame * shapeFrame);
    }
}

// The geom is destroyed before its mesh data because the trimesh geom refers to that data.
// Resetting both to 0 makes a second call do nothing and lets createGeom run again.
void Entity::Part::Geometry::destroyGeom() {
    if (odeGeometry != 0) {
        dGeomDestroy(odeGeometry);
        odeGeometry = 0;
    }
    if (triMeshData != 0) {
        dGeomTriMeshDataDestroy(triMeshData);
        triMeshData = 0;
    }
}

// ---- Part ----------------------------------------------------------------------------------

Entity::Part::Part(const std::string& name, Entity* owner) : entity(owner), m_name(name) {
    dMassSetZero(&m_odeMass);
}

// Only the graphics objects are deleted here; the physics records are held by value.
Entity::Part::~Part() {
    m_graphicsArray.deleteAll();
}

// A plane part holds exactly one record, because addRelativeGeometry lets a plane be added only to
// an empty part and adds nothing after it.
bool Entity::Part::isPlane() const {
    return m_physicsArray.size() == 1 && m_physicsArray[0].g3dGeometry->type() == Shape::PLANE;
}

// Rules: a null shape is ignored; a plane must be the first record and is not allowed on simulated
// entities; nothing may follow a plane. m_mass is a running total here, and computeMass recomputes
// it from all the records.
void Entity::Part::addRelativeGeometry(const ShapeRef& bsShape, float density) {
    debugAssertM(bsShape.notNull(), "NULL shape passed to addRelativeGeometry");
    if (bsShape.isNull()) {
        return;
    }
    debugAssertM((bsShape->type() != Shape::PLANE) || ! entity->isSimulated(),
                 "Cannot add plane geometry to an Entity that is simulated.");
    debugAssertM((bsShape->type() != Shape::PLANE) || (m_physicsArray.size() == 0),
                 "Cannot add a plane to a Part that already contains other geometry.");
    debugAssertM(! isPlane(), "Cannot add a additional geometry to a part that already contains a plane.");
    if (isPlane()) {
        return;
    }
    // Example: a shape of volume 2 at density 3 adds a record of mass 6.
    const float mass = bsShape->volume() * density;
    m_physicsArray.append(Geometry(bsShape, mass));
    m_mass += mass;
}

// Example: a part at (10,0,0) with no rotation and centre of mass (0,1,0) gives a mass frame at
// (10,1,0).
CoordinateFrame Entity::Part::massFrame() const {
    return CoordinateFrame(m_frame.rotation, m_frame.pointToWorldSpace(m_centerOfMass));
}

// m_mass counts every record, including records left out of the ODE mass. m_centerOfMass stays at
// zero when the ODE mass is empty.
void Entity::Part::computeMass() {
    m_mass = 0;
    m_centerOfMass = Vector3::zero();
    dMassSetZero(&m_odeMass);
    for (int i = 0; i < m_physicsArray.size(); ++i) {
        const Geometry& g = m_physicsArray[i];
        m_mass += g.mass;
        // Records without mass (planes, meshes, zero density) would make the
        // summed centre NaN.
        if (g.odeMass.mass > 0) {
            dMassAdd(&m_odeMass, &g.odeMass);
        }
    }
    // Static parts may keep a zero mass because they never get a body.
    if (entity->isSimulated() && ! (m_odeMass.mass > 0)) {
        // ODE refuses massless bodies (see WorldSettings).
        dMassSetSphereTotal(&m_odeMass, WorldSettings::masslessPartMass, WorldSettings::masslessPartRadius);
    }
    // ODE wants the centre exactly at the body origin: translate the mass by
    // its own negated centre, so the doubles cancel exactly.
    if (m_odeMass.mass > 0) {
        // The centre is read before dMassTranslate, which leaves c at the origin. createGeometry
        // asserts this.
        m_centerOfMass = toVector3(m_odeMass.c);
        dMassTranslate(&m_odeMass, -m_odeMass.c[0], -m_odeMass.c[1], -m_odeMass.c[2]);
    }
}

// Requires that no body exists yet. computeMass runs first because the body's mass and every geom
// offset depend on m_centerOfMass.
void Entity::Part::createGeometry() {
    debugAssert(body == 0);
    computeMass();
    World* world = World::instance();
    if (entity->isSimulated()) {
        body = dBodyCreate(world->odeWorld());
        dBodySetMass(body, &m_odeMass);
        // Puts the body at massFrame, not at m_frame, and applies setFrame's velocity reset.
        setFrame(m_frame, true);
        // Copies the velocities stored on the part onto the new body.
        setBodyVelocity(body, m_linearVelocity, m_angularVelocity);
        dBodySetAutoDisableDefaults(body);
        // Lets ODE put the body to sleep when it is idle. wakeForPush and enable wake it again.
        dBodySetAutoDisableFlag(body, 1);

        debugAssertM(fuzzyEq(m_odeMass.c[0], 0) && fuzzyEq(m_odeMass.c[1], 0) && fuzzyEq(m_odeMass.c[2], 0),
                     "ODE mass not at ODE body space (m_massFrame) origin.");
        CoordinateFrame C;
        getBodyFrame(body, C);
        const CoordinateFrame M = massFrame();
        debugAssertM(C.translation == M.translation, "ODE body not at correct position in world space.");
    }
    // For a static part, body is still 0 here, which matches createGeom's check against
    // isSimulated.
    const CoordinateFrame M = massFrame();
    for (int i = 0; i < m_physicsArray.size(); ++i) {
        m_physicsArray[i].createGeom(body, m_frame, M, m_centerOfMass, world->odeWorld(), entity->space,
                                     this, entity->isSimulated());
    }
}

// m_frame is always stored, even outside the world. Other effects happen only when the entity is
// in the world.
void Entity::Part::setFrame(const CoordinateFrame& frame, bool resetVel) {
    m_frame = frame;
    if (! entity->inWorld) {
        return;
    }
    if (entity->isSimulated()) {
        debugAssert(body != 0);
        if (body == 0) {
            return;
        }
        // Waking the body means a sleeping body does not ignore the move.
        dBodyEnable(body);
        setBodyFrame(body, massFrame());
        if (resetVel) {
            // With resetVel set, a child takes its parent's velocities and a root part comes to
            // rest.
            setLinearVelocity(parent ? parent->m_linearVelocity : Vector3::zero());
            setAngularVelocity(parent ? parent->m_angularVelocity : Vector3::zero());
        }
    } else {
        const CoordinateFrame M = massFrame();
        for (int i = 0; i < m_physicsArray.size(); ++i) {
            m_physicsArray[i].placeStatic(M);
        }
    }
}

// The change is applied on the world side, so each child keeps its pose relative to this part.
// Example: a change of translation (0,1,0) lifts the whole subtree by 1.
void Entity::Part::applyFrameChange(const CoordinateFrame& change, bool resetVel) {
    setFrame(change * m_frame, resetVel);
    for (int i = 0; i < children.size(); ++i) {
        children[i]->applyFrameChange(change, resetVel);
    }
}

// Children copy this part's stored velocities after the reset. A bodyless part keeps its old
// stored values, because the setters ignore it.
void Entity::Part::resetVelocity() {
    // Only parts with a body store velocities (a static part stays at rest).
    setLinearVelocity(parent ? parent->m_linearVelocity : Vector3::zero());
    setAngularVelocity(Vector3::zero());
    copyVelocityToChildren();
}

void Entity::Part::copyVelocityToChildren() {
    for (int i = 0; i < children.size(); ++i) {
        Part* c = children[i];
        c->setLinearVelocity(m_linearVelocity);
        c->setAngularVelocity(m_angularVelocity);
        c->copyVelocityToChildren();
    }
}

// Does nothing without a body. Otherwise it stores the value, pushes it to ODE and wakes this part
// and its descendants.
void Entity::Part::setLinearVelocity(const Vector3& v) {
    if (body == 0) {
        return;
    }
    m_linearVelocity = v;
    setBodyLinearVelocity(body, v);
    enable();
}

void Entity::Part::setAngularVelocity(const Vector3& w) {
    if (body == 0) {
        return;
    }
    m_angularVelocity = w;
    setBodyAngularVelocity(body, w);
    enable();
}

bool Entity::Part::wakeForPush() {
    // A part outside the World has no body, and ODE aborts on a null body.
    if (! entity->isSimulated() || body == 0) {
        return false;
    }
    // The whole entity wakes, not only the pushed body. ODE re-enables the
    // bodies jointed to a woken one without restarting their idle countdowns,
    // and a body whose countdown has run out goes back to sleep, its
    // velocities zeroed, at the start of every step in which it moves slower
    // than the sleep thresholds: a robot that had fallen asleep crept along
    // under its controls, or not at all.
    entity->enable();
    return true;
}

void Entity::Part::addForce(const Vector3& f) {
    // A zero force returns before wakeForPush, so it does not wake a sleeping entity.
    if (f.isZero() || ! wakeForPush()) {
        return;
    }
    // ODE accumulates forces until the next step. clearForceAccumulators clears them for this part
    // only.
    dBodyAddForce(body, f.x, f.y, f.z);
}

void Entity::Part::addTorque(const Vector3& t) {
    if (t.isZero() || ! wakeForPush()) {
        return;
    }
    dBodyAddTorque(body, t.x, t.y, t.z);
}

void Entity::Part::addRelativeTorque(const Vector3& t) {
    // Unlike addForce and addTorque, this wakes the entity even for a zero torque.
    if (! wakeForPush()) {
        return;
    }
    dBodyAddRelTorque(body, t.x, t.y, t.z);
}

// Recursion stops at a bodyless part, so its children are not woken through it.
void Entity::Part::enable() {
    if (body == 0) {
        return;
    }
    dBodyEnable(body);
    for (int i = 0; i < children.size(); ++i) {
        children[i]->enable();
    }
}

// Unlike enable, this recurses through bodyless parts as well.
void Entity::Part::damp(float amount) {
    if (body != 0) {
        dampVelocity(body, amount);
    }
    for (int i = 0; i < children.size(); ++i) {
        children[i]->damp(amount);
    }
}

// The body sits at the centre of mass, so the part origin is the body position minus rotation ×
// centre. Example: no rotation, body at (10,1,0), centre (0,1,0) gives a frame at (10,0,0), which
// reverses massFrame.
void Entity::Part::updateFromODE() {
    if (body != 0) {
        getBodyVelocity(body, m_linearVelocity, m_angularVelocity);
        getBodyFrame(body, m_frame);
        m_frame.translation -= m_frame.rotation * m_centerOfMass;
    }
    for (int i = 0; i < children.size(); ++i) {
        children[i]->updateFromODE();
    }
}

void Entity::Part::clearForceAccumulators() {
    if (body != 0) {
        // Only this part's body is cleared; children are not visited.
        dBodySetForce(body, 0, 0, 0);
        dBodySetTorque(body, 0, 0, 0);
    }
}

// Geoms go first, then the body. Setting body to 0 lets createGeometry pass its precondition
// again.
void Entity::Part::destroyGeometry() {
    for (int i = 0; i < m_physicsArray.size(); ++i) {
        m_physicsArray[i].destroyGeom();
    }
    if (body != 0) {
        dBodyDestroy(body);
        body = 0;
    }
}

}  // namespace vosk
