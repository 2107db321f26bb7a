// The costliest BVH motion files of a chosen size: what the motion reader's
// memory rows, the BVH fuzz seeds and the reader cost benchmark are made of.
// Each is a skeleton and a MOTION section that the readers accept.
#pragma once

#include <cstddef>
#include <string>

namespace harness {

// Fewest bytes the files below are made in; a smaller size gives this many.
constexpr size_t WORST_BVH_MIN_BYTES = 256;

// A ROOT without channels and one JOINT with one rotation channel, whose name
// is a run of 'a's, over frames of one value ("0" and a line break each):
// bytes long in all. A reader that copies a bone's name into every frame pays
// the name's length times the frame count, so the bytes left after the fixed
// text are split as that costs most: half for the name (at most
// maxNameLength letters, the readers' limit), the rest for the frames.
std::string longBoneNameBVH(size_t bytes, size_t maxNameLength);

// A ROOT with one rotation channel and JOINTs without channels side by side
// ("b0", "b1", ...; at most maxJoints of them, the readers' bone limit less
// the ROOT), over frames of one value for the root: bytes long in all. A
// reader that keeps every bone's rotation in every frame pays the joint count
// times the frame count: half of the bytes go to the joints, the rest to the
// frames.
std::string bonesWithoutChannelsBVH(size_t bytes, int maxJoints);

// A skeleton of bones that all touch one another (a ROOT and short JOINTs
// side by side at its end; at most maxBones in all, the readers' bone limit)
// whose names ("b0aaa...", "b1aaa...") are as long as the bytes allow, at
// most maxNameLength letters each, and no frames: bytes long in all (what
// maxBones names of maxNameLength leave is line breaks at the end). A body
// that copies the name of each bone into the neighbour list of every bone it
// touches pays the bone count times the names, so the bones are as many as
// the bytes allow at twice their text without the name each.
std::string touchingLongNamedBonesBVH(size_t bytes, int maxBones, size_t maxNameLength);

}  // namespace harness
