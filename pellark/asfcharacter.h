// ASFCharacter: the game's robot whose body is generated from a skeleton file
// (an ASF skeleton or the HIERARCHY of a BVH file). Every bone becomes one
// part (a capsule for collisions and an orange cylinder for drawing), joined to
// its parent's part by a joint chosen from the bone's channels, with a servo
// on every joint. A subclass constructs it, sets defaultBoneThickness, calls
// loadSkeleton and then buildBody, and the game inserts it into the World.
#pragma once

#include <string>

#include "G3D/Array.h"
#include "G3D/CoordinateFrame.h"
#include "G3D/Table.h"
#include "G3D/Vector3.h"
#include "character.h"
#include "vosk/humanoid_skeleton.h"
#include "vosk/humanoid_skeletonbody.h"
#include "robotsettings.h"

// Radius of every skeleton bone the game builds from then on (world units).
// 0.8 at start; the humanoid character and the game modes set 0.08.
extern float defaultBoneThickness;

class ASFCharacter : public Character {
public:
    // Angle limits per axis (radians), free axes, and the sliding channel's
    // limits exactly as written.
    typedef vosk::SkeletonLimit Limit;

    typedef vosk::SkeletonNode Node;
    typedef vosk::SkeletonRoot Root;

    class Bone : public Node {
    public:
        // Both thicknesses are defaultBoneThickness at the time of construction.
        Bone();
        // Unit direction in skeleton space.
        G3D::Vector3 direction = G3D::Vector3(0, 1, 0);
        // Skeleton-space start, and the vector from the parent bone's start.
        G3D::Vector3 start = G3D::Vector3(0, 0, 0);
        G3D::Vector3 offset = G3D::Vector3(0, 0, 0);
        float length = 1;
        // Radius of the capsule and of the cylinder's tip end; reach in the
        // neighbour test.
        float thickness;
        // Radius of the cylinder's base end.
        float baseThickness;
        float density = ASFCharacterSettings::boneDensity;
        int id = -1;
        // Written by a subclass's setupGains; nothing here reads them.
        double springGain = 0;
        double dampingGain = 0;
        Limit limit;
        // Parts of this character that this bone's part never collides with.
        // Filled by buildBody, which indexes the lists for the contact veto.
        G3D::Array<std::string> neighbours;
    };

    // fileName and flag are kept for the subclass (which reads the file
    // itself); holdRestPose gives every servo the goal (0, 0, 0) when built.
    ASFCharacter(const std::string& name, const std::string& fileName, bool flag, bool holdRestPose);
    // Deletes the bones.
    virtual ~ASFCharacter();

    // Reads the skeleton by the file's ending (".asf" or ".bvh", any case);
    // another ending asserts and reads nothing. A file that cannot be read, or
    // whose skeleton no body can be built from (vosk::refuseUnbuildableSkeleton),
    // throws (vosk::SkeletonFileError or G3D's TextInput errors) and leaves the
    // skeleton empty.
    void loadSkeleton(const std::string& fileName);

    // The bone of that name; null (and the bone table unchanged) for a name
    // that is no bone.
    Bone* bone(const std::string& name);

    // Vetoes contacts between neighbouring bones and with the root sphere; a
    // non-simulated character keeps its own body out of contacts with others.
    void vetoContact(const std::string& partName, const vosk::EntityRef& other,
                     const std::string& otherPartName, const G3D::Vector3& position,
                     bool& vetoEvent, bool& vetoOtherEvent, bool& vetoConstraint,
                     bool& vetoOtherConstraint) override;

    // Builds parts, models, geometry, joints, servos and neighbour lists from
    // the skeleton read. Once, before insertion into the World.
    virtual void buildBody();
    // Builds node (a bone) and then its children; parentFrame is the parent
    // node's skeleton frame. A node whose part exists already is skipped
    // with its children.
    virtual void buildBone(Node* node, G3D::CoordinateFrame parentFrame);
    // Fills the bones' gains.
    virtual void setupGains() = 0;
    // Adds further names to bone's neighbours; called once per bone pair.
    virtual void addCollisionExceptions(Bone* bone) = 0;

    Root root;
    G3D::Table<std::string, Bone*> boneTable;
    G3D::Table<int, Bone*> idTable;
    // The ASF "name", or the BVH file name as given.
    std::string skeletonName;
    // The file loadSkeleton read, named by the messages that refuse it.
    std::string skeletonFile;
    bool holdRestPose;

private:
    // Every bone read, owned.
    G3D::Array<Bone*> m_bones;
    // The bones' neighbours as indexed when the body was built, for vetoContact.
    vosk::NeighbourPairs m_neighbourPairs;

    // Refuses a skeleton no body can be built from, naming skeletonFile, else
    // links its bones into root and the tables.
    void takeSkeleton(const vosk::SkeletonDescription& skeleton);
};
