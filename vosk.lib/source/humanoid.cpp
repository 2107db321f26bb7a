// The engine humanoid: construction, skeleton files, body, gains and contacts.
#include "vosk/humanoid.h"

#include "G3D/Capsule.h"
#include "G3D/Shape.h"
#include "G3D/Sphere.h"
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

// The spring gains of the bones by exact name.
struct GainEntry {
    const char* name;
    double gain;
};
const GainEntry GAIN_TABLE[] = {
    {"LeftAnkle", 200},  {"RightAnkle", 200},  {"LeftWrist", 200},    {"RightWrist", 200},
    {"LeftCollar", 270}, {"RightCollar", 270}, {"LeftKnee", 1250},    {"RightKnee", 1250},
    {"LeftShoulder", 240}, {"RightShoulder", 240}, {"LeftElbow", 220}, {"RightElbow", 220},
    {"LeftHip", 960},    {"RightHip", 960},    {"Pelvis", 570},       {"Hip", 570},
    {"Head", 150},       {"Neck", 150},        {"back3", 400},        {"LowerBack", 400},
    {"Chest", 400},      {"Chest2", 400},      {"joint7", 10},        {"lf_hand", 10},
    {"rt_hand", 10},     {"joint13", 10},      {"joint14", 10},       {"lf_ball", 10},
    {"r_ball", 10},      {"lhipjoint", 500},   {"rhipjoint", 500},    {"lfemur", 1250},
    {"rfemur", 1250},    {"ltibia", 2200},     {"rtibia", 2200},      {"lfoot", 100},
    {"rfoot", 100},      {"ltoes", 100},       {"rtoes", 100},        {"lowerback", 350},
    {"upperback", 350},  {"thorax", 350},      {"lowerneck", 100},    {"upperneck", 100},
    {"head", 100},       {"lclavicle", 270},   {"rclavicle", 270},    {"lhumerus", 240},
    {"rhumerus", 240},   {"lradius", 220},     {"rradius", 220},      {"lwrist", 60},
    {"rwrist", 60},      {"lhand", 60},        {"rhand", 60},         {"lfingers", 60},
    {"rfingers", 60},    {"lthumb", 60},       {"rthumb", 60},
};

}  // namespace

double humanoidSpringGain(const std::string& boneName, double current) {
    for (const GainEntry& e : GAIN_TABLE) {
        if (boneName == e.name) return e.gain;
    }
    return current;
}

Humanoid::Humanoid(const std::string& name, const std::string& skeletonFile, bool isSimulated)
    : Entity(name, "root", isSimulated, true, false) {
    loadSkeleton(skeletonFile);
    Humanoid::buildBody();
    Humanoid::setupGains();
    currentMotion = nullptr;
    motionOffset = CoordinateFrame();
}

Humanoid::~Humanoid() {
    for (int i = 0; i < m_bones.size(); ++i) delete m_bones[i];
}

HumanoidRef Humanoid::create(const std::string& name, const std::string& skeletonFile, bool isSimulated) {
    return HumanoidRef(new Humanoid(name, skeletonFile, isSimulated));
}

// ---- Skeleton files ---------------------------------------------------------------

void Humanoid::loadSkeleton(const std::string& fileName) {
    const std::string lower = toLower(fileName);
    if (endsWith(lower, ".asf")) {
        loadASF(fileName);
    } else if (endsWith(lower, ".bvh")) {
        loadBVH(fileName);
    } else {
        debugAssertM(false, "ERROR: File " + fileName + " is of an unsupported type");
    }
}

void Humanoid::loadASF(const std::string& fileName) {
    takeSkeleton(readASFSkeleton(SkeletonSource::file(fileName), false));
}

void Humanoid::loadBVH(const std::string& fileName) {
    takeSkeleton(readBVHSkeleton(SkeletonSource::file(fileName)));
}

void Humanoid::takeSkeleton(const SkeletonDescription& skeleton) {
    skeletonName = skeleton.name;
    root.order = skeleton.rootOrder;
    root.frame = skeleton.rootFrame;
    Array<Bone*> made;
    for (int i = 0; i < skeleton.bones.size(); ++i) {
        const SkeletonBone& s = skeleton.bones[i];
        Bone* b = new Bone();
        b->name = s.name;
        b->id = s.id;
        b->direction = s.direction;
        b->length = s.length;
        b->frame = CoordinateFrame(s.rotation, Vector3(0, 0, 0));
        b->order = s.order;
        b->limit = s.limit;
        b->start = s.start;
        b->offset = s.offset;
        made.append(b);
        m_bones.append(b);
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
        boneTable.set(b->name, b);
        idTable.set(b->id, b);
    }
    for (int c = 0; c < skeleton.rootChildren.size(); ++c) root.children.append(made[skeleton.rootChildren[c]]);
}

// ---- Body ----------------------------------------------------------------------------

void Humanoid::buildBody() {
    addGeometry(root.name, new SphereShape(Sphere(Vector3(0, 0, 0), HumanoidSettings::ROOT_RADIUS)),
                HumanoidSettings::ROOT_DENSITY);
    for (int i = 0; i < root.children.size(); ++i) {
        buildBone(root.children[i], root.frame);
    }

    for (Table<std::string, Bone*>::Iterator a = boneTable.begin(); a != boneTable.end(); ++a) {
        Bone* A = a->value;
        const Vector3 startA = A->start;
        const Vector3 endA = startA + A->direction * A->length;
        for (Table<std::string, Bone*>::Iterator b = boneTable.begin(); b != boneTable.end(); ++b) {
            const Bone* B = b->value;
            const Vector3 startB = B->start;
            const Vector3 endB = startB + B->direction * B->length;
            const float reach = A->thickness + B->thickness;
            if ((startA - startB).length() < reach || (startA - endB).length() < reach ||
                (endA - startB).length() < reach || (endA - endB).length() < reach) {
                A->neighbours.append(B->name);
            }
            if (B->name == "joint13" || B->name == "joint14") A->neighbours.append(B->name);
        }
    }
}

