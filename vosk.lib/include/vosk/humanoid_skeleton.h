// Skeleton and motion files: ASF skeletons, the HIERARCHY and MOTION
// sections of BVH files, and AMC motions.
//
// The readers fill plain descriptions (SkeletonDescription, MotionData) that
// the engine's Humanoid and the game's skeleton-file character turn into their
// own bone trees. A file is read completely and checked before anything is
// built from it, so a refused file builds nothing.
//
// Failures: a fixed word that is missing or a token of the wrong kind raises
// G3D::TextInput::WrongSymbol or WrongTokenType; a file that cannot be read
// as a skeleton or motion (end of the text where more was expected, an unknown
// bone name or id, a cyclic hierarchy, a bone listed under two parents, more
// limits than free axes, a number too large for a float, a skeleton reaching
// beyond SkeletonFiles::maxReach, with more bones than SkeletonFiles::maxBones,
// deeper than maxDepth or with a bone name longer than maxBoneNameLength)
// raises SkeletonFileError, which names the file and the line.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "G3D/Array.h"
#include "G3D/CoordinateFrame.h"
#include "G3D/Matrix3.h"
#include "G3D/Table.h"
#include "G3D/Vector3.h"
#include "vosk/settings.h"

namespace vosk {

// A node of a skeleton tree.
class SkeletonNode {
public:
    virtual ~SkeletonNode() {}
    std::string name = "Node";
    SkeletonNode* parent = nullptr;
    // In reading order; not owned.
    G3D::Array<SkeletonNode*> children;
    // Channel codes in file order (rotation x, y, z = 0, 1, 2; translation
    // 3, 4, 5; sliding 6).
    G3D::Array<int> order;
    // Frame in skeleton space (an ASF bone: its "axis" rotation only).
    G3D::CoordinateFrame frame;
};

// The skeleton's root node, named "root" like the root part.
class SkeletonRoot : public SkeletonNode {
public:
    SkeletonRoot() { name = "root"; }
};

// Channel codes of every skeleton and motion reader.
enum SkeletonChannel {
    CHANNEL_ROTATE_X = 0,
    CHANNEL_ROTATE_Y = 1,
    CHANNEL_ROTATE_Z = 2,
    CHANNEL_TRANSLATE_X = 3,
    CHANNEL_TRANSLATE_Y = 4,
    CHANNEL_TRANSLATE_Z = 5,
    // The game's sliding channel ("l" in an ASF "dof" list, L in a root order).
    CHANNEL_SLIDE = 6
};

// Tuning constants of the skeleton files.

// A skeleton or motion file that cannot be used. One the readers or the body
// builders refuse names the file and line: what() is "<file>:<line>:
// <reason>". A skeleton that a controller cannot drive names the file only
// (line() 0): what() is "<reason> (<file>)".
class SkeletonFileError : public std::runtime_error {
public:
    SkeletonFileError(const std::string& fileName, int line, const std::string& reason);
    SkeletonFileError(const std::string& fileName, const std::string& reason);
    const std::string& fileName() const { return m_fileName; }
    int line() const { return m_line; }
    const std::string& reason() const { return m_reason; }

private:
    std::string m_fileName;
    int m_line;
    std::string m_reason;
};

// Joint limits of one bone, radians per axis x, y, z.
struct SkeletonLimit {
    G3D::Vector3 lo = -G3D::Vector3::inf();
    G3D::Vector3 hi = G3D::Vector3::inf();
    // 1 for every axis the bone has as a rotation channel.
    float free[3] = {0, 0, 0};
    // Limits of the sliding channel, exactly as written.
    float slideLo = 0;
    float slideHi = 0;
};

// One bone as read from a file.
struct SkeletonBone {
    std::string name = "Bone";
    int id = -1;
    // The line of the bone's name in its file (an ASF bone without a name:
    // of its "begin"), for the refusals of the body builders.
    int line = 0;
    // Unit direction and length in skeleton space (ASF lengths already divided).
    G3D::Vector3 direction = G3D::Vector3(0, 1, 0);
    float length = 1;
    // The ASF "axis" rotation (identity for BVH bones).
    G3D::Matrix3 rotation = G3D::Matrix3::identity();
    // Channel codes in file order.
    G3D::Array<int> order;
    SkeletonLimit limit;
    // Index of the parent in SkeletonDescription::bones; ROOT_PARENT for the
    // root node, NO_PARENT for a bone the hierarchy never names as a child.
    int parent = NO_PARENT;
    // Indices of the children in SkeletonDescription::bones, in reading order.
    G3D::Array<int> children;
    // Skeleton-space start, and the vector from the parent bone's start.
    G3D::Vector3 start = G3D::Vector3(0, 0, 0);
    G3D::Vector3 offset = G3D::Vector3(0, 0, 0);

    static constexpr int ROOT_PARENT = -1;
    static constexpr int NO_PARENT = -2;
};

// A whole skeleton as read from an ASF file or a BVH HIERARCHY.
struct SkeletonDescription {
    // The ASF "name" value, or for BVH the file name as passed to the reader.
    std::string name;
    // The root node's channels and frame (ASF root orientation and position,
    // or the BVH ROOT offset).
    G3D::Array<int> rootOrder;
    G3D::CoordinateFrame rootFrame;
    // Indices of the root node's children in bones.
    G3D::Array<int> rootChildren;
    // Every bone read, in the order the file enters them in the name and id
    // tables (a later bone of the same name or id replaces the earlier entry).
    G3D::Array<SkeletonBone> bones;

