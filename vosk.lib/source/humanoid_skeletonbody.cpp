// Building a body from a skeleton description: the parts that need no owner types.
#include "vosk/humanoid_skeletonbody.h"

#include <unordered_set>
#include <vector>

#include "G3D/Capsule.h"
#include "G3D/Shape.h"
#include "G3D/debugAssert.h"
#include "G3D/stringutils.h"
#include "vosk/articulatedmodel/articulatedmodel.h"
#include "vosk/humanoid_bonemodel.h"

using namespace G3D;

namespace vosk {

namespace {

const Vector3& channelAxis(int code) {
    static const Vector3 axes[3] = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    return axes[code];
}

}  // namespace

void refuseUnbuildableSkeleton(const SkeletonDescription& skeleton, const std::string& fileName) {
    const std::string rootName = SkeletonRoot().name;
    std::unordered_set<std::string> names;
    std::unordered_set<std::string> jointNames;
    // Depth first, children in order, as the builders go: the last pushed is visited first.
    std::vector<int> toVisit;
    const auto pushChildren = [&toVisit](const G3D::Array<int>& children) {
        for (int c = children.size() - 1; c >= 0; --c) toVisit.push_back(children[c]);
    };
    pushChildren(skeleton.rootChildren);
    while (!toVisit.empty()) {
        const SkeletonBone& bone = skeleton.bones[toVisit.back()];
        toVisit.pop_back();
        const std::string name = messageText(bone.name);
        const auto refuse = [&](const std::string& reason) { throw SkeletonFileError(fileName, bone.line, reason); };
        if (bone.name == rootName) refuse("a bone may not be named '" + name + "', the root's name");
        if (bone.name.empty() || bone.name == "World") refuse("a bone may not be named '" + name + "'");
        if (!names.insert(bone.name).second) refuse("two bones are named '" + name + "'");
        if (bone.length > 0) {
            const std::string jointName = (bone.parent >= 0 ? skeleton.bones[bone.parent].name : rootName) + bone.name;
            if (!jointNames.insert(jointName).second) {
                refuse("bone '" + name + "' makes the joint '" + messageText(jointName) +
                       "', which another bone already makes");
            }
        }
        pushChildren(bone.children);
    }
}

bool bonesTouch(const Vector3& startA, const Vector3& endA, const Vector3& startB, const Vector3& endB,
                float reach) {
    return (startA - startB).length() < reach || (startA - endB).length() < reach ||
           (endA - startB).length() < reach || (endA - endB).length() < reach;
}

bool NeighbourPairs::contains(const std::string& part, const std::string& otherPart) const {
    const auto row = m_index.find(part);
    const auto column = m_index.find(otherPart);
    return row != m_index.end() && column != m_index.end() && m_flags[row->second * m_index.size() + column->second];
}

void NeighbourPairs::set(const std::string& part, const std::string& otherPart) {
    const auto row = m_index.find(part);
    const auto column = m_index.find(otherPart);
    if (row != m_index.end() && column != m_index.end()) m_flags[row->second * m_index.size() + column->second] = true;
}

void vetoSkeletonContact(const Entity& self, const std::string& rootName, const std::string& partName,
                         const EntityRef& other, const std::string& otherPartName, const NeighbourPairs& neighbours,
                         bool& vetoEvent, bool& vetoOtherEvent, bool& vetoConstraint, bool& vetoOtherConstraint) {
    if (other.notNull() && other->name() == self.name()) {
        const bool veto =
            partName == rootName || otherPartName == rootName || neighbours.contains(partName, otherPartName);
        if (veto) vetoEvent = vetoOtherEvent = vetoConstraint = vetoOtherConstraint = true;
    } else if (!self.isSimulated()) {
        vetoEvent = false;
        vetoOtherEvent = false;
        vetoConstraint = true;
        vetoOtherConstraint = false;
    }
}

void addBonePart(Entity& body, const std::string& partName, const BonePartPlacement& placement,
                 const CoordinateFrame& nodeFrame, const Vector3& direction, float length, float thickness,
                 float baseThickness, float density) {
    const ArticulatedModelRef model = makeBoneModel(length, direction, thickness, baseThickness, nodeFrame);
    body.addPart(partName, placement.parentPart, placement.frame);
    body.addGraphics(partName, model, CoordinateFrame());
    body.addGeometry(
        partName,
        new CapsuleShape(Capsule(Vector3(0, 0, 0), (nodeFrame.rotation.transpose() * direction) * length, thickness)),
        density);
}

bool addRotationJoint(Entity& body, const std::string& jointName, const std::string& parentPart,
                      const std::string& childPart, const Array<int>& order, const SkeletonLimit& limit,
                      const Vector3& anchor, float ballMaxTorque, float displaySize) {
    for (int i = 0; i < order.size(); ++i) {
        if (order[i] < 0 || order[i] > 2) return false;
        // An axis named twice gives parallel joint axes, which no joint can have.
        for (int j = 0; j < i; ++j) {
            if (order[j] == order[i]) return false;
        }
    }
    for (int i = 0; i < order.size(); ++i) {
        const int c = order[i];
        if (c == 0) alwaysAssertM(limit.free[0] == 1, "Joint axis x is not a free axis of the bone.");
        if (c == 1) alwaysAssertM(limit.free[1] == 1, "Joint axis y is not a free axis of the bone.");
        if (c == 2) alwaysAssertM(limit.free[2] == 1, "Joint axis z is not a free axis of the bone.");
    }
    const Vector3& lo = limit.lo;
    const Vector3& hi = limit.hi;
    switch (order.size()) {
    case 0:
        // Choice: the locked hinge is anchored at the bone's offset turned into
        // the parent's axes, where the part is attached and where every other
        // joint is anchored, rather than at the offset as stored. Where the
        // parent frame is turned the stored offset lies off both parts, and the
        // joint would hold them together at a point that belongs to neither.
        body.addHingeJoint(jointName, parentPart, childPart, Vector3(1, 0, 0), anchor, 0, 0, 0, displaySize);
        return true;
    case 1:
        body.addHingeJoint(jointName, parentPart, childPart, channelAxis(order[0]), anchor, lo[order[0]],
                           hi[order[0]], 0, displaySize);
        return true;
    case 2:
        body.addUniversalJoint(jointName, parentPart, childPart, channelAxis(order[0]), channelAxis(order[1]),
                               anchor, 0, lo[order[0]], lo[order[1]], hi[order[0]], hi[order[1]], displaySize);
        return true;
    case 3: {
        // Choice: the third axis is given as axis1 x axis2, which is order[2]'s
        // axis for the right-handed orders (x y z, y z x, z x y) and its
        // opposite for the others (z y x, ...). The ball joint keeps only its
        // first two axes, so the joint is the same, and a file's channel order
        // never meets the joint's right-handedness check.
        const Vector3& axis1 = channelAxis(order[0]);
        const Vector3& axis2 = channelAxis(order[1]);
        body.addBallJoint(jointName, parentPart, childPart, axis1, axis2, axis1.cross(axis2), anchor, ballMaxTorque,
                          lo[order[0]], lo[order[1]], lo[order[2]], hi[order[0]], hi[order[1]], hi[order[2]],
                          displaySize);
        return true;
    }
    default:
        return false;
    }
}

}  // namespace vosk
