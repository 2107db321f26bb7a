// IKSolver: moves the end of a chain of joints of a skeleton-file character
// towards a target point. It computes three goal angles per joint, either by
// a Jacobian-transpose iteration with an adaptive step (solve) or by one
// sweep of cyclic coordinate descent (solveCCD), and hands them to the
// joints' servos. Both methods work on trial angles: positions are estimated
// with the solver's own forward kinematics from the parts' current frames and
// the bones' lengths and directions; the bodies move only afterwards, driven
// by the servos in the following physics steps.
//
// Angle convention: a joint's angles (ax, ay, az) turn the frame carrying its
// bone by Rx(-ax) Ry(-ay) Rz(-az), each a rotation about that frame's own
// axis expressed in world space.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "G3D/CoordinateFrame.h"
#include "G3D/ReferenceCount.h"
#include "G3D/Vector3.h"
#include "matrix.h"
#include "vosk/entity.h"
#include "robotsettings.h"

class ASFCharacter;

class IKSolver {
public:
    typedef std::map<vosk::Entity::Joint*, G3D::Vector3> RotationMap;

    // The chain lists joint names from the effector end (index 0) to the
    // fixed end; effectorJoint names the joint whose anchor must reach the
    // target. Every chain joint's second part must be a bone of the
    // character, and every joint must have a servo of its name. A name the
    // character lacks asserts and is left out. The last argument is unused.
    IKSolver(const G3D::ReferenceCountedPointer<ASFCharacter>& character,
             const std::string& effectorJoint, const std::vector<std::string>& chainJoints,
             float unused);

    // The point to reach (world space).
    void setTarget(const G3D::Vector3& point);

    // Jacobian-transpose method: ITERATIONS adaptive steps from the joints'
    // current angles; the result becomes the servos' goals.
    void solve();

    // One sweep of cyclic coordinate descent from the effector end (the last
    // joint is not turned); the result becomes the servos' goals.
    void solveCCD();

    // ---- Steps, public for the tests ---------------------------------------

    // The frame of the bone that ends at the named chain joint under the
    // trial rotations, its translation the joint's estimated position
    // (world). Throws the string "Joint doesn't exist in chain." for a name
    // not in the chain.
    G3D::CoordinateFrame forwardKinematics(const std::string& jointName, const RotationMap& rotations) const;
    // The named chain joint's estimated position (world) when every joint
    // turns only its own first part's current frame (no accumulation).
    // Throws like forwardKinematics.
    G3D::Vector3 jointPosition(const std::string& jointName, const RotationMap& rotations) const;
    // The translation of forwardKinematics for joint.
    G3D::Vector3 effectorPosition(vosk::Entity::Joint* joint, const RotationMap& rotations) const;
    // 3 x 3n: for chain joint i, the axes of its first part's current frame
    // crossed with (effectorPos - its anchor).
    Matrix<float> computeJacobian(const Matrix<float>& theta, const Matrix<float>& effectorPos,
                                  const RotationMap& rotations) const;
    // The column with every (x, y, z) triple longer than maximum scaled to
    // length maximum.
    static Matrix<float> clampBlocks(const Matrix<float>& column, float maximum);
    // Chain joint i's angles are rows 3i, 3i + 1, 3i + 2 of theta.
    RotationMap toRotationMap(const Matrix<float>& theta) const;
    // Gives each chain joint's servo its angles from theta as the goal.
    void apply(const Matrix<float>& theta);
    // The angle about axis (radians, angle convention) that best turns
    // toEffector onto toTarget; 0 when the vectors give no direction.
    static float optimalAngle(const G3D::Vector3& toTarget, const G3D::Vector3& toEffector,
                              const G3D::Vector3& axis);
    // The objective that optimalAngle maximises and its second derivative.
    static float ccdObjective(float theta, float k1, float k2, float k3);
    static float ccdCurvature(float theta, float k1, float k2, float k3);

    // The chain joints' current angles as a 3n x 1 column.
    Matrix<float> currentAngles() const;

    G3D::ReferenceCountedPointer<ASFCharacter> character;
    // World space; (0, 0, 0) until setTarget.
    G3D::Vector3 target;
    vosk::Entity::Joint* effector;
    // From the effector end (index 0) to the fixed end.
    std::vector<vosk::Entity::Joint*> chain;
    // The trial angles of every chain joint (radians about x, y, z).
    RotationMap rotations;

private:
    // The chain index of the joint named jointName; throws when absent.
    int chainIndex(const std::string& jointName) const;
    // The frame turned by the angle convention about its own axes.
    static G3D::Matrix3 turn(const G3D::Matrix3& frame, const G3D::Vector3& angles);
    // The angles of joint in rotations ((0, 0, 0) when absent).
    static G3D::Vector3 anglesOf(const RotationMap& rotations, vosk::Entity::Joint* joint);
    // Unit direction and length of the bone carried by joint's second part,
    // in that bone's skeleton space; false when the part is no bone.
    bool boneOf(vosk::Entity::Joint* joint, G3D::Vector3& direction, float& length) const;
};
