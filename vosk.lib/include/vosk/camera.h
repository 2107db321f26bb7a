// Camera entities: the view of the scene is the GCamera of the World's active
// camera.
//
// A Camera is a small simulated sphere that carries a G3D GCamera; after
// every physics step (and after every setFrame) the GCamera takes the
// entity's frame. It can stay where it is put, turn towards a part of another
// entity, or turn towards a point. A FollowCamera places itself before every
// step relative to another entity's root frame and looks at it. Cameras
// collide with walls and floors, but veto the other side of every contact:
// nothing is pushed by a camera and nothing hears of touching one.
#pragma once

#include <string>

#include "G3D/GCamera.h"
#include "G3D/Vector2.h"
#include "G3D/Vector3.h"
#include "vosk/entity.h"
#include "vosk/settings.h"

namespace vosk {

class Camera;
class FollowCamera;
typedef G3D::ReferenceCountedPointer<Camera> CameraRef;
typedef G3D::ReferenceCountedPointer<FollowCamera> FollowCameraRef;

class Camera : public Entity {
public:
    // 0: stays where it is put; 1: turns to targetPart of targetEntity;
    // 2: turns to lookAtPoint.
    enum FollowMode { FREE = 0, FOLLOW_ENTITY = 1, LOOK_AT_POINT = 2 };

    // A new camera; an empty name becomes "Camera" and the shared counter.
    // Loads the shared camera model on first use.
    static CameraRef create(const std::string& name);

    ~Camera() override;

    // Rays pass through cameras.
    void vetoRayHit(const std::string& partName, const G3D::Vector3& hitPoint,
                    const G3D::Vector3& direction, bool& veto) override;
    // Vetoes the other entity's event and constraint: the camera alone is
    // stopped by the contact.
    void vetoContact(const std::string& partName, const EntityRef& other,
                     const std::string& otherPartName, const G3D::Vector3& position,
                     bool& vetoEvent, bool& vetoOtherEvent, bool& vetoConstraint,
                     bool& vetoOtherConstraint) override;
    // Turns towards the target of the follow mode (position unchanged).
    void onBeforeSimulation(double dt) override;
    // The GCamera takes the entity's frame.
    void onAfterSimulation(double dt) override;

    // Follows partName of entityName; an empty entity name stops following.
    void follow(const std::string& entityName, const std::string& partName);
    // Follows the root part "Root" of entityName; null stops following.
    void follow(const char* entityName);
    // Turns to look at point (world space) before every step.
    void lookAt(const G3D::Vector3& point);

    G3D::GCamera g3dCamera;
    int followMode = FREE;
    std::string targetEntity;
    std::string targetPart;
    G3D::Vector3 lookAtPoint;

protected:
    explicit Camera(const std::string& name);

    // frame turned to look at target with +y up; the position stays.
    static G3D::CoordinateFrame turnedToward(const G3D::CoordinateFrame& frame,
                                             const G3D::Vector3& target);
};

class FollowCamera : public Camera {
public:
    // A new follow camera; an empty name becomes "FollowCamera" and the
    // shared counter.
    static FollowCameraRef create(const std::string& name);

    ~FollowCamera() override;

    // Mode 1: stands offset.x along the followed entity's viewing axis and
    // offset.y above it, looking 0.5 above it (targetPart is not used).
    // Mode 2: identity rotation at lookAtPoint + (0, 1, -2).
    void onBeforeSimulation(double dt) override;

    // Takes at once the place onBeforeSimulation gives it. The World places
    // the camera only before a step, so a paused game calls this after it
    // has moved the followed entity, for the view to show it there.
    void catchUp();

    // x: distance along the followed entity's viewing axis; y: height.
    void setOffset(const G3D::Vector2& o) { offset = o; }

    G3D::Vector2 offset;

    // Where a follow camera stands for a followed root frame t: t's position
    // + offset.y up + offset.x along t's viewing axis (-z column), turned to
    // look 0.5 above t's position (current's rotation stays when the two
    // points coincide).
    static G3D::CoordinateFrame placement(const G3D::CoordinateFrame& current,
                                          const G3D::CoordinateFrame& t, const G3D::Vector2& offset);

protected:
    explicit FollowCamera(const std::string& name);
};

}  // namespace vosk
