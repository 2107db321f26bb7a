// The game's humanoid robot (a skeleton-file character built from a BVH
// skeleton, "mocap/archery.bvh" in the game), its mouse-driven segmented
// controller, and the levitation controller that holds it up.
#pragma once

#include <string>

#include "G3D/CoordinateFrame.h"
#include "G3D/Matrix3.h"
#include "G3D/ReferenceCount.h"
#include "G3D/Vector3.h"
#include "asfcharacter.h"
#include "charactercontroller.h"
#include "vosk/entity.h"
#include "robotsettings.h"

namespace G3D {
class UserInput;
}

class HumanoidCharacter;
typedef G3D::ReferenceCountedPointer<HumanoidCharacter> HumanoidCharacterRef;

class HumanoidCharacter : public ASFCharacter {
public:
    // Sets defaultBoneThickness to 0.08, reads the skeleton file and builds
    // the body. The game passes (player name, "mocap/archery.bvh", true, false).
    HumanoidCharacter(const std::string& name, const std::string& skeletonFile, bool flag, bool holdRestPose);

    // A new humanoid; the caller inserts it into the World.
    static HumanoidCharacterRef create(const std::string& name, const std::string& skeletonFile, bool flag,
                                       bool holdRestPose);

    // The spring gain table of the humanoids and damping -0.01 x spring, per
    // bone. Nothing calls it: the game's humanoid moves by its servos.
    void setupGains() override;
    // "joint13" and "joint14" never collide with any part.
    void addCollisionExceptions(Bone* bone) override;
};

// Pushes an entity's part "Head" so that its root part is held at a target
// position (per axis: a component that is not finite leaves that axis free).
class LevitationController {
public:
    // A target equal to Vector3::inf() becomes the entity's current root
    // translation (or, for the angles, its current Euler angles).
    LevitationController(const vosk::EntityRef& entity, float errorGain, float rateGain,
                         const G3D::Vector3& targetTranslation, const G3D::Vector3& targetEulerAngles);
    ~LevitationController();

    // Once per simulation phase: adds errorGain x error + rateGain x change
    // (per call) to "Head", each component scaled by the target's own
    // component. A push made while paused is dropped by the World's zero step.
    void onSimulation(double rdt, double sdt, double idt);

    // The frame's rotation, orthonormalised, as x, y, z Euler angles
    // (R = Rx(x) Ry(y) Rz(z)), radians.
    static G3D::Vector3 toEulerAngles(const G3D::CoordinateFrame& frame);
    // Rx(x) Ry(y) Rz(z).
    static G3D::Matrix3 fromEulerAngles(const G3D::Vector3& angles);

    G3D::Vector3 targetTranslation;
    G3D::Vector3 targetEulerAngles;
    vosk::EntityRef entity;
    float errorGain;
    float rateGain;

    // The orientation-holding torque of the last call, in world space. Choice:
    // it is computed and kept here but not applied: with the segmented
    // controller's gains every component reaches its clamp for an error of
    // 1/30 radian, so applying it would throw the humanoid about.
    G3D::Vector3 lastTorque;

private:
    // Kept per controller: the root's translation and Euler angles at the
    // last call, Vector3::inf() before the first.
    G3D::Vector3 m_lastTranslation;
    G3D::Vector3 m_lastEulerAngles;
};

// The humanoid's mouse control: the window half under the mouse picks a leg;
// space turns its hip and knee servos toward angles read from the mouse
// position; 'y'/'h' push the pelvis forward/back, 'v'/'n' twist it, 'g'/'j'
// straighten the left/right knee. The spine is held straight and a
// LevitationController holds the root at height 1.
class SegmentedHumanoidController : public CharacterController {
public:
    // Holds the spine straight and starts the levitation; the window size is
    // that of gameWindow now. A humanoid without the spine and leg joints
    // below, or without the parts "Pelvis" and "Head", is refused with a
    // vosk::SkeletonFileError naming its skeleton file.
    explicit SegmentedHumanoidController(const HumanoidCharacterRef& humanoid);
    ~SegmentedHumanoidController() override;

    // The base step, then the levitation.
    void onSimulation(double rdt, double sdt, double idt) override;
    void onUserInput(G3D::UserInput& ui) override;

    // "PelvisLeftHip" in the left half of the window, else "PelvisRightHip".
    virtual std::string limbAt(const G3D::UserInput& ui);
    // Servo goals (radians, in the joint's axis order) read from the mouse for
    // a hip or knee joint; (0, 0, 0) for any other joint.
    virtual G3D::Vector3 limbRotation(const G3D::UserInput& ui, const std::string& jointName);

    float windowWidth;
    float windowHeight;
    HumanoidCharacterRef humanoid;
    LevitationController* levitation = nullptr;

    // Held straight by the controller, in this order.
    static const char* const spineJoints[6];
    // The hips and knees the mouse and space bar turn.
    static const char* const legJoints[4];
};
