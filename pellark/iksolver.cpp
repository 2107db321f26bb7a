/*
 * Moves a chain of an ASFCharacter's joints so an effector joint's anchor approaches a target
 * point, then writes the resulting angles as servo goals. Angles live in a 3n x 1 column theta,
 * three per chain joint in chain order, and a RotationMap holds the same values keyed by joint.
 * solve runs Jacobian-transpose steps and re-measures the effector with forwardKinematics.
 * solveCCD instead turns each joint once, using the closed-form optimalAngle per axis. Both start
 * from the live joint angles and end in apply, so setTarget must come first.
 */
#include "iksolver.h"

#include <algorithm>
#include <cmath>

#include "G3D/Matrix3.h"
#include "G3D/debugAssert.h"
#include "G3D/g3dmath.h"
#include "asfcharacter.h"

using namespace G3D;
using vosk::Entity;

namespace {
const float PI_F = float(pi());

Matrix<float> column(const Vector3& v) {
    Matrix<float> m(3, 1);
    m[0][0] = v.x;
    m[1][0] = v.y;
    m[2][0] = v.z;
    return m;
}

Vector3 vectorOf(const Matrix<float>& m) {
    return Vector3(m[0][0], m[1][0], m[2][0]);
}
}  // namespace

IKSolver::IKSolver(const ReferenceCountedPointer<ASFCharacter>& character_, const std::string& effectorJoint,
                   const std::vector<std::string>& chainJoints, float /*unused*/)
    : character(character_), target(0, 0, 0), effector(nullptr) {
    // solve re-measures the effector through chainIndex, which throws unless the effector's name
    // is also in the chain.
    effector = character->joint(effectorJoint);
    for (const std::string& name : chainJoints) {
        // A missing name has asserted in the lookup; a null joint in the
        // chain would be dereferenced by every step, so it is left out.
        Entity::Joint* j = character->joint(name);
        if (j) chain.push_back(j);
    }
}

void IKSolver::setTarget(const Vector3& point) {
    target = point;
}

// A linear search by name; a name not in the chain throws a C string literal, not a
// std::exception.
int IKSolver::chainIndex(const std::string& jointName) const {
    for (size_t i = 0; i < chain.size(); ++i) {
        if (chain[i]->name == jointName) return static_cast<int>(i);
    }
    throw "Joint doesn't exist in chain.";
}

// Rotates about the given frame's own column axes by the negated angles; on a vector, z is applied
// first, then y, then x.
Matrix3 IKSolver::turn(const Matrix3& frame, const Vector3& angles) {
    const Matrix3 rx = Matrix3::fromAxisAngle(frame.getColumn(0), -angles.x);
    const Matrix3 ry = Matrix3::fromAxisAngle(frame.getColumn(1), -angles.y);
    const Matrix3 rz = Matrix3::fromAxisAngle(frame.getColumn(2), -angles.z);
    return rx * ry * rz;
}

Vector3 IKSolver::anglesOf(const RotationMap& rotations, Entity::Joint* joint) {
    auto it = rotations.find(joint);
    return it == rotations.end() ? Vector3(0, 0, 0) : it->second;
}

bool IKSolver::boneOf(Entity::Joint* joint, Vector3& direction, float& length) const {
    if (joint->part2 == nullptr) return false;
    ASFCharacter::Bone* b = character->bone(joint->part2->name());
    // A part that is no bone (the root) adds no length.
    if (b == nullptr) return false;
    direction = b->direction;
    length = b->length;
    return true;
}

// Walks from chain.back(), where positions start, down to just after joint k. Each joint's angles
// turn the accumulated frame about that frame's axes, and its child bone's unit direction, taken
// into the turned frame, advances the position by the bone's length. Returns joint k's frame with
// its translation set to that position.
CoordinateFrame IKSolver::forwardKinematics(const std::string& jointName, const RotationMap& rots) const {
    const int k = chainIndex(jointName);
    Entity::Joint* last = chain.back();
    Vector3 currPos = last->anchor();
    CoordinateFrame cumuFrame = last->part1 ? last->part1->frame() : CoordinateFrame();
    for (int i = static_cast<int>(chain.size()) - 1; i > k; --i) {
        Entity::Joint* J = chain[i];
        const Matrix3 R = turn(cumuFrame.rotation, anglesOf(rots, J));
        cumuFrame = CoordinateFrame(R, Vector3(0, 0, 0)) * cumuFrame;
        Vector3 direction;
        float length = 0;
        if (boneOf(J, direction, length)) {
            currPos += cumuFrame.vectorToWorldSpace(direction).direction() * length;
        }
    }
    cumuFrame.translation = currPos;
    return cumuFrame;
}

