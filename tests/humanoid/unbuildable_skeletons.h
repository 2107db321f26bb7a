// Skeletons that read but that no body can be built from, shared by the tests
// of the two body builders (the engine's humanoid and the game's skeleton-file
// character), which must refuse them alike: the file and the line of the bone
// at fault, then the reason.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/files.h"
#include "vosk/humanoid_skeleton.h"

namespace testsupport {

typedef std::vector<std::pair<std::string, std::string>> TextChanges;

// Writes at path the file base with the first occurrence of each from
// replaced by its to (each must be there); returns path.
inline std::string writeChangedFile(const std::string& base, const TextChanges& changes, const std::string& path) {
    std::string text = readFile(base);
    for (const auto& change : changes) {
        const size_t at = text.find(change.first);
        EXPECT_NE(at, std::string::npos) << base << " has no " << change.first;
        if (at != std::string::npos) text.replace(at, change.first.size(), change.second);
    }
    writeFile(path, text);
    return path;
}

struct UnbuildableSkeleton {
    const char* what;
    std::string file;
    // The whole message of the refusal.
    std::string message;
};

// The cases, each a fixture or data file changed by (from, to) replacements
// and written into folder (or, without changes, the file itself).
inline std::vector<UnbuildableSkeleton> unbuildableSkeletons(const std::string& folder) {
    struct Case {
        const char* what;
        std::string base;
        TextChanges changes;
        int line;
        std::string reason;
    };
    const std::string small = fixturePath("small.bvh");
    // small.bvh: Spine's name on line 6, Leg's on 15, Foot's on 19.
    const Case cases[] = {
        {"a bone named World", small, {{"JOINT Spine", "JOINT World"}}, 6, "a bone may not be named 'World'"},
        {"a bone with an empty name", small, {{"JOINT Spine", "JOINT \"\""}}, 6, "a bone may not be named ''"},
        {"an ASF bone named World", fixturePath("small.asf"),
         {{"name lowerback", "name World"}, {"rhipjoint lowerback", "rhipjoint World"}}, 44,
         "a bone may not be named 'World'"},
        // "Hips" + "Spine" and "Hip" + "sSpine" both make "HipsSpine".
        {"two bones making one joint name", small, {{"JOINT Leg", "JOINT Hip"}, {"JOINT Foot", "JOINT sSpine"}}, 19,
         "bone 'sSpine' makes the joint 'HipsSpine', which another bone already makes"},
        {"two bones of one name", small, {{"JOINT Foot", "JOINT Spine"}}, 19, "two bones are named 'Spine'"},
        {"the game's humanoid with two left knees", "mocap/archery.bvh", {{"JOINT RightKnee", "JOINT LeftKnee"}},
         126, "two bones are named 'LeftKnee'"},
        // The outer X has length 0 and no part: Y, its second child, would
        // hang from the inner X's part.
        {"a repeat hidden by a bone of length 0",
         std::string(VELMARIN_TEST_SOURCE_DIR) + "/robot_corpus/hidden_repeat.bvh", {}, 10,
         "two bones are named 'X'"},
        {"a bone named like the root part", small, {{"JOINT Leg", "JOINT root"}}, 15,
         "a bone may not be named 'root', the root's name"},
    };
    std::vector<UnbuildableSkeleton> skeletons;
    int n = 0;
    for (const Case& c : cases) {
        const std::string file =
            c.changes.empty() ? c.base
                              : writeChangedFile(c.base, c.changes,
                                                 folder + "/unbuildable" + std::to_string(n++) +
                                                     c.base.substr(c.base.rfind('.')));
        skeletons.push_back({c.what, file, file + ":" + std::to_string(c.line) + ": " + c.reason});
    }
    return skeletons;
}

// The message build is refused with, "built" when it is not.
inline std::string buildRefusal(const std::function<void()>& build) {
    try {
        build();
    } catch (const vosk::SkeletonFileError& e) {
        return e.what();
    }
    return "built";
}

}  // namespace testsupport
