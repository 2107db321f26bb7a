// World: the engine's single simulation world.
//
// It owns the ODE world, the collision space and the contact joint group
// (PhysicsState); keeps every inserted entity by its unique name; creates an
// entity's ODE objects at insertion and destroys them at removal; steps,
// collides and ray-casts; and holds what the whole scene shares (gravity, the
// active camera, sky, lighting, the debug render mode).
//
// There is at most one World: World::instance creates it on first use and
// World::destroyInstance deletes it. The World builds and steps with no
// display and no GL context.
//
// Sources: world.cpp (registry, ODE state, step and contacts),
// world_raycast.cpp (ray casts). Rendering, lighting and cameras are defined
// with the renderer and the camera entities (world_render.cpp, camera.cpp).
#pragma once

#include <memory>
#include <string>

#include <ode/ode.h>

#include "G3D/Array.h"
#include "G3D/CoordinateFrame.h"
#include "G3D/LightingParameters.h"
#include "G3D/ReferenceCount.h"
#include "G3D/Table.h"
#include "G3D/Vector3.h"
#include "G3D/g3dmath.h"
#include "vosk/entity.h"
#include "vosk/namedarray.h"

namespace G3D {
class GCamera;
class Lighting;
typedef ReferenceCountedPointer<Lighting> LightingRef;
class Ray;
class RenderDevice;
class Sky;
typedef ReferenceCountedPointer<Sky> SkyRef;
}  // namespace G3D

namespace vosk {

class Camera;
typedef G3D::ReferenceCountedPointer<Camera> CameraRef;
class PostProcess;

// The result of World::raycast.
class RayHit {
public:
    // The entity hit; null when nothing was hit.
    EntityRef entity;
    // The part hit; empty when nothing was hit.
    std::string partName;
    // From the ray origin to the hit (world units); infinity when nothing was
    // hit (also before any cast).
    float distance = static_cast<float>(G3D::inf());
    // Surface normal at the hit as ODE reports it; zero when nothing was hit.
    G3D::Vector3 normal;
};

// The World's ODE state.
class PhysicsState {
public:
    // Initialises ODE and makes the world, hash space and contact group with
    // the settings of WorldSettings; gravity (0, 0, 0).
    PhysicsState();
    // Destroys the contact group, the space and the ODE world (with the
    // bodies and joints still in it).
    ~PhysicsState();

    PhysicsState(const PhysicsState&) = delete;
    PhysicsState& operator=(const PhysicsState&) = delete;

    // Inserted entities that have geometry, in insertion order until a
    // removal moves the last one into the freed slot.
    G3D::Array<EntityRef> physicsEntities;
    dWorldID odeWorld = 0;
    dSpaceID space = 0;
    dJointGroupID contactGroup = 0;
    float damping;
    G3D::Vector3 gravity;
    // ODE's iterative quick step rather than its exact step.
    bool useQuickStep = true;
};

class World {
public:
    // Builds the post-processing pass of a new World. The application frame
    // installs it before the first World::instance; without one (headless
    // tools and tests) the World has no post-processing pass.
    typedef std::shared_ptr<PostProcess> (*PostProcessFactory)();
    static void setPostProcessFactory(PostProcessFactory factory);

    // The World; created on first use.
    static World* instance();
    // Deletes the World, if any: entities still inserted lose their ODE
    // objects and leave it first. The next instance() makes a fresh World.
    static void destroyInstance();

    // ---- Physics state --------------------------------------------------------

    // Stored and given to ODE (world units per second squared).
    void setGravity(const G3D::Vector3& g);
    const G3D::Vector3& gravity() const { return physics.gravity; }
    dWorldID odeWorld() const { return physics.odeWorld; }
    dSpaceID space() const { return physics.space; }
    float damping() const { return physics.damping; }

    // ---- Registry ---------------------------------------------------------------

    // Inserts a completely built entity under its unique name, creates its
    // ODE objects and places it at frame (at rest).
    void insertEntity(const EntityRef& entity, const G3D::CoordinateFrame& frame);
    // Queues a removal, carried out after the next physics step. An unknown
    // name is logged with the World's contents and asserts.
    void removeEntity(const std::string& name);
    void removeEntity(const EntityRef& entity);
    // The entity of that name, or null (no message).
    EntityRef entity(const std::string& name);

    // The camera the scene is seen through; asserts that it is inserted.
    // Defined with the camera entities.
    void setCamera(const CameraRef& camera);
    // World::entity(name) as a camera (null when it is no camera).
    void setCamera(const std::string& name);
    CameraRef camera() const;

