/*
 * Keeps a single World that holds the entities by name, the ODE world, space and contact group,
 * the ground entities, and a table of part pairs that must not collide. Each simulate call runs
 * the before-hooks, updates servos, collides the space through nearCallback, steps ODE, and
 * empties the contact joints. It then damps each physics entity and updates it from ODE, carries
 * out queued removals, and runs the after-hooks. Removals are only queued by removeEntity and are
 * carried out later in removalPass, so loops over the arrays never see an entity disappear
 * part-way through. The collision callback drops ignored pairs and non-finite contacts, lets both
 * entities veto the contact event or the constraint, and attaches one contact joint for each
 * remaining contact.
 */
#include "vosk/world.h"

#include "G3D/Lighting.h"
#include "G3D/Sky.h"
#include "G3D/Log.h"
#include "G3D/debugAssert.h"
#include "G3D/stringutils.h"
#include "vosk/odehelper.h"
#include "vosk/settings.h"

using namespace G3D;

namespace vosk {

namespace {

World* globalWorld = nullptr;

}  // namespace

// Stays null until setPostProcessFactory is called, and in that case a World is built without
// post-processing.
World::PostProcessFactory World::s_postProcessFactory = nullptr;

// ---- Physics state -----------------------------------------------------------------

PhysicsState::PhysicsState() : damping(WorldSettings::damping), gravity(Vector3::zero()) {
    useQuickStep = true;
    initODE();
    odeWorld = dWorldCreate();
    space = dHashSpaceCreate(0);
    dWorldSetAutoDisableFlag(odeWorld, 1);
    dWorldSetAutoDisableLinearThreshold(odeWorld, WorldSettings::autoDisableLinearThreshold);
    dWorldSetAutoDisableAngularThreshold(odeWorld, WorldSettings::autoDisableAngularThreshold);
    dWorldSetAutoDisableSteps(odeWorld, WorldSettings::autoDisableSteps);
    dWorldSetAutoDisableTime(odeWorld, WorldSettings::autoDisableTime);
    dWorldSetERP(odeWorld, WorldSettings::errorReduction);
    dWorldSetCFM(odeWorld, WorldSettings::constraintForceMixing);
    contactGroup = dJointGroupCreate(0);
    // Gravity starts at zero, matching the gravity member; setGravity keeps the two in step.
    dWorldSetGravity(odeWorld, 0, 0, 0);
}

PhysicsState::~PhysicsState() {
    dJointGroupDestroy(contactGroup);
    dSpaceDestroy(space);
    dWorldDestroy(odeWorld);
    closeODE();
}

// ---- Construction and destruction ----------------------------------------------------

void World::setPostProcessFactory(PostProcessFactory factory) {
    s_postProcessFactory = factory;
}

// The factory is read only when the World is constructed, so setting it afterwards has no effect
// on a World that already exists.
World::World()
    : postProcess(s_postProcessFactory ? s_postProcessFactory() : std::shared_ptr<PostProcess>()),
      entities("Entity") {
    debugAssertM(globalWorld == NULL, "Can only create one World object.");
}

World::~World() {
    // Entities still inserted leave the World before the ODE state goes, so
    // no geom, body, joint or trimesh data outlives it and an entity kept by
    // the game can be inserted into the next World.
    for (int i = 0; i < entities.size(); ++i) {
        EntityRef e = entities[i];
        if (e->inWorld) {
            e->destroyGeometry();
            e->inWorld = false;
        }
    }
    pendingRemovals.clear();
    entities.clear();
    physics.physicsEntities.clear();
    groundEntities.clear();
    activeCamera = nullptr;
    sky = nullptr;
    lighting = nullptr;
}

// The World is created lazily on first use. globalWorld is set only after the constructor returns,
// which is why the constructor's one-World assertion holds.
World* World::instance() {
    if (globalWorld == nullptr) {
        World* w = new World();
        globalWorld = w;
    }
    return globalWorld;
}

// Clearing globalWorld after deleting it lets a later instance() call build a fresh World.
void World::destroyInstance() {
    if (globalWorld != nullptr) {
        World* w = globalWorld;
        delete w;
        globalWorld = nullptr;
    }
}

void World::setGravity(const Vector3& g) {
    physics.gravity = g;
    dWorldSetGravity(physics.odeWorld, g.x, g.y, g.z);
}

// ---- Registry ---------------------------------------------------------------------------

void World::insertEntity(const EntityRef& entity, const CoordinateFrame& frame) {
    debugAssertM(entity.notNull(), "Cannot insert a null entity into the world.");
    if (entity.isNull()) {
        return;
    }
    Entity* e = entity.pointer();
    debugAssertM(! e->inWorld, "Cannot insert entity into the world twice.");
    // An entity is flagged before its geometry is created, and it is filed in the physics and
    // ground lists according to its own hasGeometry and isGround.
    e->inWorld = true;
    if (e->hasGeometry()) {
        physics.physicsEntities.append(entity);
    }
    if (e->isGround()) {
        groundEntities.append(entity);
    }
    // Entities are keyed by name, so each name can be inserted only once at a time.
    entities.add(e->name(), entity);
    e->createGeometry();
    e->setFrame(frame, true);
}

// The entity stays fully present until the next removal pass. An unknown name is logged and
// asserted but still queued, and removalPass then skips it.
void World::removeEntity(const std::string& name) {
    if (! entities.containsKey(name)) {
        Log* log = Log::common();
        log->printf("%s not found in:\n", name.c_str());
        for (int i = 0; i < entities.size(); ++i) {
            log->printf("% 3d %s\n", i, entities[i]->name().c_str());
        }
        debugAssertM(false, format("Tried to remove %s, which was not in the world.  "
                                   "See log.txt for details.",
                                   name.c_str()));
    }
    pendingRemovals.append(name);
}

void World::removeEntity(const EntityRef& entity) {
    debugAssertM(entity.notNull(), "Cannot remove a null entity from the world.");
    if (entity.notNull()) {
        removeEntity(entity->name());
    }
}

EntityRef World::entity(const std::string& name) {
    EntityRef e;
    // An absent name leaves e as an empty reference.
    entities.get(name, e);
    return e;
}

void World::detach(const EntityRef& e) {
    entities.remove(e->name());
    const int i = physics.physicsEntities.findIndex(e);
    if (i >= 0) {
        physics.physicsEntities.fastRemove(i);
    }
    if (e->isGround()) {
        // Walking backwards lets fastRemove move the last entry into slot j without any entry
        // being skipped. All ground entries with the same name are removed.
        for (int j = groundEntities.size() - 1; j >= 0; --j) {
            if (groundEntities[j]->name() == e->name()) {
                groundEntities.fastRemove(j);
            }
        }
    }
    e->destroyGeometry();
    e->inWorld = false;
}

void World::removalPass() {
    if (pendingRemovals.size() == 0) {
        return;
    }
    // Bodies that rested on a removed entity must notice that it is gone.
    for (int i = 0; i < physics.physicsEntities.size(); ++i) {
        // Every physics entity is woken, not only those that touched the removed one.
        physics.physicsEntities[i]->enable();
    }
    for (int r = 0; r < pendingRemovals.size(); ++r) {
        EntityRef e;
        if (entities.get(pendingRemovals[r], e)) {
            detach(e);
        }
    }
    // Names that have been removed, or that were never present, are all dropped here.
    pendingRemovals.fastClear();
}

void World::registerJoint(Entity::Part* p1, Entity::Part* p2) {
    // Ordering the two pointers makes (a, b) and (b, a) share the same key, which skipCollision
    // and unregisterJoint rely on.
    if (p2 < p1) {
        std::swap(p1, p2);
    }
    if (! ignoreCollision.containsKey(p1)) {
        ignoreCollision.set(p1, Array<Entity::Part*>(p2));
    } else {
        debugAssertM(ignoreCollision[p1].findIndex(p2) == -1,
                     "Tried to double-register a joint (and there should never be *two* joints "
                     "between the same parts).");
        ignoreCollision[p1].append(p2);
    }
}

void World::unregisterJoint(Entity::Part* p1, Entity::Part* p2) {
    if (p2 < p1) {
        std::swap(p1, p2);
    }
    debugAssertM(ignoreCollision.containsKey(p1), "Tried to remove an unregistered joint.");
    Array<Entity::Part*>* list = ignoreCollision.getPointer(p1);
    // Without a list for p1 the call does nothing after the assertion. An emptied list is kept in
    // the table.
    if (list == nullptr) {
        return;
    }
    const int i = list->findIndex(p2);
    debugAssertM(i >= 0, "Tried to remove an unregistered joint.");
    if (i >= 0) {
        list->fastRemove(i);
    }
}

// ---- Step ----------------------------------------------------------------------------------

void World::simulate(double dt) {
    // The negated test also sends a NaN dt down the paused path, not only zero or negative values.
    if (! (dt > 0)) {
        // A paused frame: ODE clears force accumulators only in a step, so
        // pushes made during this frame would otherwise land all at once on
        // the first step after the pause.
        for (int i = 0; i < entities.size(); ++i) {
            entities[i]->clearForceAccumulators();
        }
        return;
    }

    // Hooks may queue removals (never carried out before the removal pass),
    // so index loops over the arrays are safe; a copy keeps each entity alive
    // across its hook.
    for (int i = 0; i < entities.size(); ++i) {
        EntityRef e = entities[i];
        e->onBeforeSimulation(dt);
    }
    for (int i = 0; i < physics.physicsEntities.size(); ++i) {
        physics.physicsEntities[i]->updateServos();
    }

    // Contacts are made from the positions after servos have run and before the step that uses
    // them.
    dSpaceCollide(physics.space, this, &World::nearCallback);

    if (physics.useQuickStep) {
        dWorldQuickStep(physics.odeWorld, static_cast<float>(dt));
    } else {
        dWorldStep(physics.odeWorld, static_cast<float>(dt));
    }
    // Contact joints live for one step only, so each step starts with an empty group.
    dJointGroupEmpty(physics.contactGroup);

    for (int i = 0; i < physics.physicsEntities.size(); ++i) {
        Entity* e = physics.physicsEntities[i].pointer();
        // Damping is applied to the ODE state before updateFromODE, so the entity reads back the
        // damped values.
        if (physics.damping > 0) {
            e->damp(physics.damping);
        }
        e->updateFromODE();
    }

    // Removals happen after the physics update and before the after-hooks, so those hooks never
    // see a removed entity.
    removalPass();

    for (int i = 0; i < entities.size(); ++i) {
        EntityRef e = entities[i];
        e->onAfterSimulation(dt);
    }
}

void World::logic() {
    for (int i = 0; i < entities.size(); ++i) {
        EntityRef e = entities[i];
        e->onLogic();
    }
}

// ---- Collision --------------------------------------------------------------------------------

Entity::Part* World::entityFromGeom(dGeomID geom) {
    void* data = dGeomGetData(geom);
    debugAssertM(data != NULL, "Incorrectly created Geom with no Entity.");
    return static_cast<Entity::Part*>(data);
}

bool World::skipCollision(dGeomID o1, dGeomID o2, Entity::Part* p1, Entity::Part* p2) {
    // Parts joined by any joint other than a contact joint never collide, regardless of the ignore
    // table.
    if (geomsConnectedExcluding(o1, o2, dJointTypeContact)) {
        return true;
    }
    // The same pointer order as registerJoint, so the pair is found whichever order ODE passes the
    // geoms.
    Entity::Part* first = p1 < p2 ? p1 : p2;
    Entity::Part* second = p1 < p2 ? p2 : p1;
    const Array<Entity::Part*>* ignored = ignoreCollision.getPointer(first);
    return ignored != nullptr && ignored->contains(second);
}

// Compacts the array in place and returns the new count. For example, contacts [ok, NaN, ok] give
// 2: the third contact moves to index 1 and droppedContacts goes up by 1.
int World::keepFiniteContacts(dContact* contacts, int count) {
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const dContactGeom& g = contacts[i].geom;
        const bool finite = G3D::isFinite(g.depth) && G3D::isFinite(g.pos[0]) && G3D::isFinite(g.pos[1]) &&
                            G3D::isFinite(g.pos[2]) && G3D::isFinite(g.normal[0]) &&
                            G3D::isFinite(g.normal[1]) && G3D::isFinite(g.normal[2]);
        if (! finite) {
            ++droppedContacts;
            continue;
        }
        if (kept != i) {
            contacts[kept] = contacts[i];
        }
        ++kept;
    }
    return kept;
}