void Humanoid::buildBone(Node* node, CoordinateFrame parentFrame) {
    const CoordinateFrame localFrame = parentFrame.inverse() * node->frame;
    Bone* bone = dynamic_cast<Bone*>(node);
    if (bone && bone->length > 0) {
        // The part hangs from the nearest ancestor that has a part: a bone of
        // length 0 has none, and its children take its place.
        Node* owner = node->parent;
        Vector3 offsetFromOwner = bone->offset;
        CoordinateFrame ownerFrame = parentFrame;
        while (owner && owner != &root && !hasPart(owner->name)) {
            if (Bone* skipped = dynamic_cast<Bone*>(owner)) offsetFromOwner += skipped->offset;
            owner = owner->parent;
            ownerFrame = owner ? owner->frame : root.frame;
        }
        const std::string parentPart = owner ? owner->name : root.name;
        const Matrix3 partRotation =
            (owner == node->parent) ? localFrame.rotation : (ownerFrame.inverse() * node->frame).rotation;

        const ArticulatedModelRef model = makeBoneModel(bone->length, bone->direction, bone->thickness,
                                                        bone->baseThickness, node->frame);
        const Vector3 localOffset = ownerFrame.rotation.transpose() * offsetFromOwner;
        addPart(bone->name, parentPart, CoordinateFrame(partRotation, localOffset));
        addGraphics(bone->name, model, CoordinateFrame());
        addGeometry(bone->name,
                    new CapsuleShape(Capsule(Vector3(0, 0, 0),
                                             (node->frame.rotation.transpose() * bone->direction) * bone->length,
                                             bone->thickness)),
                    bone->density);

        const std::string jointName = (node->parent ? node->parent->name : root.name) + bone->name;
        const Array<int>& order = bone->order;
        bool rotationsOnly = true;
        for (int i = 0; i < order.size(); ++i) {
            if (order[i] < 0 || order[i] > 2) rotationsOnly = false;
        }
        for (int i = 0; i < order.size() && rotationsOnly; ++i) {
            const int c = order[i];
            if (c == 0) alwaysAssertM(bone->limit.free[0] == 1, "Joint axis x is not a free axis of the bone.");
            if (c == 1) alwaysAssertM(bone->limit.free[1] == 1, "Joint axis y is not a free axis of the bone.");
            if (c == 2) alwaysAssertM(bone->limit.free[2] == 1, "Joint axis z is not a free axis of the bone.");
        }
        const Vector3& lo = bone->limit.lo;
        const Vector3& hi = bone->limit.hi;
        const float size = HumanoidSettings::JOINT_DISPLAY_SIZE;
        // Joints of translation channels or more than three rotations are not made.
        if (rotationsOnly) {
            switch (order.size()) {
            case 0:
                addHingeJoint(jointName, parentPart, bone->name, Vector3(1, 0, 0), localOffset, 0, 0, 0, size);
                break;
            case 1:
                addHingeJoint(jointName, parentPart, bone->name, channelAxis(order[0]), localOffset,
                              lo[order[0]], hi[order[0]], 0, size);
                break;
            case 2:
                addUniversalJoint(jointName, parentPart, bone->name, channelAxis(order[0]), channelAxis(order[1]),
                                  localOffset, 0, lo[order[0]], lo[order[1]], hi[order[0]], hi[order[1]], size);
                break;
            case 3:
                addBallJoint(jointName, parentPart, bone->name, channelAxis(order[0]), channelAxis(order[1]),
                             channelAxis(order[2]), localOffset, 0, lo[order[0]], lo[order[1]], lo[order[2]],
                             hi[order[0]], hi[order[1]], hi[order[2]], size);
                break;
            default:
                break;
            }
        }
    }
    for (int i = 0; i < node->children.size(); ++i) {
        buildBone(node->children[i], parentFrame * localFrame);
    }
}

void Humanoid::setupGains() {
    for (Table<std::string, Bone*>::Iterator it = boneTable.begin(); it != boneTable.end(); ++it) {
        Bone* b = it->value;
        b->springGain = humanoidSpringGain(b->name, b->springGain);
        b->dampingGain = HumanoidSettings::DAMPING_PER_SPRING * b->springGain;
    }
}

void Humanoid::vetoContact(const std::string& partName, const EntityRef& other, const std::string& otherPartName,
                           const Vector3& /*position*/, bool& vetoEvent, bool& vetoOtherEvent, bool& vetoConstraint,
                           bool& vetoOtherConstraint) {
    if (other.notNull() && other->name() == name()) {
        bool veto = (partName == root.name || otherPartName == root.name);
        if (!veto) {
            Bone* const* bone = boneTable.getPointer(partName);
            veto = bone && (*bone)->neighbours.contains(otherPartName);
        }
        if (veto) vetoEvent = vetoOtherEvent = vetoConstraint = vetoOtherConstraint = true;
    } else if (!isSimulated()) {
        vetoEvent = false;
        vetoOtherEvent = false;
        vetoConstraint = true;
        vetoOtherConstraint = false;
    }
}

}  // namespace vosk