// Like forwardKinematics, but each joint turns its own part1 frame instead of an accumulated one,
// and only the position is returned.
Vector3 IKSolver::jointPosition(const std::string& jointName, const RotationMap& rots) const {
    const int k = chainIndex(jointName);
    Vector3 currPos = chain.back()->anchor();
    for (int i = static_cast<int>(chain.size()) - 1; i > k; --i) {
        Entity::Joint* J = chain[i];
        const CoordinateFrame own = J->part1 ? J->part1->frame() : CoordinateFrame();
        const Matrix3 R = turn(own.rotation, anglesOf(rots, J)) * own.rotation;
        Vector3 direction;
        float length = 0;
        if (boneOf(J, direction, length)) {
            currPos += (R * direction).direction() * length;
        }
    }
    return currPos;
}

Vector3 IKSolver::effectorPosition(Entity::Joint* joint, const RotationMap& rots) const {
    return forwardKinematics(joint->name, rots).translation;
}

// Column 3i + axis is that world axis of joint i's frame crossed with the lever arm from joint i's
// anchor to the effector. Anchors and frames come from the live pose, so within solve's iterations
// only the effector position changes.
Matrix<float> IKSolver::computeJacobian(const Matrix<float>& /*theta*/, const Matrix<float>& effectorPos,
                                        const RotationMap& /*rotations*/) const {
    const int n = static_cast<int>(chain.size());
    Matrix<float> jacobian(3, 3 * n);
    const Vector3 e = vectorOf(effectorPos);
    for (int i = 0; i < n; ++i) {
        const Vector3 p = chain[i]->anchor();
        const CoordinateFrame F = chain[i]->part1 ? chain[i]->part1->frame() : CoordinateFrame();
        for (int axis = 0; axis < 3; ++axis) {
            const Vector3 c = F.rotation.getColumn(axis).cross(e - p);
            jacobian[0][3 * i + axis] = c.x;
            jacobian[1][3 * i + axis] = c.y;
            jacobian[2][3 * i + axis] = c.z;
        }
    }
    return jacobian;
}

// Clamps each run of three rows, read as a vector, to the given length: (3, 4, 0) with maximum 1
// becomes (0.6, 0.8, 0). Vectors already within the limit, and rows left over after the last full
// triple, are copied unchanged.
Matrix<float> IKSolver::clampBlocks(const Matrix<float>& col, float maximum) {
    Matrix<float> out(col);
    for (int r = 0; r + 2 < col.numRows(); r += 3) {
        const Vector3 v(col[r][0], col[r + 1][0], col[r + 2][0]);
        const float length = v.length();
        if (length > maximum) {
            const Vector3 s = v * (maximum / length);
            out[r][0] = s.x;
            out[r + 1][0] = s.y;
            out[r + 2][0] = s.z;
        }
    }
    return out;
}

IKSolver::RotationMap IKSolver::toRotationMap(const Matrix<float>& theta) const {
    RotationMap map;
    for (size_t i = 0; i < chain.size(); ++i) {
        const int r = 3 * static_cast<int>(i);
        map[chain[i]] = Vector3(theta[r][0], theta[r + 1][0], theta[r + 2][0]);
    }
    return map;
}

void IKSolver::apply(const Matrix<float>& theta) {
    for (size_t i = 0; i < chain.size(); ++i) {
        const int r = 3 * static_cast<int>(i);
        Entity::Servo* servo = character->servo(chain[i]->name);
        // A joint without a servo has asserted in the lookup.
        if (servo) servo->setGoal(Vector3(theta[r][0], theta[r + 1][0], theta[r + 2][0]));
    }
}

Matrix<float> IKSolver::currentAngles() const {
    Matrix<float> theta(3 * static_cast<int>(chain.size()), 1);
    for (size_t i = 0; i < chain.size(); ++i) {
        for (int axis = 0; axis < 3; ++axis) theta[3 * static_cast<int>(i) + axis][0] = chain[i]->angle(axis);
    }
    return theta;
}

