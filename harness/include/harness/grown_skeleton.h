// A BVH skeleton grown by extra joints, as wide or as deep as asked: what the
// skeleton size limits are measured with (the skeleton size benchmark) and tested with.
#pragma once

#include <string>

namespace harness {

// bvh with count extra joints ("extra0", "extra1", ...) inserted right before
// the line "JOINT <before>", so they hang from that joint's parent. Each is a
// ball joint 0.1 up from its parent's end, with a bone 0.06 long straight up.
// nested false: all are siblings (a wide skeleton whose bones all overlap);
// nested true: each hangs from the one before (a chain count joints deep).
// The text is returned unchanged where bvh has no such line.
inline std::string grownSkeleton(const std::string& bvh, const std::string& before, int count, bool nested) {
    const size_t at = bvh.find("JOINT " + before + "\n");
    if (at == std::string::npos) return bvh;
    std::string joints;
    for (int i = 0; i < count; ++i) {
        joints += "JOINT extra" + std::to_string(i) + "\n{\nOFFSET 0 0.1 0\nCHANNELS 3 Zrotation Xrotation Yrotation\n";
        if (!nested || i == count - 1) joints += "End Site\n{\nOFFSET 0 0.06 0\n}\n";
        if (!nested) joints += "}\n";
    }
    if (nested) joints += std::string(count, '}') + "\n";
    std::string text = bvh;
    text.insert(at, joints);
    return text;
}

}  // namespace harness
