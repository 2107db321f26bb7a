// The engine humanoid's motions: reading, starting, playback and pose following.
#include <cmath>
#include <utility>

#include "G3D/debugAssert.h"
#include "G3D/stringutils.h"
#include "vosk/humanoid.h"

using namespace G3D;

namespace vosk {

// Snapshots each bone's name, rotation order and rest rotation, keyed both by name and by numeric
// id, so motion readers can match channels either way.
MotionChannels Humanoid::motionChannels() const {
    MotionChannels channels;
    channels.root.name = root.name;
    channels.root.order = root.order;
    channels.root.rotation = root.frame.rotation;
    const auto channelsOf = [](const Bone* bone) {
        MotionChannels::Node node;
        node.name = bone->name;
        node.order = bone->order;
        node.rotation = bone->frame.rotation;
        return node;
    };
    for (Table<std::string, Bone*>::ConstIterator it = boneTable.begin(); it != boneTable.end(); ++it) {
        channels.byName.set(it->key, channelsOf(it->value));
    }
    for (Table<int, Bone*>::ConstIterator it = idTable.begin(); it != idTable.end(); ++it) {
        channels.byId.set(it->key, channelsOf(it->value));
    }
    return channels;
}

Humanoid::MotionRef Humanoid::loadMotion(const std::string& fileName) {
    const std::string lower = toLower(fileName);
    // Dispatches on the lowercase extension; anything but .amc or .bvh asserts in debug builds and
    // returns a null motion.
    if (endsWith(lower, ".amc")) return loadAMC(fileName);
    if (endsWith(lower, ".bvh")) return loadBVHMotion(fileName);
    debugAssertM(false, "ERROR: File " + fileName + " is of an unsupported type");
    return MotionRef();
}

namespace {

// The motion takes the frames read, rather than a copy of them.
Humanoid::MotionRef makeMotion(const std::string& fileName, const std::string& skeletonName, MotionData data) {
    Humanoid::MotionRef motion = new Humanoid::Motion();
    motion->name = fileName;
    motion->skeletonName = skeletonName;
    motion->frameTime = data.frameTime;
    motion->frames = std::move(data.frames);
    return motion;
}

}  // namespace

Humanoid::MotionRef Humanoid::loadAMC(const std::string& fileName) {
    // The motion is stamped with this humanoid's skeleton name, which setMotion later requires to
    // match.
    return makeMotion(fileName, skeletonName, readAMCMotion(SkeletonSource::file(fileName), motionChannels()));
}

Humanoid::MotionRef Humanoid::loadBVHMotion(const std::string& fileName) {
    return makeMotion(fileName, skeletonName, readBVHMotion(SkeletonSource::file(fileName), motionChannels()));
}

void Humanoid::joinFrames(const Pose& from, const Pose& to) {
    // Q turns about the vertical axis by the yaw difference, so the target frame faces the way the
    // current frame did.
    const Matrix3 Q = Matrix3::fromAxisAngle(Vector3(0, 1, 0), static_cast<float>(from.yaw - to.yaw));
    Vector3 D = from.root.translation - Q * to.root.translation;
    // Only horizontal drift is carried over; zeroing y keeps the height from accumulating across
    // joins.
    D.y = 0;
    // Composing onto the running offset lets each join build on earlier ones, so a looping motion
    // keeps walking forward.
    motionOffset = motionOffset * CoordinateFrame(Q, D);
}

void Humanoid::setMotion(const MotionRef& motion, int frame) {
    // A null motion stops playback and clears the frame and clock.
    if (motion.isNull()) {
        currentMotion = nullptr;
        m_playedMotion = nullptr;
        currentFrame = -1;
        frameClock = 0;
        return;
    }
    // A wrong skeleton or frame index asserts and returns, leaving the current playback untouched.
    if (motion->skeletonName != skeletonName) {
        debugAssertM(false, "ERROR: Motion " + motion->name + " is incompatible with skeleton " + skeletonName);
        return;
    }
    if (frame < 0 || frame >= motion->frames.size()) {
        debugAssertM(false, "ERROR: No frame " + std::to_string(frame) + " exists for motion " + motion->name);
        return;
    }
    const bool playing = currentMotion.notNull() && currentFrame >= 0 &&
                         currentFrame < currentMotion->frames.size();
    // When already playing, the new frame is aligned to the current one; otherwise playback is
    // anchored at the entity's present frame.
    if (playing) {
        joinFrames(currentMotion->frames[currentFrame], motion->frames[frame]);
    } else {
        motionBase = this->frame();
    }
    currentMotion = motion;
    // Recording the played motion stops updateMotion from treating this as a direct replacement
    // and restarting at frame 0.
    m_playedMotion = motion;
    currentFrame = frame;
    frameClock = 0;
}

void Humanoid::onBeforeSimulation(double dt) {
    Entity::onBeforeSimulation(dt);
    if (currentMotion.notNull()) updateMotion(dt);
}

void Humanoid::updateMotion(double dt) {
    if (currentMotion != m_playedMotion) {
        // Replaced directly: the new motion plays from its first frame.
        m_playedMotion = currentMotion;
        currentFrame = 0;
    }
    const Motion& motion = *currentMotion;
    const int count = motion.frames.size();
    // An empty motion leaves the pose and clock untouched.
    if (count == 0) return;
    if (currentFrame < 0 || currentFrame >= count) currentFrame = 0;
    double frameTime = motion.frameTime;
    // A zero, negative, NaN or infinite frame time falls back to the default, so the division
    // below stays finite.
    if (!(frameTime > 0) || !std::isfinite(frameTime)) frameTime = HumanoidSettings::defaultFrameTime;

    const double t = frameClock + dt;
    // A clock summed from equal steps lands a rounding error short of a frame
    // boundary; that error must not delay the frame by a whole step.
    const double steps = std::floor(t / frameTime + 1e-9);
    // Fewer than one whole step, NaN included, only accumulates time and leaves the pose as it
    // was.
    if (!(steps >= 1)) {
        frameClock = t;
        return;
    }
    // The clock keeps what is left over, so frames advance at the motion's own rate.
    frameClock = t - steps * frameTime;
    const int oldFrame = currentFrame;
    const double next = static_cast<double>(currentFrame) + steps;
    if (next >= count) {
        // Past the end it wraps: frame 8 of 10 plus 2 steps gives 10, which wraps to 0, and the
        // join keeps the root continuous across the loop.
        currentFrame = static_cast<int>(std::fmod(next, static_cast<double>(count)));
        joinFrames(motion.frames[oldFrame], motion.frames[currentFrame]);
    } else {
        currentFrame = static_cast<int>(next);
    }
    driveToPose(&root, motion.frames[currentFrame], motionBase.rotation, motionBase.translation, CoordinateFrame());
}

void Humanoid::driveToPose(Node* node, const Pose& pose, const Matrix3& rotation, const Vector3& translation,
                           const CoordinateFrame& /*parentTarget*/) {
    Matrix3 currRot = rotation;
    Vector3 currTrans = translation;
    const bool isRoot = (node->name == root.name);
    if (isRoot) {
        // Only the root carries motionBase, the accumulated join offset and the pose's root
        // transform; other bones add only their own rotation.
        currRot = currRot * motionOffset.rotation * pose.root.rotation;
        currTrans = currTrans + motionOffset.translation + motionOffset.rotation * pose.root.translation;
    } else if (const Matrix3* r = pose.rotations.getPointer(node->name)) {
        currRot = currRot * (*r);
    }
    const CoordinateFrame target(currRot * node->frame.rotation, currTrans + node->frame.translation);

    // A bone of length 0 has no part: it is not driven, its children are.
    if (hasPart(node->name)) {
        Part* p = part(node->name);
        if (!isSimulated()) {
            // An unsimulated humanoid is posed directly; a simulated one is pushed toward the
            // target with torques.
            p->setFrame(target, true);
        } else {
            const CoordinateFrame delta = target * p->frame().inverse();
            Vector3 axis;
            float angle = 0;
            // The spring torque follows the axis and angle of the rotation still needed to reach
            // the target.
            delta.rotation.toAxisAngle(axis, angle);
            double kp = HumanoidSettings::rootSpringGain;
            double kd = HumanoidSettings::rootDampingGain;
            // The root uses fixed gains; each bone uses the spring and damping gains set on it.
            if (!isRoot) {
                if (const Bone* bone = dynamic_cast<const Bone*>(node)) {
                    kp = bone->springGain;
                    kd = bone->dampingGain;
                }
            }
            const Vector3 springTorque = axis * static_cast<float>(kp * angle);
            Vector3 dampenTorque = p->angularVelocity() * static_cast<float>(kd);
            if (dampenTorque.length() > HumanoidSettings::maxDampingTorque) {
                // A damping torque longer than maxDampingTorque is rescaled to that length,
                // keeping its direction.
                dampenTorque = dampenTorque.direction() * HumanoidSettings::maxDampingTorque;
            }
            p->addTorque(springTorque + dampenTorque);
        }
    }

    for (int i = 0; i < node->children.size(); ++i) {
        const Bone* child = dynamic_cast<const Bone*>(node->children[i]);
        const Vector3 childOffset = child ? child->offset : Vector3(0, 0, 0);
        // Each child's position is its offset turned by the accumulated rotation and added to this
        // node's translation.
        driveToPose(node->children[i], pose, currRot, currRot * childOffset + currTrans, target);
    }
}

}  // namespace vosk
