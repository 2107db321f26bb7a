// The engine humanoid: construction, skeleton files, body, gains and contacts.
#include "vosk/humanoid.h"

#include "G3D/Shape.h"
#include "G3D/Sphere.h"
#include "G3D/debugAssert.h"
#include "G3D/stringutils.h"
#include "vosk/humanoid_skeletonbody.h"

using namespace G3D;

namespace vosk {

namespace {

// The spring gains of the bones by exact name.
struct GainEntry {
    // Compared against bone names exactly and with case, so "Head" and "head" are separate
    // entries.
    const char* name;
    double gain;
};
// Bone names from several skeleton naming conventions sit side by side here; a bone picks up
// whichever entry matches its name.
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

// A linear scan where the first exact match wins; an unlisted name returns current unchanged, so
// "lfemur" gives 1250 while an unknown name keeps whatever gain it already had.
double humanoidSpringGain(const std::string& boneName, double current) {
    for (const GainEntry& e : GAIN_TABLE) {
        if (boneName == e.name) return e.gain;
    }
    return current;
}

Humanoid::Humanoid(const std::string& name, const std::string& skeletonFile, bool isSimulated)
    : Entity(name, "root", isSimulated, true, false) {
    // Loading comes first because it fills root and the bone tables that buildBody and setupGains
    // both read; the qualified calls bind to Humanoid's own versions.
    loadSkeleton(skeletonFile);
    Humanoid::buildBody();
    Humanoid::setupGains();
    // No motion is set, so onBeforeSimulation skips playback until setMotion supplies one.
    currentMotion = nullptr;
    motionOffset = CoordinateFrame();
}

Humanoid::~Humanoid() {
    // The humanoid owns every Bone in m_bones and deletes each one here.
    for (int i = 0; i < m_bones.size(); ++i) delete m_bones[i];
}

HumanoidRef Humanoid::create(const std::string& name, const std::string& skeletonFile, bool isSimulated) {
    return HumanoidRef(new Humanoid(name, skeletonFile, isSimulated));
}

// ---- Skeleton files ---------------------------------------------------------------

void Humanoid::loadSkeleton(const std::string& fileName) {
    // The extension is compared in lowercase, so ".ASF" and ".asf" both load; any other extension
    // asserts in debug builds and loads nothing.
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
    takeSkeleton(readASFSkeleton(SkeletonSource::file(fileName), false), fileName);
}

void Humanoid::loadBVH(const std::string& fileName) {
    takeSkeleton(readBVHSkeleton(SkeletonSource::file(fileName)), fileName);
}

void Humanoid::takeSkeleton(const SkeletonDescription& skeleton, const std::string& fileName) {
    // The check runs before skeletonName or any table is written.
    refuseUnbuildableSkeleton(skeleton, fileName);
    skeletonName = skeleton.name;
    // Fills the tree under root, m_bones (deleted by the destructor), boneTable by name and
    // idTable by id.
    linkSkeletonTree(skeleton, root, m_bones, boneTable, idTable);
}

// ---- Body ----------------------------------------------------------------------------

void Humanoid::buildBody() {
    // The root gets a sphere part of rootRadius centred on its own origin, with rootDensity.
    addGeometry(root.name, new SphereShape(Sphere(Vector3(0, 0, 0), HumanoidSettings::rootRadius)),
                HumanoidSettings::rootDensity);
    for (int i = 0; i < root.children.size(); ++i) {
        buildBone(root.children[i], root.frame);
    }

    // The callback adds B to A's neighbours only when B is "joint13" or "joint14"; the pairs land
    // in m_neighbourPairs for vetoContact.
    findNeighbourBones(
        boneTable,
        [](Bone* A, const Bone* B) {
            if (B->name == "joint13" || B->name == "joint14") A->neighbours.append(B->name);
        },
        m_neighbourPairs);
}

void Humanoid::buildBone(Node* node, CoordinateFrame parentFrame) {
    // A non-Bone node casts to null and gets no part, but its children still recurse below.
    Bone* bone = dynamic_cast<Bone*>(node);
    if (bone && bone->length > 0) {
        // Joints are named by concatenation, parent then bone, so "lfemur" under "lhipjoint" gives
        // "lhipjointlfemur".
        const BonePartPlacement placement = placeBonePart(*this, static_cast<const Node&>(root), *bone, parentFrame);
        addBonePart(*this, *bone, placement);
        // Joints of translation channels or more than three rotations are not made.
        addRotationJoint(*this, (node->parent ? node->parent->name : root.name) + bone->name, placement.parentPart,
                         bone->name, bone->order, bone->limit, placement.frame.translation, 0,
                         HumanoidSettings::jointDisplaySize);
    }
    // node->frame, composed from parentFrame as the bone frames have always been (rounding included).
    const CoordinateFrame nodeFrame = parentFrame * (parentFrame.inverse() * node->frame);
    for (int i = 0; i < node->children.size(); ++i) {
        buildBone(node->children[i], nodeFrame);
    }
}

void Humanoid::setupGains() { setHumanoidGains(boneTable); }

void Humanoid::vetoContact(const std::string& partName, const EntityRef& other, const std::string& otherPartName,
                           const Vector3& /*position*/, bool& vetoEvent, bool& vetoOtherEvent, bool& vetoConstraint,
                           bool& vetoOtherConstraint) {
    // The contact position is not used; the decision rests on part names, the root name and the
    // neighbour pairs.
    vetoSkeletonContact(*this, root.name, partName, other, otherPartName, m_neighbourPairs, vetoEvent, vetoOtherEvent,
                        vetoConstraint, vetoOtherConstraint);
}

}  // namespace vosk
