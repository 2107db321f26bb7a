// Building a body from a skeleton description, shared by the engine humanoid
// and the game's skeleton-file character: refusing a skeleton no body can be
// built from, linking the bone tree, placing each bone's part, its drawn model
// and capsule, the rotation joint its channels call for, the neighbour test
// and the contact vetoes between bones.
//
// Both owners build their trees from SkeletonNode and SkeletonRoot (declared in
// humanoid_skeleton.h); each keeps its own Bone class derived from
// SkeletonNode. The templates use the members id, direction, start, offset,
// length, thickness, baseThickness, density, limit and neighbours of a Bone.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "G3D/Array.h"
#include "G3D/CoordinateFrame.h"
#include "G3D/Table.h"
#include "G3D/Vector3.h"
#include "vosk/entity.h"
#include "vosk/humanoid_skeleton.h"

namespace vosk {

// Refuses a skeleton that no body can be built from, with a SkeletonFileError
// naming fileName and the line of the bone at fault, before anything is made
// from it. Among the bones below the root: a name "" or "World" (no part may
// have it), the root's name, a name another of them has (counted by names, not
// parts: a bone of length 0 has no part, and the bones below it would hang
// from the other bone's), or, for two bones of positive length, one joint name
// (parent's name + own name: "AB" + "C" and "A" + "BC" meet). Bones are
// checked in the order the body builders visit them, so the first at fault is
// named.
void refuseUnbuildableSkeleton(const SkeletonDescription& skeleton, const std::string& fileName);

// Makes one new Bone per bone of skeleton (appended to owned, which owns them),
// links parents and children as the description says (top-level bones hang
// from root), and indexes them by name and by id. Also fills root's order and
// frame from the description.
template <class Root, class Bone>
void linkSkeletonTree(const SkeletonDescription& skeleton, Root& root, G3D::Array<Bone*>& owned,
                      G3D::Table<std::string, Bone*>& byName, G3D::Table<int, Bone*>& byId) {
    root.order = skeleton.rootOrder;
    root.frame = skeleton.rootFrame;
    G3D::Array<Bone*> made;
    for (int i = 0; i < skeleton.bones.size(); ++i) {
        const SkeletonBone& s = skeleton.bones[i];
        Bone* b = new Bone();
        b->name = s.name;
        b->id = s.id;
        b->direction = s.direction;
        b->length = s.length;
        b->frame = G3D::CoordinateFrame(s.rotation, G3D::Vector3(0, 0, 0));
        b->order = s.order;
        b->limit = s.limit;
        b->start = s.start;
        b->offset = s.offset;
        made.append(b);
        owned.append(b);
    }
    for (int i = 0; i < skeleton.bones.size(); ++i) {
        const SkeletonBone& s = skeleton.bones[i];
        Bone* b = made[i];
        if (s.parent == SkeletonBone::ROOT_PARENT) {
            b->parent = &root;
        } else if (s.parent >= 0) {
            b->parent = made[s.parent];
        }
        for (int c = 0; c < s.children.size(); ++c) b->children.append(made[s.children[c]]);
        byName.set(b->name, b);
        byId.set(b->id, b);
    }
    for (int c = 0; c < skeleton.rootChildren.size(); ++c) root.children.append(made[skeleton.rootChildren[c]]);
}

// True when an end of segment A lies closer than reach to an end of segment B.
bool bonesTouch(const G3D::Vector3& startA, const G3D::Vector3& endA, const G3D::Vector3& startB,
                const G3D::Vector3& endB, float reach);
// True when an end of bone a (start or start + direction * length, skeleton
// space) lies closer to an end of bone b than their thicknesses added.
template <class Bone>
bool bonesTouch(const Bone& a, const Bone& b) {
    return bonesTouch(a.start, a.start + a.direction * a.length, b.start, b.start + b.direction * b.length,
                      a.thickness + b.thickness);
}

// The neighbour lists of a skeleton body as a table of flags, one per
// ordered pair of bones. The contact veto asks about every overlapping pair
// of parts in every step, so a pair is looked up in constant time, whatever
// the lists hold (the game's humanoid lists two names once per bone pair).
class NeighbourPairs {
public:
    // Replaces the table with the pairs (bone, name in its neighbours) of
    // bones; a listed name that is no bone's is left out (no part has it).
    template <class Bone>
    void index(const G3D::Table<std::string, Bone*>& bones) {
        m_index.clear();
        for (typename G3D::Table<std::string, Bone*>::ConstIterator b = bones.begin(); b != bones.end(); ++b) {
            m_index.emplace(b->key, static_cast<int>(m_index.size()));
        }
        m_flags.assign(m_index.size() * m_index.size(), false);
        for (typename G3D::Table<std::string, Bone*>::ConstIterator b = bones.begin(); b != bones.end(); ++b) {
            const G3D::Array<std::string>& names = b->value->neighbours;
            for (int i = 0; i < names.size(); ++i) set(b->key, names[i]);
        }
    }
    // True when the bone named part lists otherPart among its neighbours.
    bool contains(const std::string& part, const std::string& otherPart) const;

private:
    // Bone name -> row and column of the table.
    std::unordered_map<std::string, int> m_index;
    // Row-major: the bone of the row lists the bone of the column.
    std::vector<bool> m_flags;

