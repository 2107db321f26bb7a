/*
 * Provides a scene entity that serves as a viewpoint. Each Camera is a simulated Entity with one
 * shared textured model and a sphere of collision geometry, and it copies its frame into a G3D
 * camera after each simulation step. Before each step it may re-aim itself at a named entity's
 * part or at a fixed point, depending on the mode set by follow or lookAt. FollowCamera instead
 * moves itself into place relative to the followed entity. The World keeps one active camera,
 * chosen with setCamera.
 */
#include "vosk/camera.h"

#include "G3D/Matrix3.h"
#include "G3D/Shape.h"
#include "G3D/Sphere.h"
#include "G3D/Texture.h"
#include "G3D/debugAssert.h"
#include "G3D/g3dmath.h"
#include "vosk/articulatedmodel/articulatedmodel.h"
#include "vosk/world.h"

using namespace G3D;

namespace vosk {

namespace {

// The camera model shared by every camera: made by the first camera and kept
// until the process ends.
const ArticulatedModelRef& cameraModel() {
    // Both are function statics, so the model and texture are loaded at most once per process and
    // every later call returns the same reference.
    static ArticulatedModelRef model;
    static TextureRef texture;
    if (model.isNull()) {
        texture = Texture::fromFile("camera.jpg", TextureFormat::AUTO, Texture::DIM_2D);
        model = ArticulatedModel::fromFile("camera.ifs", 1.0f);
        SuperShader::Material material;
        material.diffuse = SuperShader::Material::Component(texture);
        material.emit = Color3(0, 0.3f, 0);
        material.specular = Color3(0.1f, 0.1f, 0.1f);
        material.specularExponent = Color3(80, 80, 80);
        material.transmit = SuperShader::Material::Component(texture);
        material.transmit.constant = Color3(0.5f, 1.0f, 0.5f);
        material.reflect = Color3::black();
        // The material goes only on the first triangle list of the first part; a model with no
        // parts or no lists keeps the materials from its file.
        if (model->partArray.size() > 0 && model->partArray[0].triListArray.size() > 0) {
            model->partArray[0].triListArray[0].material = material;
        }
        model->updateAll();
    }
    return model;
}

}  // namespace

// ---- Camera ---------------------------------------------------------------------------

Camera::Camera(const std::string& name) : Entity(name, "Root", true, true, false) {
    // The drawn model is turned a quarter turn (halfPi radians) about Y and moved 0.5 units along
    // the part's local Z. This is only a display offset; the collision sphere below stays centred
    // on the Root part.
    addGraphics("Root", cameraModel(),
                CoordinateFrame(Matrix3::fromAxisAngle(Vector3::unitY(), static_cast<float>(halfPi())),
                                Vector3(0, 0, 0.5f)));
    // addGeometry adds the sphere's mass to the entity's total, since the camera is not yet in the
    // World and building is allowed.
    addGeometry("Root", new SphereShape(Sphere(Vector3::zero(), CameraSettings::radius)),
                CameraSettings::density);
}

Camera::~Camera() {}

CameraRef Camera::create(const std::string& name) {
    // An empty name gets a generated one such as "Camera0", numbered from a counter shared with
    // every other caller of makeUniqueName.
    return new Camera(makeUniqueName("Camera", name));
}

void Camera::vetoRayHit(const std::string&, const Vector3&, const Vector3&, bool& veto) {
    // Every ray hit on any part of the camera is vetoed, whatever its point or normal.
    veto = true;
}

void Camera::vetoContact(const std::string&, const EntityRef&, const std::string&, const Vector3&,
                         bool&, bool& vetoOtherEvent, bool&, bool& vetoOtherConstraint) {
    // Of the four veto flags, only the other side's event and constraint are set; the camera's own
    // two are left as the caller passed them.
    vetoOtherEvent = true;
    vetoOtherConstraint = true;
}

CoordinateFrame Camera::turnedToward(const CoordinateFrame& frame, const Vector3& target) {
    // G3D's lookAt keeps the frame's position and only replaces its rotation, so the camera turns
    // in place to face target with world Y as up.
    CoordinateFrame f = frame;
    f.lookAt(target, Vector3::unitY());
    return f;
}

void Camera::onBeforeSimulation(double) {
    // FREE mode does nothing. In FOLLOW_ENTITY mode, a target name that the World cannot resolve
    // leaves the camera where it is.
    if (followMode == FOLLOW_ENTITY) {
        EntityRef e = World::instance()->entity(targetEntity);
        if (e.notNull()) {
            // Aims at the origin of the target part; partFrame falls back to the entity's root
            // frame when that part name is unknown. Passing true resets the velocity on every
            // re-aim.
            setFrame(turnedToward(frame(), e->partFrame(targetPart).translation), true);
        }
    } else if (followMode == LOOK_AT_POINT) {
        setFrame(turnedToward(frame(), lookAtPoint), true);
    }
}

void Camera::onAfterSimulation(double dt) {
    Entity::onAfterSimulation(dt);
    // setPartFrame also calls onAfterSimulation(0.0), so every setFrame on a camera updates the
    // G3D camera at once, not only after a step.
    g3dCamera.setCoordinateFrame(frame());
}

void Camera::follow(const std::string& entityName, const std::string& partName) {
    // An empty entity name switches to FREE but leaves the old target names stored.
    if (entityName.empty()) {
        followMode = FREE;
        return;
    }
    followMode = FOLLOW_ENTITY;
    targetEntity = entityName;
    targetPart = partName;
}

void Camera::follow(const char* entityName) {
    // A null pointer acts like an empty name; otherwise the entity's "Root" part is followed.
    if (entityName == nullptr) {
        followMode = FREE;
        return;
    }
    follow(std::string(entityName), "Root");
}

void Camera::lookAt(const Vector3& point) {
    // Takes over from any follow target until follow is called again.
    followMode = LOOK_AT_POINT;
    lookAtPoint = point;
}

// ---- FollowCamera -------------------------------------------------------------------

FollowCamera::FollowCamera(const std::string& name) : Camera(name), offset(0, 0) {}

FollowCamera::~FollowCamera() {}

FollowCameraRef FollowCamera::create(const std::string& name) {
    // An empty name becomes e.g. "FollowCamera1", using the same shared counter as Camera.
    return new FollowCamera(makeUniqueName("FollowCamera", name));
}

CoordinateFrame FollowCamera::placement(const CoordinateFrame& current, const CoordinateFrame& t,
                                        const Vector2& offset) {
    // Offset x runs along t's look vector and offset y along world up. Example: t at the origin
    // looking down -Z with offset (-4, 2) gives lookVector*(-4) = (0,0,4), so the position is
    // (0,2,4). The camera then aims at a point followLookHeight above t's origin.
    CoordinateFrame f = current;
    f.translation = t.translation + Vector3::unitY() * offset.y + t.lookVector() * offset.x;
    f.lookAt(t.translation + Vector3(0, CameraSettings::followLookHeight, 0), Vector3::unitY());
    return f;
}

void FollowCamera::onBeforeSimulation(double) {
    // Unlike Camera, this moves the camera to a new position and does not only turn it.
    catchUp();
}

void FollowCamera::catchUp() {
    if (followMode == FOLLOW_ENTITY) {
        EntityRef e = World::instance()->entity(targetEntity);
        if (e.notNull()) {
            // Uses the entity's root frame; targetPart plays no part here.
            setFrame(placement(frame(), e->frame(), offset), true);
        }
    } else if (followMode == LOOK_AT_POINT) {
        // The rotation is identity, so the camera looks along world -Z from 1 above and 2 toward
        // -Z of the point, whatever the point is.
        setFrame(CoordinateFrame(Matrix3::identity(), lookAtPoint + Vector3(0, 1, -2)), true);
    }
}

// ---- The World's active camera ---------------------------------------------------------

void World::setCamera(const CameraRef& camera) {
    // The check is a debug assertion only; the assignment below runs either way.
    debugAssertM(camera.notNull() && camera->inWorld,
                 "Can't switch to a camera that is not in the World.");
    activeCamera = camera;
}

void World::setCamera(const std::string& name) {
    // Looks the entity up by name and hands it to the overload above, so that overload's check
    // applies.
    setCamera(CameraRef(entity(name)));
}

CameraRef World::camera() const {
    return CameraRef(activeCamera);
}

}  // namespace vosk
