// Humanoid: the engine's motion-capture humanoid, an entity whose body is
// generated from an ASF or BVH skeleton (one part and one joint per bone) and
// which plays AMC or BVH motions by turning its parts toward each frame's
// pose with spring and damper torques.
//
// Build it with Humanoid::create, insert it into the World, then loadMotion
// and setMotion(motion, 0); the World's steps play the motion in a loop.
#pragma once

#include <string>

#include "G3D/Array.h"
#include "G3D/CoordinateFrame.h"
#include "G3D/Matrix3.h"
#include "G3D/ReferenceCount.h"
#include "G3D/Table.h"
#include "G3D/Vector3.h"
#include "vosk/entity.h"
#include "vosk/humanoid_skeleton.h"
#include "vosk/humanoid_skeletonbody.h"
#include "vosk/settings.h"

namespace vosk {

class Humanoid;
typedef G3D::ReferenceCountedPointer<Humanoid> HumanoidRef;

// The spring gain of the bone-name table of the humanoids ("LeftKnee" 1250,
// "ltibia" 2200, ...), names compared exactly; current for a name not listed.
double humanoidSpringGain(const std::string& boneName, double current);

// Gives every bone its spring gain from that table (a bone not listed keeps
// its own) and a damping gain of DAMPING_PER_SPRING times it. Both humanoids'
// bone classes have springGain and dampingGain.
template <class Bone>
void setHumanoidGains(const G3D::Table<std::string, Bone*>& bones) {
    for (typename G3D::Table<std::string, Bone*>::ConstIterator it = bones.begin(); it != bones.end(); ++it) {
        Bone* b = it->value;
        b->springGain = humanoidSpringGain(b->name, b->springGain);
        b->dampingGain = HumanoidSettings::dampingPerSpring * b->springGain;
    }
}

class Humanoid : public Entity {
public:
    // Joint limits of a bone, radians per axis (the slide fields are unused).
    typedef SkeletonLimit Limit;

    typedef SkeletonNode Node;
    typedef SkeletonRoot Root;

    class Bone : public Node {
    public:
        Bone() { name = "Bone"; }
        // Unit direction in skeleton space.
        G3D::Vector3 direction = G3D::Vector3(0, 1, 0);
        // Skeleton-space start, and the vector from the parent bone's start.
        G3D::Vector3 start = G3D::Vector3(0, 0, 0);
        G3D::Vector3 offset = G3D::Vector3(0, 0, 0);
        float length = 1;
        float thickness = HumanoidSettings::boneThickness;
        float baseThickness = HumanoidSettings::boneThickness;
        float density = HumanoidSettings::boneDensity;
        int id = -1;
        double springGain = 0;
        double dampingGain = 0;
        Limit limit;
        // Names of the parts of this humanoid that this bone's part never collides with.
        // Filled by buildBody, which indexes the lists for the contact veto.
        G3D::Array<std::string> neighbours;
    };

    // One frame of a motion.
    typedef SkeletonPose Pose;

    class Motion : public G3D::ReferenceCountedObject {
    public:
        // The file it was read from (empty for a motion built in code).
        std::string name;
        // The skeleton it is meant for.
        std::string skeletonName;
        // Seconds per frame.
        double frameTime = HumanoidSettings::defaultFrameTime;
        G3D::Array<Pose> frames;
    };
    typedef G3D::ReferenceCountedPointer<Motion> MotionRef;

    // Reads the skeleton and builds the body (parts, models, geometry and, when
    // simulated, joints), then the gains. A skeleton file that cannot be read,
    // or whose skeleton no body can be built from, throws (SkeletonFileError or
    // G3D's TextInput errors) and nothing is built.
    Humanoid(const std::string& name, const std::string& skeletonFile, bool isSimulated);
    // Deletes the bones.
    virtual ~Humanoid();

    // A new humanoid; the caller inserts it into the World.
    static HumanoidRef create(const std::string& name, const std::string& skeletonFile,
                              bool isSimulated);

    // ---- Skeleton files -----------------------------------------------------------

    // Reads the skeleton by the file's ending (".asf" or ".bvh", any case);
    // another ending asserts and reads nothing. Called once by the constructor.
    void loadSkeleton(const std::string& fileName);
    void loadASF(const std::string& fileName);
    void loadBVH(const std::string& fileName);

    // ---- Motions ---------------------------------------------------------------------

    // Reads a motion for this skeleton by the file's ending (".amc" or ".bvh");
    // another ending asserts and gives null. The motion is not started.
    MotionRef loadMotion(const std::string& fileName);
    MotionRef loadAMC(const std::string& fileName);
    MotionRef loadBVHMotion(const std::string& fileName);

    // Starts motion at frame (null stops playback). A motion of another
    // skeleton or a frame outside the motion asserts and changes nothing.
    void setMotion(const MotionRef& motion, int frame);

    // ---- Entity hooks ----------------------------------------------------------------

    // Vetoes contacts between neighbouring bones and with the root sphere;
    // a non-simulated humanoid keeps its own body out of contacts with others.
    void vetoContact(const std::string& partName, const EntityRef& other,
                     const std::string& otherPartName, const G3D::Vector3& position,
                     bool& vetoEvent, bool& vetoOtherEvent, bool& vetoConstraint,
                     bool& vetoOtherConstraint) override;
    // Plays the current motion.
    void onBeforeSimulation(double dt) override;

    // ---- Body and playback steps (overridable) ---------------------------------------

    virtual void buildBody();
    // Builds the part and joint of node (a bone) and then its children;
    // parentFrame is the parent node's skeleton frame.
    virtual void buildBone(Node* node, G3D::CoordinateFrame parentFrame);
    // The spring gain of every bone by name, and its damping gain.
    virtual void setupGains();
    // Advances the motion by dt seconds and drives the pose reached.
    virtual void updateMotion(double dt);
    // Turns node's part (and those below it) toward pose; rotation and
    // translation are the parent's target in world space.
    virtual void driveToPose(Node* node, const Pose& pose, const G3D::Matrix3& rotation,
                             const G3D::Vector3& translation, const G3D::CoordinateFrame& parentTarget);

    // ---- Skeleton ------------------------------------------------------------------------

    Root root;
    G3D::Table<std::string, Bone*> boneTable;
    G3D::Table<int, Bone*> idTable;
    // The ASF "name", or the BVH file name as given.
    std::string skeletonName;

    // ---- Playback --------------------------------------------------------------------------

    // May be replaced directly (a one-pose motion of a controller): playback
    // then starts the new motion at frame 0.
    MotionRef currentMotion;
    int currentFrame = 0;
    // Seconds gathered towards the next frame.
    double frameClock = 0;
    // World frame of the root part when a motion started from standstill.
    G3D::CoordinateFrame motionBase;
    // Turn about y and ground shift accumulated by joining motions and loops.
    G3D::CoordinateFrame motionOffset;

private:
    // Every bone read, owned (the tables may drop replaced ones).
    G3D::Array<Bone*> m_bones;
    // The bones' neighbours as indexed when the body was built, for vetoContact.
    NeighbourPairs m_neighbourPairs;
    // The motion the playback state belongs to.
    MotionRef m_playedMotion;

    // Refuses a skeleton no body can be built from (refuseUnbuildableSkeleton),
    // else links its bones into root and the tables.
    void takeSkeleton(const SkeletonDescription& skeleton, const std::string& fileName);
    MotionChannels motionChannels() const;
    // Continues the figure from pose from into pose to without a jump.
    void joinFrames(const Pose& from, const Pose& to);
};

}  // namespace vosk
