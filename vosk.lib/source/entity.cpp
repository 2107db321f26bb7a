/*
 * Implements the Entity: a named tree of parts, with joints and servos, that the World simulates
 * through ODE. Parts, geometry and joints may only be added while the entity is not in the World,
 * which buildingAllowed enforces; graphics can be added at any time. Afterwards the World calls
 * createGeometry, the per-step methods such as updateServos, damp, clearForceAccumulators and
 * updateFromODE, and finally destroyGeometry. User code moves the entity with setFrame and the
 * velocity and force setters, most of which ignore an unknown part name. Moving a part carries its
 * whole subtree with it and then runs onAfterSimulation, so subclasses see the new pose at once.
 */
#include "vosk/entity.h"

#include "G3D/Shape.h"
#include "G3D/debugAssert.h"
#include "G3D/g3dmath.h"
#include "G3D/stringutils.h"
#include "vosk/graphicsdata.h"
#include "vosk/world.h"

using namespace G3D;

namespace vosk {

std::string makeUniqueName(const std::string& typeName, const std::string& name) {
    // One counter serves all type names and starts at -1, so the first generated name ends in 0.
    // For example, ("Camera","") then ("FollowCamera","") give "Camera0" then "FollowCamera1". A
    // non-empty name is returned unchanged, even if it is already used, and does not advance the
    // counter.
    static int counter = -1;
    if (! name.empty()) {
        return name;
    }
    ++counter;
    return format("%s%d", typeName.c_str(), counter);
}

Entity::Entity(const std::string& name, const std::string& rootPartName, bool isSimulated,
               bool secondFlag, bool isGround)
    : parts("part"),
      joints("joint"),
      servos("servo"),
      m_name(name),
      m_isSimulated(isSimulated),
      m_secondFlag(secondFlag),
      m_isGround(isGround) {
    // Taken from whichever World exists at construction; createGeometry reads it again.
    space = World::instance()->space();
    debugAssertM(! rootPartName.empty(), "Root part name must be non-empty");
    // The root part is owned by parts and freed by deleteAll in the destructor; rootPart only
    // points at it.
    rootPart = new Part(rootPartName, this);
    parts.add(rootPartName, rootPart);
}

Entity::~Entity() {
    // Servos hold joint pointers and joints hold part pointers, so each collection is freed before
    // the one it points into.
    servos.deleteAll();
    joints.deleteAll();
    parts.deleteAll();
    rootPart = nullptr;
}

// ---- Hooks ------------------------------------------------------------------------------

void Entity::setFlag(bool f) {
    flag = f;
}

const std::string& Entity::typeName() const {
    // A function static, so the returned reference stays valid after the call.
    static const std::string name = "Entity";
    return name;
}

// The default hooks do nothing; Camera overrides the two veto hooks.
void Entity::vetoRayHit(const std::string&, const Vector3&, const Vector3&, bool&) {}

void Entity::vetoContact(const std::string&, const EntityRef&, const std::string&, const Vector3&,
                         bool&, bool&, bool&, bool&) {}

void Entity::onContact(const std::string&, const EntityRef&, const std::string&, const Vector3&) {}

void Entity::onLogic() {}

void Entity::onBeforeSimulation(double) {}

void Entity::onAfterSimulation(double) {}

// ---- Building ---------------------------------------------------------------------------

bool Entity::buildingAllowed() const {
    debugAssertM(! inWorld, "Cannot add to an Entity that has been inserted into the World.");
    // Returns false once the entity is inWorld; debug builds also assert.
    return ! inWorld;
}

void Entity::addPart(const std::string& partName, const std::string& parentName,
                     const CoordinateFrame& relativeFrame) {
    if (! buildingAllowed()) {
        return;
    }
    debugAssertM(! partName.empty(), "Part name must be non-empty");
    debugAssertM(partName != "World", "Part name cannot be \"World\".");

    // An empty parent name attaches to the root part. An unknown parent name drops the request
    // without creating anything.
    Part* parent = parts[parentName.empty() ? rootPart->name() : parentName];
    if (parent == nullptr) {
        return;
    }
    Part* p = new Part(partName, this);
    parts.add(partName, p);
    p->parent = parent;
    parent->children.append(p);
    // The relative frame is composed onto the parent's current world frame, so each part stores a
    // world frame. Example: an unrotated parent at (0,1,0) with a relative translation of (0,0,2)
    // places the part at (0,1,2).
    p->setFrame(parent->frame() * relativeFrame, true);
}

void Entity::addGeometry(const std::string& partName, const ShapeRef& shape, float density) {
    if (! buildingAllowed()) {
        return;
    }
    Part* p = parts[partName];
    if (p == nullptr) {
        return;
    }
    // Mass is added only if addRelativeGeometry actually appended a physics entry, so a rejected
    // shape changes neither m_mass nor m_hasGeometry.
    const int before = p->m_physicsArray.size();
    p->addRelativeGeometry(shape, density);
    if (p->m_physicsArray.size() > before) {
        m_mass += p->m_physicsArray.last().mass;
        m_hasGeometry = true;
    }
}

void Entity::addGraphics(const std::string& partName, const ArticulatedModelRef& model,
                         const CoordinateFrame& offset) {
    // Graphics are not guarded by buildingAllowed, so they can be added after the entity is in the
    // World.
    Part* p = parts[partName];
    if (p == nullptr) {
        return;
    }
    GraphicsData* g = new GraphicsData(model);
    g->offset = offset;
    p->m_graphicsArray.append(g);
}

void Entity::addGraphics(const std::string& partName, const MD2ModelRef& model0,
                         const TextureRef& texture0, const MD2ModelRef& model1,
                         const TextureRef& texture1, const CoordinateFrame& offset) {
    Part* p = parts[partName];
    if (p == nullptr) {
        return;
    }
    // The two MD2 model and texture pairs share one GraphicsData and one offset.
    GraphicsData* g = new GraphicsData(model0, texture0, model1, texture1);
    g->offset = offset;
    p->m_graphicsArray.append(g);
}

void Entity::addGraphics(const std::string& partName, const Q3MapModelRef& mapModel,
                         const CoordinateFrame& offset) {
    Part* p = parts[partName];
    if (p == nullptr) {
        return;
    }
    GraphicsData* g = new GraphicsData(mapModel);
    g->offset = offset;
    p->m_graphicsArray.append(g);
}

// ---- Queries ----------------------------------------------------------------------------

bool Entity::isGround() const {
    // Simulated and ground are meant to be exclusive; that is asserted only here, on each query.
    debugAssert(! (m_isSimulated && m_isGround));
    return m_isGround;
}

Entity::Part* Entity::part(const std::string& partName) {
    return parts[partName];
}

Entity::Joint* Entity::joint(const std::string& jointName) {
    return joints[jointName];
}

Entity::Servo* Entity::servo(const std::string& jointName) {
    return servos[jointName];
}

Entity::SliderServo* Entity::sliderServo(const std::string& jointName) {
    // Returns null for an unknown joint name. A servo of another kind asserts in debug builds and
    // yields null from the dynamic_cast.
    Servo* s = servos[jointName];
    if (s == nullptr) {
        return nullptr;
    }
    SliderServo* slider = dynamic_cast<SliderServo*>(s);
    debugAssertM(slider != nullptr,
                 format("The servo on joint '%s' is not a slider servo.", jointName.c_str()));
    return slider;
}

const CoordinateFrame& Entity::frame() const {
    return rootPart->frame();
}

const CoordinateFrame& Entity::partFrame(const std::string& partName) {
    // An unknown part name falls back to the root part's frame rather than failing; linearVelocity
    // does the same.
    Part* p = parts[partName];
    if (p == nullptr) {
        return rootPart->frame();
    }
    return p->frame();
}

const Vector3& Entity::linearVelocity(const std::string& partName) {
    Part* p = parts[partName];
    if (p == nullptr) {
        return rootPart->linearVelocity();
    }
    return p->linearVelocity();
}

// ---- Motion -----------------------------------------------------------------------------

void Entity::setPartFrame(Part* p, const CoordinateFrame& frame, bool resetVelocity) {
    if (! m_isSimulated) {
        // moved marks a pose change made outside ODE on a non-simulated entity; updateFromODE
        // clears it.
        moved = true;
    }
    if (p != nullptr) {
        // An unchanged frame skips the subtree walk, but the velocity is still reset when asked.
        if (frame != p->frame()) {
            // The stored rotation is off orthonormal by rounding; inverting it
            // by its transpose would fold that error into every move, so the
            // subtree's change is built from an orthonormalised copy and the
            // part itself takes exactly the frame asked for.
            CoordinateFrame old = p->frame();
            old.rotation.orthonormalize();
            // change maps the old world frame onto the new one, and each child applies it to its
            // own frame. Example: a part moved from x=1 to x=3 with no rotation gives a
            // translation of (2,0,0), so a child at x=5 ends at x=7.
            const CoordinateFrame change = frame * old.inverse();
            p->setFrame(frame, resetVelocity);
            for (int i = 0; i < p->children.size(); ++i) {
                p->children[i]->applyFrameChange(change, resetVelocity);
            }
        } else if (resetVelocity) {
            p->resetVelocity();
        }
    }
    // This runs even when p is null, so an unknown part name still fires the hook with dt 0.
    onAfterSimulation(0.0);
}

void Entity::setFrame(const CoordinateFrame& frame, bool resetVelocity) {
    setPartFrame(rootPart, frame, resetVelocity);
}

void Entity::setFrame(const std::string& partName, const CoordinateFrame& frame, bool resetVelocity) {
    setPartFrame(parts[partName], frame, resetVelocity);
}

void Entity::setPartRelativeFrame(const std::string& partName, const CoordinateFrame& frame,
                                  bool resetVelocity) {
    Part* p = parts[partName];
    if (p == nullptr) {
        return;
    }
    // For the root part, the given frame is taken as a world frame, since the root has no parent.
    if (p == rootPart) {
        setPartFrame(p, frame, resetVelocity);
        return;
    }
    debugAssertM(p->parent, "Internal error: non-root with no parent!");
    if (p->parent == nullptr) {
        return;
    }
    // For any other part, the frame is relative to the parent's current world frame and is
    // composed into a world frame first.
    setPartFrame(p, p->parent->frame() * frame, resetVelocity);
}

void Entity::resetVelocity() {
    rootPart->resetVelocity();
}

void Entity::resetVelocity(const std::string& partName) {
    if (Part* p = parts[partName]) {
        p->resetVelocity();
    }
}

void Entity::setLinearVelocity(const std::string& partName, const Vector3& velocity) {
    if (Part* p = parts[partName]) {
        p->setLinearVelocity(velocity);
    }
}

void Entity::setAngularVelocity(const std::string& partName, const Vector3& velocity) {
    if (Part* p = parts[partName]) {
        p->setAngularVelocity(velocity);
    }
}

void Entity::addForce(const std::string& partName, const Vector3& force) {
    if (Part* p = parts[partName]) {
        p->addForce(force);
    }
}

void Entity::addTorque(const std::string& partName, const Vector3& torque) {
    if (Part* p = parts[partName]) {
        p->addTorque(torque);
    }
}

void Entity::keepUpright(double dt, float gain) {
    const Vector3 w = rootPart->angularVelocity();
    // Only the spin about world Y is kept; roll and pitch rates are zeroed.
    rootPart->setAngularVelocity(Vector3(0, w.y, 0));
    const Vector3 current = rootPart->frame().rotation.getColumn(1);
    // The torque axis is the cross product of the entity's up column with world Y, so its length
    // grows with the sine of the tilt. It is scaled by mass*gain*5/dt. Example: mass 2, gain 1, dt
    // 0.01 and a 90 degree tilt give 1000.
    const Vector3 T = current.cross(Vector3::unitY()) * (m_mass * gain * 5.0f / static_cast<float>(dt));
    // A torque this small is skipped, which covers an exactly upright body.
    if (T.length() > 1e-7f) {
        rootPart->addTorque(T);
    }
}

void Entity::hover(double dt, float height, const Vector3& offset, float gain) {
    RayHit hit;
    World* world = World::instance();
    // The ray starts at offset in the root part's own frame and points straight down.
    world->raycast(rootPart->frame().pointToWorldSpace(offset), Vector3(0, -1, 0), hit,
                   EntityRef(this), true);
    // The negated less-than also returns on a NaN distance; there is no force when the ground is
    // at or beyond height.
    if (! (hit.distance < height)) {
        return;
    }
    const float fdt = static_cast<float>(dt);
    // v is the upward speed that would close the gap in one step; a clamps its excess over the
    // current vertical speed to 0.5 before applying gain. Example: height 2, distance 1.5 and dt
    // 0.1 give v=5; at rest, min(5, 0.5) leaves 0.5.
    const float v = (height - hit.distance) / fdt;
    const float a = G3D::min(v - rootPart->linearVelocity().y, 0.5f) * gain;
    // Choice: the gravity term is not multiplied by the mass. Whether it
    // should be is open; nothing calls hover yet.
    const float forceY = m_mass * a / fdt - world->gravity().y;
    rootPart->addForce(Vector3(0, forceY, 0));
}

// ---- Called by the World --------------------------------------------------------------

void Entity::createGeometry() {
    // The World may have been re-created since this entity was built.
    space = World::instance()->space();
    // The total is rebuilt from the parts, replacing what addGeometry accumulated.
    m_mass = 0;
    for (int i = 0; i < parts.size(); ++i) {
        parts[i]->createGeometry();
        m_mass += parts[i]->mass();
    }
    // Joints come after parts because Joint::createGeometry reads each part's body and frame.
    for (int i = 0; i < joints.size(); ++i) {
        joints[i]->createGeometry();
    }
}

void Entity::updateServos() {
    // Servos never run on a non-simulated entity, even if some were added.
    if (! m_isSimulated) {
        return;
    }
    for (int i = 0; i < servos.size(); ++i) {
        servos[i]->update();
    }
}

void Entity::damp(float amount) {
    if (m_isSimulated) {
        rootPart->damp(amount);
    }
}

void Entity::updateFromODE() {
    // Cleared before the read-back, so moved only reflects poses set since the last step.
    moved = false;
    rootPart->updateFromODE();
}

void Entity::clearForceAccumulators() {
    for (int i = 0; i < parts.size(); ++i) {
        parts[i]->clearForceAccumulators();
    }
}

void Entity::enable() {
    if (m_isSimulated) {
        rootPart->enable();
    }
}

void Entity::destroyGeometry() {
    for (int i = 0; i < parts.size(); ++i) {
        parts[i]->destroyGeometry();
    }
    for (int i = 0; i < joints.size(); ++i) {
        joints[i]->destroyGeometry();
    }
}

}  // namespace vosk