void IKSolver::solve() {
    if (chain.empty() || effector == nullptr) return;
    Matrix<float> theta = currentAngles();
    rotations = toRotationMap(theta);
    Matrix<float> effectorPos = column(effector->anchor());
    const Matrix<float> t = column(target);

    for (int iteration = 0; iteration < IKSettings::iterations; ++iteration) {
        // The error is effector minus target, with its length capped at IKSettings::maxError, so a
        // far target still gives a bounded step.
        const Matrix<float> e = clampBlocks(effectorPos + (-1.0f) * t, IKSettings::maxError);
        const Matrix<float> jacobian = computeJacobian(theta, effectorPos, rotations);
        const Matrix<float> jacobianT = jacobian.transpose();
        const Matrix<float> tmp = (jacobian * jacobianT) * e;
        const float denominator = dot(tmp, tmp);
        // An effector on the target, or one that no joint moves, keeps the
        // angles as they are (the step size would be 0 / 0).
        if (!(denominator > 0) || !std::isfinite(denominator)) break;
        // alpha = <e, JJ^T e> / |JJ^T e|^2 is the step length along J^T e whose linearised
        // effector change, alpha JJ^T e, comes closest to e.
        const float alpha = dot(e, tmp) / denominator;
        const Matrix<float> deltaTheta = (alpha * jacobianT) * e;
        theta = theta + deltaTheta;
        rotations = toRotationMap(theta);
        effectorPos = column(effectorPosition(effector, rotations));
    }
    // The final angles are sent as servo goals, so the pose changes only as the servos move.
    apply(theta);
}

void IKSolver::solveCCD() {
    if (chain.empty()) return;
    Matrix<float> theta = currentAngles();
    rotations = toRotationMap(theta);
    // chain[0]'s position, summed from chain.back() through every bone down to index 1, stands for
    // the effector in this pass.
    Vector3 effectorLocation = jointPosition(chain[0]->name, rotations);

    // One pass from chain[0] toward the base that skips the last joint. At j = 0 the joint and the
    // effector are the same point, so optimalAngle gets a zero vector and adds nothing.
    for (int j = 0; j + 1 < static_cast<int>(chain.size()); ++j) {
        const Vector3 jointLocation = jointPosition(chain[j]->name, rotations);
        const Vector3 jointToCurrEffector = effectorLocation - jointLocation;
        const Vector3 jointToTargetEffector = target - jointLocation;
        const CoordinateFrame frame2 = chain[j]->part2 ? chain[j]->part2->frame() : CoordinateFrame();
        for (int axis = 0; axis < 3; ++axis) {
            // Each axis of part2's frame gets its own closed-form angle, all measured from vectors
            // taken before this joint is turned.
            theta[3 * j + axis][0] += optimalAngle(jointToTargetEffector, jointToCurrEffector,
                                                   frame2.rotation.getColumn(axis));
        }
        rotations = toRotationMap(theta);
        effectorLocation = jointPosition(chain[0]->name, rotations);
    }
    apply(theta);
}

// The CCD objective in theta; ccdCurvature is its second derivative, and its first derivative
// vanishes where tan(theta) = k3 / (k2 - k1).
float IKSolver::ccdObjective(float theta, float k1, float k2, float k3) {
    return (1 - std::cos(theta)) * k1 + std::cos(theta) * k2 + std::sin(theta) * k3;
}

float IKSolver::ccdCurvature(float theta, float k1, float k2, float k3) {
    return std::cos(theta) * (k1 - k2) - std::sin(theta) * k3;
}

float IKSolver::optimalAngle(const Vector3& d, const Vector3& c, const Vector3& a) {
    const float lc = c.length();
    const float ld = d.length();
    const float longer = std::max(lc, ld);
    if (!(longer > 0)) return 0;
    // w lies in (1, 2]: it is 2 when both arms are equally long and near 1 when one is much
    // shorter.
    const float w = 1 + std::min(lc, ld) / longer;
    const float k1 = w * c.dot(a) * d.dot(a);
    const float k2 = w * c.dot(d);
    const float k3 = w * a.dot(d.cross(c));
    // k2 - k1 = 0 gives an infinite ratio and theta0 = plus or minus pi/2; only 0 / 0 makes it
    // NaN.
    const float theta0 = std::atan(k3 / (k2 - k1));
    if (!std::isfinite(theta0)) return 0;
    // Of the stationary points inside (-pi, pi), the first with negative curvature, a maximum, is
    // returned. For example, c = (1, 0, 0), d = (0, 1, 0) and a = (0, 0, 1) give w = 2, k1 = k2 =
    // 0 and k3 = -2, so theta0 = atan(-inf) = -pi/2. The curvature there is -sin(-pi/2) x (-2) =
    // -2, so -pi/2 is returned.
    const float candidates[3] = {theta0, theta0 + PI_F, theta0 - PI_F};
    for (float candidate : candidates) {
        if (candidate > -PI_F && candidate < PI_F && ccdCurvature(candidate, k1, k2, k3) < 0) return candidate;
    }
    return 0;
}