    // The index of the bone the name table gives for name, or -1.
    int findBone(const std::string& boneName) const;
};

// The bones the poses of one motion name, each name kept once for all its
// frames: a pose holds its rotations by the bone's slot here. A bone whose
// rotation is the identity in every frame (a BVH joint without channels) is
// marked so, and no pose stores its rotation.
class PoseBones {
public:
    // The slot of boneName, added when new. identityInEveryFrame marks (or
    // unmarks) the bone as above.
    int add(const std::string& boneName, bool identityInEveryFrame);
    // The slot of boneName, or -1.
    int slotOf(const std::string& boneName) const;
    bool isIdentityInEveryFrame(int slot) const { return m_identity[static_cast<size_t>(slot)] != 0; }
    int size() const { return static_cast<int>(m_identity.size()); }

private:
    std::unordered_map<std::string, int> m_slots;
    // Per slot: 1 for a bone marked identity in every frame.
    std::vector<char> m_identity;
};

// The rotation of each bone named in a pose, looked up by the bone's name
// like a G3D Table (set, containsKey, getPointer, operator[], size). The names
// are those of a PoseBones that the poses of one motion share; copying a pose
// shares them too, and a pose given a name its bones lack gets bones of its own.
class PoseRotations {
public:
    PoseRotations() {}
    // A pose of the bones of a motion (shared with its other frames).
    explicit PoseRotations(const std::shared_ptr<PoseBones>& bones) : m_bones(bones) {}

    // Sets the rotation of boneName (a bone marked identity in every frame
    // then has this one in this pose).
    void set(const std::string& boneName, const G3D::Matrix3& rotation);
    // Sets the rotation of the bone in slot of the shared bones.
    void setSlot(int slot, const G3D::Matrix3& rotation);
    // Room for this many rotations set by slot in increasing order.
    void reserve(int count) { m_entries.reserve(count); }

    // The number of bones named, those marked identity in every frame included.
    int size() const;
    bool containsKey(const std::string& boneName) const { return getPointer(boneName) != nullptr; }
    // The rotation of boneName, or null.
    const G3D::Matrix3* getPointer(const std::string& boneName) const;
    // The rotation of boneName; a name not in the pose asserts "Key not found"
    // and gives the identity.
    const G3D::Matrix3& operator[](const std::string& boneName) const;

private:
    struct Entry {
        int slot;
        G3D::Matrix3 rotation;
    };
    std::shared_ptr<PoseBones> m_bones;
    // In increasing slot order.
    G3D::Array<Entry> m_entries;

    const Entry* find(int slot) const;
};

// The pose of one motion frame.
struct SkeletonPose {
    // The root's rotation and translation in this frame.
    G3D::CoordinateFrame root;
    // The rotation of each bone named in the frame.
    PoseRotations rotations;
    // The root's rotation about y (radians) as read from its y-rotation channel;
    // used only to join motions.
    double yaw = 0;
};

// What the motion readers need to know of a skeleton: the channels of the
// root and of every bone, by name (AMC) and by id (BVH).
struct MotionChannels {
    struct Node {
        std::string name;
        G3D::Array<int> order;
        // The node's frame rotation (AMC channels turn about its axes).
        G3D::Matrix3 rotation = G3D::Matrix3::identity();
    };
    Node root;
    G3D::Table<std::string, Node> byName;
    G3D::Table<int, Node> byId;

    // The channels of a skeleton description (name and id tables as the
    // description enters them).
    static MotionChannels fromSkeleton(const SkeletonDescription& skeleton);
};

// A motion as read from a file.
struct MotionData {
    // Seconds per frame; always positive and finite.
    double frameTime = SkeletonFiles::amcFrameTime;
    G3D::Array<SkeletonPose> frames;
};

// Where a reader takes its text from: a file (opened by G3D's TextInput, which
// throws for a file that cannot be read) or a string given in memory. name
// names the source in messages.
struct SkeletonSource {
    std::string name;
    std::string text;
    bool isFile = true;

    static SkeletonSource file(const std::string& fileName) { return SkeletonSource{fileName, "", true}; }
    static SkeletonSource string(const std::string& name, const std::string& text) {
        return SkeletonSource{name, text, false};
    }
};

// Reads an ASF skeleton. allowSlide accepts the game's sliding channel
// ("l" in a "dof" list, L in the root order) and its raw limit pair.
SkeletonDescription readASFSkeleton(const SkeletonSource& source, bool allowSlide);

// Reads the HIERARCHY section of a BVH file (the text after it is not read).
// The skeleton's name is source.name.
SkeletonDescription readBVHSkeleton(const SkeletonSource& source);

// Reads an AMC motion for the given skeleton channels.
MotionData readAMCMotion(const SkeletonSource& source, const MotionChannels& channels);

// Reads the MOTION section of a BVH file (the HIERARCHY before it is skipped)
// for the given skeleton channels: the root, then bones of ids 1, 2, ... in order.
MotionData readBVHMotion(const SkeletonSource& source, const MotionChannels& channels);

}  // namespace vosk
