// The skeleton-file character: skeleton reading, body, joints, servos, contacts.
#include "asfcharacter.h"

#include "G3D/Capsule.h"
#include "G3D/Shape.h"
#include "G3D/Sphere.h"
#include "G3D/debugAssert.h"
#include "G3D/stringutils.h"
#include "vosk/articulatedmodel/articulatedmodel.h"
#include "vosk/humanoid_bonemodel.h"

using namespace G3D;
using namespace vosk;

float defaultBoneThickness = 0.8f;

namespace {

const Vector3& channelAxis(int code) {
    static const Vector3 axes[3] = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    return axes[code];
}

}  // namespace

ASFCharacter::Bone::Bone() : thickness(defaultBoneThickness), baseThickness(defaultBoneThickness) { name = "Bone"; }

ASFCharacter::ASFCharacter(const std::string& name, const std::string& /*fileName*/, bool /*flag*/, bool holdRestPose)
    : Character(name, "root"), holdRestPose(holdRestPose) {}

ASFCharacter::~ASFCharacter() {
    for (int i = 0; i < m_bones.size(); ++i) delete m_bones[i];
}

void ASFCharacter::loadSkeleton(const std::string& fileName) {
    const std::string lower = toLower(fileName);
    if (endsWith(lower, ".asf")) {
        takeSkeleton(readASFSkeleton(SkeletonSource::file(fileName), true));
    } else if (endsWith(lower, ".bvh")) {
        takeSkeleton(readBVHSkeleton(SkeletonSource::file(fileName)));
    } else {
        debugAssertM(false, "ERROR: File " + fileName + " is of an unsupported type");
    }
}

void ASFCharacter::takeSkeleton(const SkeletonDescription& skeleton) {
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

ASFCharacter::Bone* ASFCharacter::bone(const std::string& name) { return boneTable[name]; }

void ASFCharacter::buildBody() {
    addGeometry(root.name, new SphereShape(Sphere(Vector3(0, 0, 0), ASFCharacterSettings::ROOT_RADIUS)),
                ASFCharacterSettings::ROOT_DENSITY);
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
            addCollisionExceptions(A);
        }
    }
}

void ASFCharacter::buildBone(Node* node, CoordinateFrame parentFrame) {
    const CoordinateFrame localFrame = parentFrame.inverse() * node->frame;
    if (hasPart(node->name)) return;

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
        addPart(node->name, parentPart, CoordinateFrame(partRotation, localOffset));
        addGraphics(node->name, model, CoordinateFrame());
        addGeometry(node->name,
                    new CapsuleShape(Capsule(Vector3(0, 0, 0),
                                             (node->frame.rotation.transpose() * bone->direction) * bone->length,
                                             bone->thickness)),
                    bone->density);

        const std::string jointName = (node->parent ? node->parent->name : root.name) + node->name;
        const Array<int>& order = bone->order;
        const bool isSlider = order.contains(CHANNEL_SLIDE);
        const int bone_order_size = order.size() - (isSlider ? 1 : 0);
        debugAssertM(isSlider ? bone_order_size == 0 : true, "A sliding bone has no rotational channel.");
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
        const float size = ASFCharacterSettings::JOINT_DISPLAY_SIZE;
        // Only channel sets the table maps make a joint, and only a joint gets
        // a servo: translations on a bone, more than three rotations, or a
        // slide mixed with rotations make neither.
        bool madeJoint = false;
        if (isSlider && bone_order_size == 0) {
            addSliderJoint(jointName, parentPart, node->name, bone->direction, 0, bone->limit.slideLo,
                           bone->limit.slideHi, size);
            addSliderServo(jointName, ASFCharacterSettings::SLIDER_SERVO_RATE_GAIN,
                           ASFCharacterSettings::SLIDER_SERVO_ERROR_GAIN);
            madeJoint = true;
        } else if (!isSlider && rotationsOnly) {
            madeJoint = true;
            switch (order.size()) {
            case 0:
                addHingeJoint(jointName, parentPart, node->name, Vector3(1, 0, 0), localOffset, 0, 0, 0, size);
                break;
            case 1:
                addHingeJoint(jointName, parentPart, node->name, channelAxis(order[0]), localOffset, lo[order[0]],
                              hi[order[0]], 0, size);
                break;
            case 2:
                addUniversalJoint(jointName, parentPart, node->name, channelAxis(order[0]), channelAxis(order[1]),
                                  localOffset, 0, lo[order[0]], lo[order[1]], hi[order[0]], hi[order[1]], size);
                break;
            case 3:
                addBallJoint(jointName, parentPart, node->name, channelAxis(order[0]), channelAxis(order[1]),
                             channelAxis(order[2]), localOffset, ASFCharacterSettings::BALL_MAX_TORQUE,
                             lo[order[0]], lo[order[1]], lo[order[2]], hi[order[0]], hi[order[1]], hi[order[2]],
                             size);
                break;
            default:
                madeJoint = false;
                break;
            }
            if (madeJoint) {
                addServo(jointName, ASFCharacterSettings::SERVO_RATE_GAIN, ASFCharacterSettings::SERVO_ERROR_GAIN);
            }
        }
        if (madeJoint && holdRestPose) {
            servo(jointName)->setGoal(Vector3(0, 0, 0));
        }
    }
    for (int i = 0; i < node->children.size(); ++i) {
        buildBone(node->children[i], parentFrame * localFrame);
    }
}

void ASFCharacter::vetoContact(const std::string& partName, const EntityRef& other, const std::string& otherPartName,
                               const Vector3& /*position*/, bool& vetoEvent, bool& vetoOtherEvent,
                               bool& vetoConstraint, bool& vetoOtherConstraint) {
    if (other.notNull() && other->name() == name()) {
        bool veto = (partName == root.name || otherPartName == root.name);
        if (!veto) {
            Bone* const* b = boneTable.getPointer(partName);
            veto = b && (*b)->neighbours.contains(otherPartName);
        }
        if (veto) vetoEvent = vetoOtherEvent = vetoConstraint = vetoOtherConstraint = true;
    } else if (!isSimulated()) {
        vetoEvent = false;
        vetoOtherEvent = false;
        vetoConstraint = true;
        vetoOtherConstraint = false;
    }
}
