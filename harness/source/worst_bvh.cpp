#include "harness/worst_bvh.h"

#include <algorithm>

namespace harness {

namespace {

const std::string FRAME_TIME = "Frame Time: 0.0333333\n";

// The frame count whose "Frames: N" line and frames, at bytesPerFrame, fill
// left bytes best when the frames get share of what the digits leave.
size_t frameCountFor(size_t left, double share, size_t bytesPerFrame) {
    const size_t line = std::string("Frames: \n").size();
    size_t frames = 0;
    // The digits depend on the count: a few rounds settle it.
    for (int i = 0; i < 4; ++i) {
        const size_t used = line + std::to_string(frames).size();
        frames = left > used ? static_cast<size_t>(static_cast<double>(left - used) * share) / bytesPerFrame : 0;
    }
    return frames;
}

std::string motion(size_t frames) {
    std::string text = "MOTION\nFrames: " + std::to_string(frames) + "\n" + FRAME_TIME;
    text.reserve(text.size() + frames * 2);
    for (size_t f = 0; f < frames; ++f) text += "0\n";
    return text;
}

}  // namespace

std::string longBoneNameBVH(size_t bytes, size_t maxNameLength) {
    bytes = std::max(bytes, WORST_BVH_MIN_BYTES);
    const std::string head = "HIERARCHY\nROOT r\n{\nOFFSET 0 0 0\nCHANNELS 0\nJOINT ";
    const std::string tail = "\n{\nOFFSET 0 1 0\nCHANNELS 1 Xrotation\nEnd Site\n{\nOFFSET 0 1 0\n}\n}\n}\n";
    const size_t fixed = head.size() + tail.size() + std::string("MOTION\n").size() + FRAME_TIME.size();
    const size_t left = bytes - fixed;
    // The name takes half of what the fixed text leaves, up to the limit.
    const size_t name = std::max<size_t>(1, std::min(maxNameLength, left / 2));
    const double share = 1.0 - static_cast<double>(name) / static_cast<double>(left);
    const std::string frameText = motion(frameCountFor(left, share, 2));
    // The name takes the bytes the frames leave, up to the limit; a byte left
    // over is one more line break after the last frame.
    const size_t nameLength = std::min(std::max<size_t>(1, maxNameLength),
                                       bytes - head.size() - tail.size() - frameText.size());
    std::string text = head + std::string(nameLength, 'a') + tail + frameText;
    if (text.size() < bytes) text.append(bytes - text.size(), '\n');
    return text;
}

std::string bonesWithoutChannelsBVH(size_t bytes, int maxJoints) {
    bytes = std::max(bytes, WORST_BVH_MIN_BYTES);
    std::string text = "HIERARCHY\nROOT r\n{\nOFFSET 0 0 0\nCHANNELS 1 Xrotation\n";
    // The first joint is there whatever the size: the root needs a child.
    for (int j = 0; j < std::max(1, maxJoints); ++j) {
        const std::string joint =
            "JOINT b" + std::to_string(j) + "\n{\nOFFSET 0 1 0\nCHANNELS 0\nEnd Site\n{\nOFFSET 0 1 0\n}\n}\n";
        if (j > 0 && 2 * (text.size() + joint.size()) > bytes) break;
        text += joint;
    }
    text += "}\n";
    const size_t fixed = text.size() + std::string("MOTION\n").size() + FRAME_TIME.size();
    text += motion(frameCountFor(bytes > fixed ? bytes - fixed : 0, 1.0, 2));
    // A byte left over is one more line break after the last frame.
    if (text.size() < bytes) text.append(bytes - text.size(), '\n');
    return text;
}

std::string touchingLongNamedBonesBVH(size_t bytes, int maxBones, size_t maxNameLength) {
    bytes = std::max(bytes, WORST_BVH_MIN_BYTES);
    // Every JOINT starts 0.1 above the ROOT's start, at the ROOT bone's end,
    // and is 0.06 long: each bone's ends lie within 0.16 of every other's.
    const std::string rootHead = "HIERARCHY\nROOT ";
    const std::string rootTail = "\n{\nOFFSET 0 0 0\nCHANNELS 0\n";
    const std::string jointHead = "JOINT ";
    const std::string jointTail = "\n{\nOFFSET 0 0.1 0\nCHANNELS 0\nEnd Site\n{\nOFFSET 0 0.06 0\n}\n}\n";
    const std::string end = "}\nMOTION\nFrames: 0\n" + FRAME_TIME;
    const size_t fixed = rootHead.size() + rootTail.size() + end.size();
    const size_t left = bytes > fixed ? bytes - fixed : 0;
    // A joint's text without its name, and the shortest name ("b99").
    const size_t jointText = jointHead.size() + jointTail.size();
    const size_t shortest = 1 + std::to_string(std::max(2, maxBones)).size();
    const size_t bones = std::max<size_t>(
        2, std::min(static_cast<size_t>(std::max(2, maxBones)), left / (2 * (jointText + shortest))));
    // The names share what the joints' text leaves, alike.
    const size_t forNames = left > (bones - 1) * jointText ? left - (bones - 1) * jointText : 0;
    const size_t nameLength = std::max(shortest, std::min(maxNameLength, forNames / bones));
    const auto name = [&](size_t b) {
        std::string n = "b" + std::to_string(b);
        if (n.size() < nameLength) n.append(nameLength - n.size(), 'a');
        return n;
    };
    std::string text = rootHead + name(0) + rootTail;
    for (size_t b = 1; b < bones; ++b) text += jointHead + name(b) + jointTail;
    text += end;
    if (text.size() < bytes) text.append(bytes - text.size(), '\n');
    return text;
}

}  // namespace harness
