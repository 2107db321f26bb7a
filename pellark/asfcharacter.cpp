// The skeleton-file character: skeleton reading, body, joints, servos, contacts.
#include "asfcharacter.h"

#include "G3D/Log.h"
#include "G3D/Shape.h"
#include "G3D/Sphere.h"
#include "G3D/debugAssert.h"
#include "G3D/stringutils.h"
#include "vosk/humanoid_skeletonbody.h"

using namespace G3D;
using namespace vosk;

float defaultBoneThickness = 0.8f;

ASFCharacter::Bone::Bone() : thickness(defaultBoneThickness), baseThickness(defaultBoneThickness) { name = "Bone"; }

ASFCharacter::ASFCharacter(const std::string& name, const std::string& /*fileName*/, bool /*flag*/, bool holdRestPose)
    : Character(name, "root"), holdRestPose(holdRestPose) {}

ASFCharacter::~ASFCharacter() {
    for (int i = 0; i < m_bones.size(); ++i) delete m_bones[i];
}

void ASFCharacter::loadSkeleton(const std::string& fileName) {
    skeletonFile = fileName;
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
    refuseUnbuildableSkeleton(skeleton, skeletonFile);
    skeletonName = skeleton.name;
    linkSkeletonTree(skeleton, root, m_bones, boneTable, idTable);
}

ASFCharacter::Bone* ASFCharacter::bone(const std::string& name) {
    // Looked up without operator[], which would add a null entry under an
    // unknown name for the gain set-up to trip over later.
    Bone* const* found = boneTable.getPointer(name);
    return found ? *found : nullptr;
}

void ASFCharacter::buildBody() {
    addGeometry(root.name, new SphereShape(Sphere(Vector3(0, 0, 0), ASFCharacterSettings::rootRadius)),
                ASFCharacterSettings::rootDensity);
    for (int i = 0; i < root.children.size(); ++i) {
        buildBone(root.children[i], root.frame);
    }

    findNeighbourBones(boneTable, [this](Bone* A, const Bone*) { addCollisionExceptions(A); }, m_neighbourPairs);
}

void ASFCharacter::buildBone(Node* node, CoordinateFrame parentFrame) {
    // Built already (a second buildBody): the bone and everything below it
    // are left as they are.
    if (hasPart(node->name)) return;

    Bone* bone = dynamic_cast<Bone*>(node);
    if (bone && bone->length > 0) {
        const std::string jointName = (node->parent ? node->parent->name : root.name) + node->name;
        const BonePartPlacement placement = placeBonePart(*this, static_cast<const Node&>(root), *bone, parentFrame);
        addBonePart(*this, *bone, placement);

        const Array<int>& order = bone->order;
        const bool isSlider = order.contains(CHANNEL_SLIDE);
        const int bone_order_size = order.size() - (isSlider ? 1 : 0);
        if (isSlider && bone_order_size != 0) {
            // The skeleton file asked for it: said in the log, not asserted.
            Log::common()->printf("Skeleton \"%s\": bone '%s' mixes a sliding channel with rotations; it gets no joint\n",
                                  messageText(skeletonName).c_str(), messageText(node->name).c_str());
        }
        const float size = ASFCharacterSettings::jointDisplaySize;
        // Only channel sets the table maps make a joint, and only a joint gets
        // a servo: translations on a bone, more than three rotations, or a
        // slide mixed with rotations make neither.
        bool madeJoint = false;
        if (isSlider && bone_order_size == 0) {
            addSliderJoint(jointName, placement.parentPart, node->name, bone->direction, 0, bone->limit.slideLo,
                           bone->limit.slideHi, size);
            addSliderServo(jointName, ASFCharacterSettings::sliderServoRateGain,
                           ASFCharacterSettings::sliderServoErrorGain);
            madeJoint = true;
        } else if (!isSlider) {
            madeJoint = addRotationJoint(*this, jointName, placement.parentPart, node->name, order, bone->limit,
                                         placement.frame.translation, ASFCharacterSettings::ballMaxTorque, size);
            if (madeJoint) {
                addServo(jointName, ASFCharacterSettings::servoRateGain, ASFCharacterSettings::servoErrorGain);
            }
        }
        if (madeJoint && holdRestPose) {
            servo(jointName)->setGoal(Vector3(0, 0, 0));
        }
    }
    // node->frame, composed from parentFrame as the bone frames have always been (rounding included).
    const CoordinateFrame nodeFrame = parentFrame * (parentFrame.inverse() * node->frame);
    for (int i = 0; i < node->children.size(); ++i) {
        buildBone(node->children[i], nodeFrame);
    }
}

void ASFCharacter::vetoContact(const std::string& partName, const EntityRef& other, const std::string& otherPartName,
                               const Vector3& /*position*/, bool& vetoEvent, bool& vetoOtherEvent,
                               bool& vetoConstraint, bool& vetoOtherConstraint) {
    vetoSkeletonContact(*this, root.name, partName, other, otherPartName, m_neighbourPairs, vetoEvent, vetoOtherEvent,
                        vetoConstraint, vetoOtherConstraint);
}