void World::nearCallback(void* data, dGeomID o1, dGeomID o2) {
    static_cast<World*>(data)->collide(o1, o2);
}

void World::collide(dGeomID o1, dGeomID o2) {
    Entity::Part* p1 = entityFromGeom(o1);
    Entity::Part* p2 = entityFromGeom(o2);
    if (p1 == nullptr || p2 == nullptr) {
        return;
    }
    if (skipCollision(o1, o2, p1, p2)) {
        return;
    }
    debugAssert(p1 != p2);

    // Zero-initialised: ODE 0.16 reads surface fields that 0.6 did not have.
    dContact contact[WorldSettings::maxContactsPerPair] = {};
    // The stride of sizeof(dContact) makes ODE write each result into the geom field of the next
    // dContact.
    const int found = dCollide(o1, o2, WorldSettings::maxContactsPerPair, &contact[0].geom,
                               sizeof(dContact));
    // Sliver triangles of a level can give contacts with a NaN depth or
    // normal; ODE aborts the process on such a joint, so they are dropped
    // here and the pair is handled with the contacts that remain.
    const int n = keepFiniteContacts(contact, found);
    if (n == 0) {
        return;
    }

    // The first kept contact's position stands for the whole pair in the veto and event calls.
    const Vector3 pos = toVector3(contact[0].geom.pos);

    const EntityRef e1 = p1->entity;
    const EntityRef e2 = p2->entity;
    bool vetoEvent11 = false, vetoEvent12 = false, vetoConstraint11 = false, vetoConstraint12 = false;
    bool vetoEvent21 = false, vetoEvent22 = false, vetoConstraint21 = false, vetoConstraint22 = false;
    // Each entity's own flags come first in its call. e2 therefore gets vetoEvent22 and
    // vetoEvent21, so each 1 or 2 suffix always refers to e1 or e2.
    e1->vetoContact(p1->name(), e2, p2->name(), pos, vetoEvent11, vetoEvent12, vetoConstraint11,
                    vetoConstraint12);
    e2->vetoContact(p2->name(), e1, p1->name(), pos, vetoEvent22, vetoEvent21, vetoConstraint22,
                    vetoConstraint21);

    // A veto from either entity is enough to suppress that entity's event or constraint.
    const bool vetoEvent1 = vetoEvent11 || vetoEvent21;
    const bool vetoEvent2 = vetoEvent12 || vetoEvent22;
    const bool vetoConstraint1 = vetoConstraint11 || vetoConstraint21;
    const bool vetoConstraint2 = vetoConstraint12 || vetoConstraint22;

    if (! vetoEvent1) {
        e1->onContact(p1->name(), e2, p2->name(), pos);
    }
    if (! vetoEvent2) {
        e2->onContact(p2->name(), e1, p1->name(), pos);
    }

    // A vetoed side is attached as body 0, the static world, so only the other body feels the
    // contact. When both sides are static or vetoed, no joint is made.
    const dBodyID b1 = vetoConstraint1 ? 0 : dGeomGetBody(o1);
    const dBodyID b2 = vetoConstraint2 ? 0 : dGeomGetBody(o2);
    debugAssertM((b1 != b2) || (b1 == NULL), "ODE returned a collision between two geoms in the same body");
    if (b1 == 0 && b2 == 0) {
        return;
    }
    // A resting body notices a static entity that was moved onto it.
    if (b1 == 0 && e1->moved) {
        dBodyEnable(b2);
    }
    if (b2 == 0 && e2->moved) {
        dBodyEnable(b1);
    }

    for (int i = 0; i < n; ++i) {
        if (recordContacts) {
            contactPoints.append(toVector3(contact[i].geom.pos));
        }
        // Mode 0 leaves only mu in effect, so every contact gets the same friction.
        contact[i].surface.mode = 0;
        contact[i].surface.mu = WorldSettings::contactFriction;
        // Joints go into the shared contact group, which simulate empties after the step.
        dJointID c = dJointCreateContact(physics.odeWorld, physics.contactGroup, &contact[i]);
        dJointAttach(c, b1, b2);
    }
}

}  // namespace vosk