    void set(const std::string& part, const std::string& otherPart);
};

// For every ordered pair of bones (a, b) of bones, a bone with itself
// included: appends b's name to a's neighbours when they touch (bonesTouch),
// then calls perPair(a, b) for the owner's further exceptions. Then indexes
// the finished lists in pairs for the contact veto.
template <class Bone, class PerPair>
void findNeighbourBones(const G3D::Table<std::string, Bone*>& bones, PerPair perPair, NeighbourPairs& pairs) {
    for (typename G3D::Table<std::string, Bone*>::ConstIterator a = bones.begin(); a != bones.end(); ++a) {
        Bone* A = a->value;
        for (typename G3D::Table<std::string, Bone*>::ConstIterator b = bones.begin(); b != bones.end(); ++b) {
            const Bone* B = b->value;
            if (bonesTouch(*A, *B)) A->neighbours.append(B->name);
            perPair(A, B);
        }
    }
    pairs.index(bones);
}

// Where a bone's part hangs in the body.
struct BonePartPlacement {
    // The part it is attached to.
    std::string parentPart;
    // Its frame relative to parentPart; the translation is the joint anchor.
    G3D::CoordinateFrame frame;
};

// The part of bone node hangs from the nearest ancestor that has a part in
// body (a bone of length 0 has none, and its children take its place), or
// from root's part. parentFrame is node's parent's skeleton frame.
template <class Node, class Bone>
BonePartPlacement placeBonePart(const Entity& body, const Node& root, const Bone& bone,
                                const G3D::CoordinateFrame& parentFrame) {
    const Node* owner = bone.parent;
    G3D::Vector3 offsetFromOwner = bone.offset;
    G3D::CoordinateFrame ownerFrame = parentFrame;
    while (owner && owner != &root && !body.hasPart(owner->name)) {
        if (const Bone* skipped = dynamic_cast<const Bone*>(owner)) offsetFromOwner += skipped->offset;
        owner = owner->parent;
        ownerFrame = owner ? owner->frame : root.frame;
    }
    BonePartPlacement placement;
    placement.parentPart = owner ? owner->name : root.name;
    placement.frame.rotation = (owner == bone.parent) ? (parentFrame.inverse() * bone.frame).rotation
                                                      : (ownerFrame.inverse() * bone.frame).rotation;
    placement.frame.translation = ownerFrame.rotation.transpose() * offsetFromOwner;
    return placement;
}

// Adds part partName at placement with its drawn model (vosk::makeBoneModel)
// and its collision capsule along direction * length (radius thickness).
void addBonePart(Entity& body, const std::string& partName, const BonePartPlacement& placement,
                 const G3D::CoordinateFrame& nodeFrame, const G3D::Vector3& direction, float length,
                 float thickness, float baseThickness, float density);
// The same for bone, with the bone's own measures and material density.
template <class Bone>
void addBonePart(Entity& body, const Bone& bone, const BonePartPlacement& placement) {
    addBonePart(body, bone.name, placement, bone.frame, bone.direction, bone.length, bone.thickness,
                bone.baseThickness, bone.density);
}

// Adds the joint jointName between parentPart and childPart that the rotation
// channels order call for (none: a locked hinge about x; one: a hinge; two: a
// universal joint; three: a ball joint whose motors have ballMaxTorque), with
// limit's angles and its anchor in parentPart's frame. A channel on an axis
// the limit does not free fails alwaysAssertM. Returns false, adding nothing,
// for a translation or sliding channel, an axis named twice or more than
// three channels.
bool addRotationJoint(Entity& body, const std::string& jointName, const std::string& parentPart,
                      const std::string& childPart, const G3D::Array<int>& order, const SkeletonLimit& limit,
                      const G3D::Vector3& anchor, float ballMaxTorque, float displaySize);

// The contact vetoes of a skeleton body: within self, every contact with the
// root part and between neighbouring bones (neighbours.contains(partName,
// otherPartName)) is vetoed whole; a non-simulated self keeps its own body out
// of contacts with other entities (it vetoes its own constraint only).
void vetoSkeletonContact(const Entity& self, const std::string& rootName, const std::string& partName,
                         const EntityRef& other, const std::string& otherPartName, const NeighbourPairs& neighbours,
                         bool& vetoEvent, bool& vetoOtherEvent, bool& vetoConstraint, bool& vetoOtherConstraint);

}  // namespace vosk
