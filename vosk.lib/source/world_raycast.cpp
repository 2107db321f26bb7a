// Ray casts against the World's collision space.
#include "vosk/world.h"

#include "G3D/Ray.h"
#include "G3D/debugAssert.h"
#include "G3D/g3dmath.h"
#include "vosk/odehelper.h"
#include "vosk/settings.h"

using namespace G3D;

namespace vosk {

namespace {

// The working record of one cast.
struct RayQuery {
    Entity* ignored = nullptr;
    float distance = static_cast<float>(G3D::inf());
    Vector3 normal;
    Entity::Part* partHit = nullptr;
    Entity* entityHit = nullptr;
    Ray ray;
    bool askEntities = false;
};

void rayHitCallback(void* data, dGeomID o1, dGeomID o2) {
    RayQuery* instance = static_cast<RayQuery*>(data);
    debugAssert(instance != 0);
    if (instance == nullptr) {
        return;
    }
    dGeomID ray = o1;
    dGeomID other = o2;
    if (dGeomGetClass(ray) != dRayClass) {
        std::swap(ray, other);
    }
    debugAssert(dGeomGetClass(ray) == dRayClass);

    dContactGeom contact = {};
    const int n = dCollide(ray, other, 1, &contact, sizeof(dContactGeom));
    if (n == 0) {
        return;
    }
    debugAssertM(n == 1, "Rays are supposed to produce exactly one contact point!");

    const float depth = static_cast<float>(contact.depth);
    if (! (depth < instance->distance)) {
        return;
    }
    Entity::Part* gdata = static_cast<Entity::Part*>(dGeomGetData(other));
    debugAssertM(gdata != NULL, "Incorrectly created Geom with no Entity.");
    if (gdata == nullptr) {
        return;
    }
    Entity* entity = gdata->entity;
    if (entity == instance->ignored) {
        return;
    }
    if (instance->askEntities) {
        bool veto = false;
        const Vector3 hitPoint = instance->ray.origin + instance->ray.direction * depth;
        entity->vetoRayHit(gdata->name(), hitPoint, instance->ray.direction, veto);
        if (veto) {
            return;
        }
    }
    instance->distance = depth;
    instance->normal = toVector3(contact.normal);
    instance->entityHit = entity;
    instance->partHit = gdata;
}

}  // namespace

void World::raycast(const Vector3& origin, const Vector3& direction, RayHit& hit,
                    const EntityRef& ignore, bool askEntities) {
    hit = RayHit();
    // ODE cannot cast along a zero direction (it aborts normalising it).
    debugAssertM(! direction.isZero(), "Cannot cast a ray with a zero direction.");
    if (direction.isZero() || ! direction.isFinite() || ! origin.isFinite()) {
        return;
    }
    RayQuery query;
    // ODE measures along the normalised direction; hit points are computed
    // with the same unit vector.
    query.ray = Ray::fromOriginAndDirection(origin, direction.direction());
    query.askEntities = askEntities;
    if (ignore.notNull()) {
        query.ignored = ignore.pointer();
    }

    // Kept out of the space, so the cast never meets its own ray.
    dGeomID ray = dCreateRay(0, WorldSettings::rayLength);
    const Vector3& d = query.ray.direction;
    dGeomRaySet(ray, origin.x, origin.y, origin.z, d.x, d.y, d.z);
    // Choice: a ray against a triangle mesh reports its nearest hit rather
    // than the first one ODE finds, so a cast into the level stops at the
    // first surface in its way.
    dGeomRaySetClosestHit(ray, 1);
    dSpaceCollide2(ray, reinterpret_cast<dGeomID>(physics.space), &query, &rayHitCallback);
    dGeomDestroy(ray);

    hit.entity = query.entityHit;
    hit.partName = query.partHit ? query.partHit->name() : std::string();
    hit.distance = query.distance;
    hit.normal = query.normal;
}

void World::raycast(const Ray& ray, RayHit& hit, const EntityRef& ignore, bool askEntities) {
    raycast(ray.origin, ray.direction, hit, ignore, askEntities);
}

}  // namespace vosk