    // What render draws: the entities' models, or the physics view (world
    // axes, contact points, parts and joints, no models).
    enum DebugMode : int { RENDER_NORMAL = 0, RENDER_DEBUG = 1 };
    void resetDebugMode() { debugMode = RENDER_NORMAL; }
    // Switches between the two views (the engine's F8).
    void toggleDebugMode() { debugMode = (debugMode == RENDER_NORMAL) ? RENDER_DEBUG : RENDER_NORMAL; }

    // Part pairs that never collide, stored once under the part that orders
    // first (by address).
    void registerJoint(Entity::Part* p1, Entity::Part* p2);
    void unregisterJoint(Entity::Part* p1, Entity::Part* p2);

    // ---- Step -----------------------------------------------------------------------

    // One physics step of dt seconds: before-step hooks, servos, collision,
    // ODE step, damping and read-back, removals, after-step hooks. A step of
    // dt <= 0 runs nothing and drops the forces added since the last step.
    void simulate(double dt);
    // Every entity's onLogic, in insertion order.
    void logic();

    // ---- Ray casts (world_raycast.cpp) ---------------------------------------

    // The nearest part hit by the ray from origin along direction (normalised
    // here), within WorldSettings::rayLength. ignore (may be null) is never
    // hit; with askEntities each candidate's entity may veto its hit.
    void raycast(const G3D::Vector3& origin, const G3D::Vector3& direction, RayHit& hit,
                 const EntityRef& ignore = EntityRef(), bool askEntities = true);
    void raycast(const G3D::Ray& ray, RayHit& hit, const EntityRef& ignore = EntityRef(),
                 bool askEntities = true);

    // ---- Rendering (world_render.cpp; needs a GL context) ---------------------

    void render(G3D::RenderDevice* rd);
    void initLighting();
    void renderDebug(G3D::RenderDevice* rd);
    static void sortByDepth(const G3D::CoordinateFrame& cameraFrame, G3D::Array<EntityRef>& array);

    // ---- Collision filter (world.cpp) ---------------------------------------------

    // The part that owns a geom (asserts when the geom has none).
    static Entity::Part* entityFromGeom(dGeomID geom);
    // True when the pair must not be collided: same body, two static geoms,
    // bodies joined by a non-contact joint, or an ignored pair.
    bool skipCollision(dGeomID o1, dGeomID o2, Entity::Part* p1, Entity::Part* p2);
    // The callback of ODE's space collision; data is the World.
    static void nearCallback(void* data, dGeomID o1, dGeomID o2);
    // Moves the contacts whose depth, position and normal are all finite to
    // the front of contacts (keeping their order) and returns how many there
    // are; the others are counted in droppedContacts. ODE aborts on a
    // contact joint made from a non-finite contact.
    int keepFiniteContacts(dContact* contacts, int count);

    // ---- State (in construction order) -------------------------------------------

    // Built first (see PostProcessFactory); may be null.
    std::shared_ptr<PostProcess> postProcess;
    PhysicsState physics;
    // While set, the step appends every contact position for debug drawing.
    bool recordContacts = false;
    G3D::Array<G3D::Vector3> contactPoints;
    // Contacts left out since the World was made because a number in them
    // was not finite (see keepFiniteContacts).
    int droppedContacts = 0;
    G3D::Array<EntityRef> groundEntities;
    // A Camera entity, or null.
    EntityRef activeCamera;
    // Every inserted entity, by name and in insertion order.
    NamedArray<EntityRef> entities;
    G3D::Array<std::string> pendingRemovals;
    G3D::Table<Entity::Part*, G3D::Array<Entity::Part*>> ignoreCollision;
    // Statistics of the last rendering.
    int opaqueCount = 0;
    int transparentCount = 0;
    DebugMode debugMode = RENDER_NORMAL;
    // What render() draws in its normal mode; all of it in the game. The frame
    // benchmark switches one at a time off to price it.
    struct RenderPasses {
        bool sky = true;
        // The level's models: the map entity and the ground entities.
        bool level = true;
        // Every other entity's models (robots, ball, goals, cameras).
        bool entities = true;
        bool lensFlare = true;
    };
    RenderPasses renderPasses;
    // The sky; null means none. The game modes set it directly.
    G3D::SkyRef sky;
    // Lighting parameters of the sky, filled by initLighting.
    G3D::LightingParameters skyParameters;
    // Set by initLighting; null until then.
    G3D::LightingRef lighting;
    // Set before every rendering by the applet; not owned.
    G3D::GCamera* gcamera = nullptr;

private:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Wakes the physics entities, then removes the queued names.
    void removalPass();
    // Takes entity e out of the World at once (used by removal and by
    // destroyInstance).
    void detach(const EntityRef& e);
    void collide(dGeomID o1, dGeomID o2);

    static PostProcessFactory s_postProcessFactory;
};

}  // namespace vosk
