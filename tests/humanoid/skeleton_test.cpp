// The skeleton and motion readers: ASF, BVH hierarchy, AMC and BVH motion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "G3D/TextInput.h"
#include "G3D/debugAssert.h"
#include "G3D/fileutils.h"
#include "common/assertionrecorder.h"
#include "common/files.h"
#include "harness/grown_skeleton.h"
#include "common/mathexpect.h"
#include "common/oversizefiles.h"
#include "harness/resident_memory.h"
#include "harness/scratch_folder.h"
#include "harness/worst_bvh.h"
#include "vosk/humanoid_skeleton.h"

using namespace G3D;
using namespace vosk;

namespace {

using testsupport::fixturePath;
using testsupport::expectNear;
using testsupport::axisRotation;

// One degree in radians. Degree counts are multiplied by it to compare with angles the readers
// store in radians; for example, the femur's y limit of 10 degrees is checked as 10 * DEG.
const double DEG = toRadians(1.0);

// Tests take the whole text of a fixture, edit it with replaced, cutBefore or cutBeforeLast, and
// parse the result from a string source, so each malformed case differs from a known-good file in
// one place only.
std::string fixtureText(const std::string& name) { return testsupport::readFile(fixturePath(name)); }

// The text with the first occurrence of from replaced by to (which must exist).
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // Only the first match is replaced, so a later identical run of text in the fixture stays as
    // it was.
    const size_t at = text.find(from);
    // A missing pattern is recorded as a failure and the text comes back unchanged. The case then
    // reads the plain fixture instead of stopping the whole test.
    EXPECT_NE(at, std::string::npos) << "fixture lacks: " << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The text cut before the first occurrence of marker.
std::string cutBefore(const std::string& text, const std::string& marker) {
    // A missing marker gives npos, and substr(0, npos) returns the whole text. The cut then does
    // nothing, but the failed expectation reports it.
    const size_t at = text.find(marker);
    EXPECT_NE(at, std::string::npos);
    return text.substr(0, at);
}

// Records every failed assertion and lets the code go on.
class ReaderTest : public ::testing::Test {
protected:
    // Tests check asserts.failures after a successful read to prove that no debug assertion fired
    // while parsing. Assertions that fire during reads are gathered here instead of stopping the
    // run.
    testsupport::AssertionRecorder asserts;

    // Parses ASF text from memory under the name "test.asf", which is the prefix every expected
    // refusal message in these tests begins with. allowSlide is passed through to permit the
    // sliding "l" channel.
    SkeletonDescription asf(const std::string& text, bool allowSlide = false) {
        return readASFSkeleton(SkeletonSource::string("test.asf", text), allowSlide);
    }
    // Parses BVH text from memory under the name "test.bvh", which matches the file name the BVH
    // refusal messages are checked against.
    SkeletonDescription bvh(const std::string& text) {
        return readBVHSkeleton(SkeletonSource::string("test.bvh", text));
    }

    // Looks a bone up by name. On a miss the failure is recorded and bone 0 is returned, so the
    // checks that follow run on some bone instead of indexing with -1.
    const SkeletonBone& bone(const SkeletonDescription& d, const std::string& name) {
        const int i = d.findBone(name);
        EXPECT_GE(i, 0) << "no bone " << name;
        return d.bones[i < 0 ? 0 : i];
    }
};

// The text cut before the last occurrence of marker.
std::string cutBeforeLast(const std::string& text, const std::string& marker) {
    // Uses rfind, so only the final occurrence is cut away. For example, cutting before the last "
    // end\n" leaves the hierarchy block without its closing line.
    const size_t at = text.rfind(marker);
    EXPECT_NE(at, std::string::npos);
    return text.substr(0, at);
}

// --- ASF ---------------------------------------------------------------------

TEST_F(ReaderTest, ASFFixtureReadsBlocksUnitsBonesAndHierarchy) {
    // The reference read of the ASF fixture from disk. Every later ASF case edits this same text.
    const SkeletonDescription d = readASFSkeleton(SkeletonSource::file(fixturePath("small.asf")), false);
    EXPECT_TRUE(asserts.failures.empty());
    EXPECT_EQ(d.name, "TestFigure");
    // Channel codes as the tests use them: translations along x, y and z are 3, 4 and 5, and
    // rotations about x, y and z are 0, 1 and 2. The root line "TX TY TZ RX RY RZ" therefore reads
    // as 3 4 5 0 1 2.
    const int order[] = {3, 4, 5, 0, 1, 2};
    ASSERT_EQ(d.rootOrder.size(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d.rootOrder[i], order[i]);
    // The root position is not divided; its orientation is Rz * Ry * Rx.
    expectNear(d.rootFrame.translation, Vector3(1, 2, 3));
    expectNear(d.rootFrame.rotation, axisRotation(2, 30) * axisRotation(1, 20) * axisRotation(0, 10));

    // There are four bones. The hip's length of 2 comes from the written 30 divided by 15, the
    // same division every ASF length goes through.
    ASSERT_EQ(d.bones.size(), 4);
    const SkeletonBone& hip = bone(d, "lhipjoint");
    EXPECT_EQ(hip.id, 1);
    EXPECT_FLOAT_EQ(hip.length, 2.0f);  // 30 / 15
    expectNear(hip.direction, Vector3(0, -1, 0));
    expectNear(hip.rotation, axisRotation(2, 90));
    EXPECT_EQ(hip.order.size(), 0);

    const SkeletonBone& femur = bone(d, "lfemur");
    expectNear(femur.direction, Vector3(0, 0, 1));  // normalised
    EXPECT_FLOAT_EQ(femur.length, 1.0f);
    // dof rz ry: the order keeps the file order, the limits go to y then z.
    ASSERT_EQ(femur.order.size(), 2);
    EXPECT_EQ(femur.order[0], 2);
    EXPECT_EQ(femur.order[1], 1);
    // free is indexed x, y, z. "dof rz ry" leaves x fixed (0) and frees y and z (1), whatever
    // order the dof line names them in.
    EXPECT_EQ(femur.limit.free[0], 0);
    EXPECT_EQ(femur.limit.free[1], 1);
    EXPECT_EQ(femur.limit.free[2], 1);
    EXPECT_NEAR(femur.limit.lo.y, -10 * DEG, 1e-6);
    EXPECT_NEAR(femur.limit.hi.y, 10 * DEG, 1e-6);
    EXPECT_NEAR(femur.limit.lo.z, -20 * DEG, 1e-6);
    EXPECT_NEAR(femur.limit.hi.z, 20 * DEG, 1e-6);
    // An axis with no dof gets the unbounded range from minus to plus infinity instead of a finite
    // limit.
    EXPECT_TRUE(std::isinf(femur.limit.lo.x) && femur.limit.lo.x < 0);
    EXPECT_TRUE(std::isinf(femur.limit.hi.x) && femur.limit.hi.x > 0);

    // Hierarchy: the root's line names three children in order.
    ASSERT_EQ(d.rootChildren.size(), 3);
    EXPECT_EQ(d.bones[d.rootChildren[0]].name, "lhipjoint");
    EXPECT_EQ(d.bones[d.rootChildren[1]].name, "rhipjoint");
    EXPECT_EQ(d.bones[d.rootChildren[2]].name, "lowerback");
    // ROOT_PARENT marks a bone hung directly from the root. It is not an index into bones, and
    // rootChildren lists such bones in the order the root's hierarchy line names them.
    EXPECT_EQ(hip.parent, SkeletonBone::ROOT_PARENT);
    ASSERT_EQ(hip.children.size(), 1);
    EXPECT_EQ(d.bones[hip.children[0]].name, "lfemur");
    EXPECT_EQ(femur.parent, d.findBone("lhipjoint"));

    // Positions: the root's children start at the root position; a child
    // starts at its parent's start plus the parent's direction times length.
    expectNear(hip.start, Vector3(1, 2, 3));
    // A child of the root has offset zero because it starts at the root position (1,2,3).
    expectNear(hip.offset, Vector3(0, 0, 0));
    // Worked example: the femur's offset is the hip's direction (0,-1,0) times the hip's length 2,
    // which is (0,-2,0). Added to the hip's start (1,2,3), this gives the femur's start (1,0,3).
    expectNear(femur.offset, Vector3(0, -2, 0));
    expectNear(femur.start, Vector3(1, 0, 3));
}

TEST_F(ReaderTest, ASFRootOrderDecidesTheOrientationProduct) {
    // Each case swaps the root order line for another and gives the orientation expected from the
    // fixture's orientation values of 10, 20 and 30 degrees about x, y and z.
    struct Case {
        const char* order;
        Matrix3 expected;
    };
    // Rotations listed later multiply on the left: the full order gives Rz*Ry*Rx and "RZ RY RX"
    // gives Rx*Ry*Rz. An order that names only RY uses just the y angle of 20, and one without
    // rotations yields the identity. The angle for each axis is taken by axis, not by position in
    // the order.
    const Case cases[] = {
        {"TX TY TZ RX RY RZ", axisRotation(2, 30) * axisRotation(1, 20) * axisRotation(0, 10)},
        {"RZ RY RX", axisRotation(0, 10) * axisRotation(1, 20) * axisRotation(2, 30)},
        {"RY TX", axisRotation(1, 20)},
        {"TX TY TZ", Matrix3::identity()},
    };
    const std::string base = fixtureText("small.asf");
    for (const Case& c : cases) {
        // Labels any failure with the order being tried, since all four cases share one loop.
        SCOPED_TRACE(c.order);
        const SkeletonDescription d = asf(replaced(base, "TX TY TZ RX RY RZ", c.order));
        expectNear(d.rootFrame.rotation, c.expected);
    }
    EXPECT_TRUE(asserts.failures.empty());
}

TEST_F(ReaderTest, ASFAngleUnitOtherThanDegLeavesRadians) {
    // Any angle unit other than "deg" leaves the numbers as written. The limits stay -10 and 20,
    // and the hip axis of 90 becomes 90 radians about z.
    const SkeletonDescription d = asf(replaced(fixtureText("small.asf"), "angle deg", "angle rad"));
    const SkeletonBone& femur = bone(d, "lfemur");
    EXPECT_FLOAT_EQ(femur.limit.lo.y, -10.0f);
    EXPECT_FLOAT_EQ(femur.limit.hi.z, 20.0f);
    expectNear(bone(d, "lhipjoint").rotation, Matrix3::fromAxisAngle(Vector3(0, 0, 1), 90.0f));
    // Only angles depend on the unit; the length 30 is still divided by 15 to give 2.
    EXPECT_FLOAT_EQ(bone(d, "lhipjoint").length, 2.0f);  // lengths are divided whatever the unit
}

TEST_F(ReaderTest, CommentsHashAndBlockKeptSlashSlashIsNoComment) {
    const std::string base = fixtureText("small.asf");
    // "//" is no comment: the ":" after it still opens the version block.
    SkeletonDescription d = asf(replaced(base, ":version 1.10", "// :version 1.10"));
    EXPECT_EQ(d.name, "TestFigure");
    // '#' hides the rest of the line wherever it stands.
    d = asf(replaced(base, "length 7.5", "length 7.5 # length 99"));
    EXPECT_FLOAT_EQ(bone(d, "rhipjoint").length, 0.5f);
    // A block comment inside the value line is skipped the same way, leaving the same 7.5 and 0.5.
    d = asf(replaced(base, "length 7.5", "length /* 99 */ 7.5"));
    EXPECT_FLOAT_EQ(bone(d, "rhipjoint").length, 0.5f);
    EXPECT_TRUE(asserts.failures.empty());
}

TEST_F(ReaderTest, ASFSlidingChannelOnlyWhenAllowed) {
    const std::string base = fixtureText("small.asf");
    // Turns lowerback's single rotation into a single slide with a limit pair that would be a tiny
    // angle if it were converted. This shows the pair is kept raw.
    const std::string sliding = replaced(base, "dof rx\n     limits (-45 45)", "dof l\n     limits (-0.5 0.25)");
    const SkeletonDescription d = asf(sliding, true);
    const SkeletonBone& b = bone(d, "lowerback");
    ASSERT_EQ(b.order.size(), 1);
    EXPECT_EQ(b.order[0], CHANNEL_SLIDE);
    // A slide frees no rotation axis, so all three free flags stay 0.
    EXPECT_EQ(b.limit.free[0] + b.limit.free[1] + b.limit.free[2], 0);
    // The slide's pair is taken raw, even with degrees.
    EXPECT_FLOAT_EQ(b.limit.slideLo, -0.5f);
    EXPECT_FLOAT_EQ(b.limit.slideHi, 0.25f);
    // A slide among rotations: the pair at the slide's index is the slide's.
    const SkeletonDescription mixed =
        asf(replaced(base, "dof rx\n     limits (-45 45)", "dof rx l\n     limits (-45 45) (1 2)"), true);
    EXPECT_FLOAT_EQ(bone(mixed, "lowerback").limit.slideHi, 2.0f);
    EXPECT_NEAR(bone(mixed, "lowerback").limit.hi.x, 45 * DEG, 1e-6);
    // The root order takes L as the slide.
    EXPECT_EQ(asf(replaced(base, "TX TY TZ RX RY RZ", "TX L"), true).rootOrder.last(), CHANNEL_SLIDE);
    EXPECT_TRUE(asserts.failures.empty());
    // Without the slide "l" ends the dof list and is an unknown key.
    try {
        asf(sliding, false);
        ADD_FAILURE() << "accepted";
    } catch (const SkeletonFileError& e) {
        EXPECT_EQ(e.reason(), "bone 'lowerback': Unknown symbol: 'l' (not a bone key)");
        EXPECT_EQ(e.line(), 48);
    }
}

TEST_F(ReaderTest, ASFBoneLengthOfZeroOrLessIsKeptForTheBodyBuilders) {
    const std::string base = fixtureText("small.asf");
    // A zero or negative length is kept, divided by 15 like any other: 0 stays 0 and -3 becomes
    // -0.2. It is left to the code that builds bodies to deal with.
    for (const double length : {0.0, -3.0}) {
        const SkeletonDescription d = asf(replaced(base, "length 3\n", "length " + std::to_string(length) + "\n"));
        EXPECT_FLOAT_EQ(bone(d, "lowerback").length, static_cast<float>(length / 15));
    }
    EXPECT_TRUE(asserts.failures.empty());
}

TEST_F(ReaderTest, MalformedASFIsRefusedWithFileAndLine) {
    const std::string base = fixtureText("small.asf");
    // Each case holds a label, the broken text, a part of the expected reason, and the expected
    // line (0 means the line is not checked).
    struct Case {
        const char* what;
        std::string text;
        const char* reason;  // part of the message
        int line;            // 0: not checked
    };
    // Truncating the file, emptying it, naming unknown or cyclic bones, giving extra limit pairs,
    // putting blocks out of order, using unknown keys, translation channels, a zero direction with
    // a length, a control byte or a number as a name: each must raise SkeletonFileError. An empty
    // text fails at the very first block, ":version".
    const Case cases[] = {
        {"truncated before the hierarchy", cutBefore(base, ":hierarchy"), "before the block \":hierarchy\"", 0},
        {"truncated inside the hierarchy", cutBeforeLast(base, "  end\n"), "inside the hierarchy", 0},
        {"empty text", "", "before the block \":version\"", 0},
        {"unknown child", replaced(base, "lhipjoint lfemur", "lhipjoint lfemurX"), "unknown bone 'lfemurX'", 54},
        {"unknown parent", replaced(base, "lhipjoint lfemur", "nobody lfemur"), "unknown bone 'nobody'", 54},
        {"cyclic", replaced(base, "lhipjoint lfemur", "lhipjoint lfemur\n    lfemur lhipjoint"), "cyclic", 0},
        {"self parent", replaced(base, "lhipjoint lfemur", "lhipjoint lhipjoint"), "cyclic", 54},
        {"long limits", replaced(base, "limits (-45 45)", "limits (-45 45) (1 2)"), "more \"limits\" pairs", 49},
        {"limits before dof", replaced(base, "dof rx\n     limits (-45 45)", "limits (-45 45)\n     dof rx"),
         "more \"limits\" pairs", 0},
        {"block out of order", replaced(base, ":units", ":unites"), "expected the block \":units\", found \":unites\"",
         0},
        {"unknown bone key", replaced(base, "     name lowerback", "     colour name lowerback"),
         "Unknown symbol: 'colour'", 44},
        {"translation channel", replaced(base, "dof rx\n", "dof tx\n"),
         "bone 'lowerback': Humanoid only support rotations joints", 48},
        {"zero direction with a length", replaced(base, "direction 0 1 0", "direction 0 0 0"),
         "bone 'lowerback' has a length but its direction is 0 0 0", 42},
        {"control byte as a name", replaced(base, "lhipjoint lfemur", "lhipjoint \x1b"), "unknown bone '\\x1B'", 54},
        {"number as a parent", replaced(base, "lhipjoint lfemur", "lhipjoint lfemur\n    7 lfemur"),
         "a number '7' where a bone name was expected", 55},
    };
    // One loop checks every case. A case that parses without throwing counts as a failure through
    // ADD_FAILURE.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            asf(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const SkeletonFileError& e) {
            // The file name is kept separately from the message, and what() starts with it
            // followed by a colon. That is why the position of "test.asf:" is expected to be 0.
            EXPECT_EQ(e.fileName(), "test.asf");
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find("test.asf:"), 0u) << e.what();
            if (c.line) {
                EXPECT_EQ(e.line(), c.line) << e.what();
            }
        }
    }
}

TEST_F(ReaderTest, TruncatedBoneRaisesTheTokenizerError) {
    // Some truncations surface as G3D tokenizer exceptions instead of SkeletonFileError. Cutting
    // inside a bone leaves a token of the wrong kind, and "weight" where "mass" is read gives
    // WrongSymbol.
    const std::string base = fixtureText("small.asf");
    EXPECT_THROW(asf(cutBefore(base, "     name lfemur")), TextInput::WrongTokenType);
    EXPECT_THROW(asf(replaced(base, "mass 1.0", "weight 1.0")), TextInput::WrongSymbol);
}

TEST_F(ReaderTest, MissingFileThrows) {
    // A path that does not exist must throw, but these tests do not fix which exception type.
    EXPECT_ANY_THROW(readASFSkeleton(SkeletonSource::file("no/such/file.asf"), false));
}

TEST_F(ReaderTest, FilesLargerThan2GBAreRefusedUnread) {
    // The scratch folder holds sparse files, which report a size over 2 GB while taking almost no
    // disk space.
    const std::string dir = harness::makeScratchFolder("skeleton_test");
    // Built from the ASF fixture and shared by both motion readers. Each reader gets a channel set
    // it would accept, so only the file size can cause the refusal.
    const MotionChannels channels =
        MotionChannels::fromSkeleton(readASFSkeleton(SkeletonSource::file(fixturePath("small.asf")), false));
    struct Case {
        const char* file;
        std::function<void(const SkeletonSource&)> read;
    };
    const Case cases[] = {
        {"huge.asf", [](const SkeletonSource& s) { readASFSkeleton(s, false); }},
        {"huge.bvh", [](const SkeletonSource& s) { readBVHSkeleton(s); }},
        {"huge.amc", [&](const SkeletonSource& s) { readAMCMotion(s, channels); }},
        {"motion.bvh", [&](const SkeletonSource& s) { readBVHMotion(s, channels); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Every case makes a fresh oversize file, so each reader is tested on its own path.
        const std::string path = testsupport::makeSparseFile(dir + "/" + c.file);
        // The count of bytes read before the attempt. After the attempt the difference must stay
        // under the allowed slack, which proves the refusal comes from the size alone and no
        // contents were read.
        const long long before = testsupport::bytesReadSoFar();
        try {
            c.read(SkeletonSource::file(path));
            ADD_FAILURE() << "an oversize file was read";
        } catch (const FileRefused& e) {
            EXPECT_EQ(std::string(e.what()), "File larger than 2 GB: \"" + path + "\"");
        }
        EXPECT_LT(testsupport::bytesReadSoFar() - before, testsupport::UNREAD_SLACK_BYTES);
    }
}

// --- BVH hierarchy -----------------------------------------------------------------

TEST_F(ReaderTest, BVHFixtureGivesIdsChannelsOffsetsAndLengths) {
    // For BVH the skeleton's name is the path it was read from, whereas an ASF skeleton takes its
    // name from the file.
    const std::string name = fixturePath("small.bvh");
    const SkeletonDescription d = readBVHSkeleton(SkeletonSource::file(name));
    EXPECT_TRUE(asserts.failures.empty());
    EXPECT_EQ(d.name, name);
    expectNear(d.rootFrame.translation, Vector3(0, 0.5f, 0));
    // The root's channels read Xposition Yposition Zposition Zrotation Xrotation Yrotation, which
    // map to 3 4 5 2 0 1. They are stored in rootOrder, so Hips itself has 0 channels.
    const int rootOrder[] = {3, 4, 5, 2, 0, 1};
    ASSERT_EQ(d.rootOrder.size(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d.rootOrder[i], rootOrder[i]);

    struct Expected {
        const char* name;
        int id;
        int channels;
        Vector3 start;
        Vector3 direction;
        float length;
    };
    // Ids count from 1 in file order. Hips takes its direction and length 0.3 from its first
    // child, Spine, only. Spine starts at 0.5 + 0.3 = 0.8 and takes 0.2 from its End Site. Foot
    // starts at Leg's (0.1,0.4,0) plus (0,-1,0) times 0.4, which is (0.1,0,0).
    const Expected expected[] = {
        {"Hips", 1, 0, Vector3(0, 0.5f, 0), Vector3(0, 1, 0), 0.3f},   // from its first child only
        {"Spine", 2, 3, Vector3(0, 0.8f, 0), Vector3(0, 1, 0), 0.2f},  // from its End Site
        {"Leg", 3, 1, Vector3(0.1f, 0.4f, 0), Vector3(0, -1, 0), 0.4f},
        {"Foot", 4, 2, Vector3(0.1f, 0, 0), Vector3(0, 0, 1), 0.1f},
    };
    ASSERT_EQ(d.bones.size(), 4);
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        const SkeletonBone& b = bone(d, e.name);
        EXPECT_EQ(b.id, e.id);
        EXPECT_EQ(b.order.size(), e.channels);
        expectNear(b.start, e.start);
        expectNear(b.direction, e.direction);
        EXPECT_NEAR(b.length, e.length, 1e-6);
        // Every BVH bone has all three rotation axes free, whatever its channel count.
        EXPECT_EQ(b.limit.free[0] + b.limit.free[1] + b.limit.free[2], 3);
    }
    expectNear(bone(d, "Hips").offset, Vector3(0, 0, 0));
    // Leg's offset (0.1,-0.1,0) is its position relative to Hips' start (0,0.5,0), which gives
    // Leg's start (0.1,0.4,0).
    expectNear(bone(d, "Leg").offset, Vector3(0.1f, -0.1f, 0));
    ASSERT_EQ(d.rootChildren.size(), 1);
    const SkeletonBone& hips = bone(d, "Hips");
    EXPECT_EQ(d.bones[d.rootChildren[0]].name, "Hips");
    EXPECT_EQ(hips.parent, SkeletonBone::ROOT_PARENT);
    // Children keep file order: Spine is read before Leg.
    ASSERT_EQ(hips.children.size(), 2);
    EXPECT_EQ(d.bones[hips.children[0]].name, "Spine");
    EXPECT_EQ(d.bones[hips.children[1]].name, "Leg");
    EXPECT_EQ(bone(d, "Foot").parent, d.findBone("Leg"));
}

TEST_F(ReaderTest, BVHChannelWordsMapToCodes) {
    const std::string base = fixtureText("small.bvh");
    struct Case {
        const char* channels;
        std::vector<int> codes;
    };
    // Each word maps to its code independently of position, so the order list mirrors the file.
    // "CHANNELS 0" gives an empty order.
    const Case cases[] = {
        {"CHANNELS 3 Zrotation Xrotation Yrotation", {2, 0, 1}},
        {"CHANNELS 3 Xrotation Yrotation Zrotation", {0, 1, 2}},
        {"CHANNELS 6 Zposition Yposition Xposition Yrotation Xrotation Zrotation", {5, 4, 3, 1, 0, 2}},
        {"CHANNELS 0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        const SkeletonDescription d = bvh(replaced(base, "CHANNELS 3 Zrotation Xrotation Yrotation", c.channels));
        const SkeletonBone& spine = bone(d, "Spine");
        ASSERT_EQ(spine.order.size(), static_cast<int>(c.codes.size()));
        for (size_t i = 0; i < c.codes.size(); ++i) EXPECT_EQ(spine.order[static_cast<int>(i)], c.codes[i]);
    }
    EXPECT_TRUE(asserts.failures.empty());
}

TEST_F(ReaderTest, MalformedBVHIsRefused) {
    const std::string base = fixtureText("small.bvh");
    // The hierarchy alone, with everything from MOTION on removed, used as the base for the
    // truncation cases.
    const std::string hierarchy = cutBefore(base, "MOTION");
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    // Missing closing braces, a cut CHANNELS list, a ROOT with no name, and an unknown channel
    // word must each be refused as SkeletonFileError with the given part of the reason.
    const Case cases[] = {
        {"missing closing braces", cutBefore(hierarchy, "  }\n}\n"), "closing '}'"},
        {"truncated channel list", cutBefore(base, "Xrotation Yrotation\n    End"), "inside a CHANNELS list"},
        {"no joint name", "HIERARCHY ROOT", "joint name"},
        {"unknown channel", replaced(base, "CHANNELS 1 Xrotation", "CHANNELS 1 Wrotation"),
         "Unknown symbol: 'Wrotation'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            bvh(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const SkeletonFileError& e) {
            EXPECT_EQ(e.fileName(), "test.bvh");
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.what();
        }
    }
    // A joint without End Site and without children, and a missing word.
    EXPECT_THROW(bvh(replaced(base, "End Site\n      {\n        OFFSET 0 0 0.1\n      }\n", "")),
                 TextInput::WrongSymbol);
    EXPECT_THROW(bvh(replaced(base, "HIERARCHY", "HIERARCHIE")), TextInput::WrongSymbol);
}

// --- Refusals common to every reader --------------------------------------------

// What a reader refuses text with: the whole message, file and line included.
std::string refusal(const std::function<void()>& read) {
    try {
        read();
    } catch (const SkeletonFileError& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("another error: ") + e.what();
    }
    return "accepted";
}

// A reading and the whole message it is refused with ("accepted" for none).
struct RefusalCase {
    // The label printed when the case fails.
    const char* what;
    // The read to attempt; it captures whatever text or channels the case needs.
    std::function<void()> read;
    // The full expected what(), including file name and line, or "accepted".
    std::string message;
};

// Compares each case's outcome with its message and keeps going after a mismatch, so one call
// reports every failing case.
void expectRefusals(const std::vector<RefusalCase>& cases) {
    for (const RefusalCase& c : cases) {
        EXPECT_EQ(refusal(c.read), c.message) << c.what;
    }
}

TEST_F(ReaderTest, RefusalsKeepTheReadersOwnWordsBesideFileAndLine) {
    const std::string asfText = fixtureText("small.asf");
    const std::string bvhText = fixtureText("small.bvh");
    // The same tx channel is refused in different words depending on allowSlide. The humanoid
    // reading allows rotations only, while the game's reading also names sliding joints.
    const std::string translation = replaced(asfText, "dof rx\n", "dof tx\n");
    expectRefusals({
        {"unknown bone key", [&] { asf(replaced(asfText, "     direction 0 1 0", "     colour 0 1 0")); },
         "test.asf:45: bone 'lowerback': Unknown symbol: 'colour' (not a bone key)"},
        {"translation in the humanoid's dof", [&] { asf(translation); },
         "test.asf:48: bone 'lowerback': Humanoid only support rotations joints; the channel \"tx\" is a "
         "translation"},
        {"translation in the game's dof", [&] { asf(translation, true); },
         "test.asf:48: bone 'lowerback': ASF only has rotation (r) and sliding (l) joints; the channel \"tx\" is a "
         "translation"},
        {"unknown BVH channel", [&] { bvh(replaced(bvhText, "CHANNELS 1 Xrotation", "CHANNELS 1 Wrotation")); },
         "test.bvh:18: Unknown symbol: 'Wrotation' (not a channel)"},
    });
    EXPECT_TRUE(asserts.failures.empty());
}

// A BVH file cannot list a joint twice: each JOINT block stands inside the
// one block of its parent.
TEST_F(ReaderTest, ASFBoneListedUnderTwoParentsIsRefusedOnItsLaterLine) {
    // Hierarchy lines are read in file order. A bone named under a second parent is refused on the
    // later line, and the message names both parents and the earlier line.
    const std::string base = fixtureText("small.asf");
    // small.asf lists the root's children on line 53 and lfemur under lhipjoint on line 54.
    const auto asfWith = [&](const std::string& lines) {
        return [=] { asf(replaced(base, "lhipjoint lfemur", lines)); };
    };
    const std::string seed = std::string(VELMARIN_TEST_SOURCE_DIR) + "/robot_corpus/two_parents.asf";
    // Cases include a second parent, a second parent named first, a repeated child of the root, a
    // child listed twice under one parent, loops, a repeated parent line (which is accepted), and
    // the seed file where each bone of a level hangs under both bones above.
    expectRefusals({
        {"a second parent", asfWith("lhipjoint lfemur\n    rhipjoint lfemur"),
         "test.asf:55: bone 'lfemur' has a second parent in the hierarchy: 'rhipjoint' here, 'lhipjoint' on line 54"},
        // The lines are taken in file order, not in the order of their parents' names.
        {"a second parent named first", asfWith("rhipjoint lfemur\n    lhipjoint lfemur"),
         "test.asf:55: bone 'lfemur' has a second parent in the hierarchy: 'lhipjoint' here, 'rhipjoint' on line 54"},
        {"a child of the root listed again", asfWith("lhipjoint lfemur lowerback"),
         "test.asf:54: bone 'lowerback' has a second parent in the hierarchy: 'lhipjoint' here, 'root' on line 53"},
        {"twice under one parent", asfWith("lhipjoint lfemur lfemur"),
         "test.asf:54: the hierarchy lists bone 'lfemur' twice under 'lhipjoint'"},
        // A second parent at or below the bone closes a loop.
        {"a second parent below the bone", asfWith("lhipjoint lfemur\n    lfemur lhipjoint"),
         "test.asf:55: the hierarchy is cyclic: bone 'lhipjoint' is its own ancestor"},
        {"the bone its own second parent", asfWith("lhipjoint lhipjoint"),
         "test.asf:54: the hierarchy is cyclic: bone 'lhipjoint' is its own ancestor"},
        // A later line for the same parent replaces the earlier: lfemur is listed once.
        {"a parent's line repeated", asfWith("lhipjoint lfemur\n    lhipjoint lfemur"), "accepted"},
        // The robot fuzzer's seed: two bones of length 0 per level, each under
        // both bones of the level above.
        {"two bones per level under both above", [&] { readASFSkeleton(SkeletonSource::file(seed), false); },
         seed + ":74: bone 'a1' has a second parent in the hierarchy: 'b0' here, 'a0' on line 73"},
    });
    EXPECT_TRUE(asserts.failures.empty());
}

// A number that overflows a float is refused at the line where it is written. This applies to ASF
// positions, directions, lengths and limits, BVH offsets, channel counts and motion values, and
// AMC values. 9e99 shows that AMC values are held to the float range too.
TEST_F(ReaderTest, NumbersTooLargeForAFloatAreRefusedLikeNanAndInf) {
    const std::string asfText = fixtureText("small.asf");
    const std::string bvhText = fixtureText("small.bvh");
    const std::string amcText = fixtureText("small.amc");
    const MotionChannels asfChannels = MotionChannels::fromSkeleton(asf(asfText));
    const MotionChannels bvhChannels = MotionChannels::fromSkeleton(bvh(bvhText));
    expectRefusals({
        {"ASF root position", [&] { asf(replaced(asfText, "position 1 2 3", "position 1 2e39 3")); },
         "test.asf:13: the number '2e39' is too large"},
        {"ASF direction", [&] { asf(replaced(asfText, "direction 0 1 0", "direction 0 1e39 0")); },
         "test.asf:45: the number '1e39' is too large"},
        {"ASF length", [&] { asf(replaced(asfText, "length 3\n", "length 1e999\n")); },
         "test.asf:46: the number '1e999' is too large"},
        {"ASF limit", [&] { asf(replaced(asfText, "limits (-45 45)", "limits (-45 -1e39)")); },
         "test.asf:49: the number '-1e39' is too large"},
        {"BVH OFFSET", [&] { bvh(replaced(bvhText, "OFFSET 0 0.3 0", "OFFSET 0 1e39 0")); },
         "test.bvh:8: the number '1e39' is too large"},
        {"BVH channel count", [&] { bvh(replaced(bvhText, "CHANNELS 1 Xrotation", "CHANNELS 1e39 Xrotation")); },
         "test.bvh:18: the number '1e39' is too large"},
        {"BVH motion value",
         [&] { readBVHMotion(SkeletonSource::string("test.bvh", replaced(bvhText, "  45  0 0", "  45  1e39 0")),
                             bvhChannels); },
         "test.bvh:36: the number '1e39' is too large"},
        {"AMC value",
         [&] { readAMCMotion(SkeletonSource::string("test.amc", replaced(amcText, "lfemur 90 0", "lfemur 9e99 0")),
                             asfChannels); },
         "test.amc:6: the number '9e99' is too large"},
    });
    // The largest float is still a number.
    EXPECT_EQ(refusal([&] { bvh(replaced(bvhText, "OFFSET 0 0.5 0", "OFFSET 0 3.4e38 0")); }), "accepted");
    EXPECT_TRUE(asserts.failures.empty());
}

TEST_F(ReaderTest, SkeletonsReachingFartherThanThePhysicsHoldsAreRefused) {
    const std::string asfText = fixtureText("small.asf");
    const std::string bvhText = fixtureText("small.bvh");
    // Spine's OFFSET and End Site, and the ASF lowerback's length (divided by 15).
    const auto spine = [&](const std::string& offset, const std::string& end) {
        return [=] {
            bvh(replaced(replaced(bvhText, "OFFSET 0 0.3 0", "OFFSET " + offset), "OFFSET 0 0.2 0", "OFFSET " + end));
        };
    };
    // The ASF length is divided by 15 before the reach check. A written 3e9 is 2e8 units and is
    // refused, while 1.5e9 is 1e8 and is accepted.
    const auto lowerback = [&](const std::string& length) {
        return [=] { asf(replaced(asfText, "length 3\n", "length " + length + "\n")); };
    };
    // Reach is summed along the bones, not taken as a straight line. An offset of 1e8 followed by
    // an End Site of -1e8 ends back near the root, yet it is refused at the End Site, while 1e8
    // followed by 3e7 is accepted. The ROOT's own OFFSET is not counted, so 1e30 there is
    // accepted.
    expectRefusals({
        {"a joint at 1e20", spine("0 1e20 0", "0 0.2 0"),
         "test.bvh:8: joint 'Spine' lies more than 134217728 units from the root along the bones"},
        {"a joint at 1e30", spine("1e30 0 0", "0 0.2 0"),
         "test.bvh:8: joint 'Spine' lies more than 134217728 units from the root along the bones"},
        {"an End Site beyond", spine("0 1e8 0", "0 -1e8 0"),
         "test.bvh:12: the End Site of 'Spine' lies more than 134217728 units from the root along the bones"},
        {"within reach", spine("0 1e8 0", "0 3e7 0"), "accepted"},
        // Far from the root is fine: the ROOT's OFFSET places the skeleton.
        {"root far away", [&] { bvh(replaced(bvhText, "OFFSET 0 0.5 0", "OFFSET 1e30 0 0")); }, "accepted"},
        {"an ASF bone too long", lowerback("3e9"),
         "test.asf:53: the end of bone 'lowerback' lies more than 134217728 units from the root along the bones"},
        {"an ASF bone within reach", lowerback("1.5e9"), "accepted"},
    });
    EXPECT_TRUE(asserts.failures.empty());
}

// The line (from 1) on which needle first starts in text.
int lineOf(const std::string& text, const std::string& needle) {
    // On a miss, the failure is recorded and std::min keeps the count inside the text, so every
    // newline is counted instead of reading past the end.
    const size_t at = text.find(needle);
    EXPECT_NE(at, std::string::npos) << needle;
    // Lines are counted from 1. A needle on the third line has two newlines before it, which gives
    // 1 + 2 = 3.
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + std::min(at, text.size()), '\n'));
}

// small.asf with count extra bones ("extra0", ...), 0.1 long straight up:
// all hanging from the root (nested false) or a chain below lowerback.
std::string grownASF(const std::string& asf, int count, bool nested) {
    // bones collects the extra bone blocks, and hierarchy collects what is appended to the root's
    // hierarchy line.
    std::string bones, hierarchy;
    for (int i = 0; i < count; ++i) {
        // Ids start at 100, away from the fixture's own ids. Each extra bone has length 1.5, which
        // is 0.1 after dividing by 15.
        const std::string name = "extra" + std::to_string(i);
        bones += "  begin\n id " + std::to_string(100 + i) + "\n name " + name +
                 "\n direction 0 1 0\n length 1.5\n axis 0 0 0 XYZ\n dof rx\n  end\n";
        // Wide: more names on the root's line; deep: a line per parent below it.
        const std::string parent = i == 0 ? "lowerback" : "extra" + std::to_string(i - 1);
        hierarchy += nested ? "\n    " + parent + " " + name : " " + name;
    }
    const std::string rootLine = "root lhipjoint rhipjoint lowerback";
    // The extra blocks go just before ":hierarchy", after the fixture's bones. The links are
    // appended to the root's line, either as more names on it or as further lines below it.
    return replaced(replaced(asf, ":hierarchy", bones + ":hierarchy"), rootLine, rootLine + hierarchy);
}

TEST_F(ReaderTest, SkeletonsPastTheBoneDepthOrNameLengthLimitsAreRefused) {
    // These limits come from SkeletonFiles, so the cases follow them if they change: each size is
    // tried at the limit and one past it.
    const int maxBones = SkeletonFiles::maxBones, maxDepth = SkeletonFiles::maxDepth;
    const std::string asfText = fixtureText("small.asf");
    const std::string bvhText = fixtureText("small.bvh");
    // Extra BVH joints beside Spine (all one level down), or a chain starting
    // there; either way read before Leg and Foot, so Foot is the bone too many.
    const int bvhWide = maxBones - bvh(bvhText).bones.size();
    const auto wideBVH = [&](int extra) { return harness::grownSkeleton(bvhText, "Leg", extra, false); };
    const auto deepBVH = [&](int extra) { return harness::grownSkeleton(bvhText, "Leg", extra, true); };
    const std::string bvhWidePast = wideBVH(bvhWide + 1);
    const std::string bvhDeepPast = deepBVH(maxDepth + 1);
    // Extra ASF bones after the others; lowerback hangs from the root, so the
    // chain below it starts one level down.
    const int asfWide = maxBones - asf(asfText).bones.size();
    const std::string asfWidePast = grownASF(asfText, asfWide + 1, false);
    // lowerback already sits one level below the root, so maxDepth - 1 chained extras reach the
    // depth limit, and maxDepth extras go one level past it.
    const std::string asfDeepPast = grownASF(asfText, maxDepth, true);
    const auto at = [](const std::string& file, int line, const std::string& reason) {
        return file + ":" + std::to_string(line) + ": " + reason;
    };
    // Only the reason is fixed. at() adds the file and line each case expects.
    const std::string tooMany = "the skeleton has more than " + std::to_string(maxBones) + " bones";
    const std::string tooDeep = "the hierarchy is deeper than " + std::to_string(maxDepth);
    // Leg (BVH, line 15) and lowerback (ASF, named on line 44 and listed on
    // 53) renamed to a run of 'a's; the refusal quotes the name's start.
    const size_t maxName = static_cast<size_t>(SkeletonFiles::maxBoneNameLength);
    // A name made only of 'a', of the given length.
    const auto longName = [](size_t length) { return std::string(length, 'a'); };
    const auto legNamed = [&](size_t length) { return replaced(bvhText, "JOINT Leg", "JOINT " + longName(length)); };
    // An ASF name must change in both places: in the bone's "name" entry and on the hierarchy line
    // that lists it, or the hierarchy would name an unknown bone.
    const auto lowerbackNamed = [&](size_t length) {
        return replaced(replaced(asfText, "name lowerback", "name " + longName(length)), "rhipjoint lowerback",
                        "rhipjoint " + longName(length));
    };
    // The message quotes the first 80 characters of the name followed by "...", never the whole
    // name.
    const std::string tooLong = "the bone name '" + longName(80) + "...' is longer than " +
                                std::to_string(SkeletonFiles::maxBoneNameLength) + " characters";
    // The BVH fuzzers' seed of one long bone name copied into every frame.
    const std::string longNameSeed =
        std::string(VELMARIN_TEST_SOURCE_DIR) + "/robot_corpus/long_bone_name_over_frames.bvh";
    expectRefusals({
        {"a BVH joint name at the length limit", [&] { bvh(legNamed(maxName)); }, "accepted"},
        {"a BVH joint name one past", [&] { bvh(legNamed(maxName + 1)); }, at("test.bvh", 15, tooLong)},
        {"a BVH ROOT name one past", [&] { bvh(replaced(bvhText, "ROOT Hips", "ROOT " + longName(maxName + 1))); },
         at("test.bvh", 2, tooLong)},
        {"the long-name seed", [&] { readBVHSkeleton(SkeletonSource::file(longNameSeed)); },
         at(longNameSeed, 6, tooLong)},
        {"an ASF bone name at the length limit", [&] { asf(lowerbackNamed(maxName)); }, "accepted"},
        {"an ASF bone name one past", [&] { asf(lowerbackNamed(maxName + 1)); }, at("test.asf", 44, tooLong)},
        {"a wide BVH at the bone limit", [&] { bvh(wideBVH(bvhWide)); }, "accepted"},
        {"a wide BVH one bone past", [&] { bvh(bvhWidePast); },
         at("test.bvh", lineOf(bvhWidePast, "JOINT Foot"), tooMany)},
        {"a deep BVH at the depth limit", [&] { bvh(deepBVH(maxDepth)); }, "accepted"},
        {"a deep BVH one level past", [&] { bvh(bvhDeepPast); },
         at("test.bvh", lineOf(bvhDeepPast, "JOINT extra" + std::to_string(maxDepth)), tooDeep + " joints")},
        {"a wide ASF at the bone limit", [&] { asf(grownASF(asfText, asfWide, false)); }, "accepted"},
        // The line of the bone's "begin", two above its name.
        {"a wide ASF one bone past", [&] { asf(asfWidePast); },
         at("test.asf", lineOf(asfWidePast, "name extra" + std::to_string(asfWide)) - 2, tooMany)},
        {"a deep ASF at the depth limit", [&] { asf(grownASF(asfText, maxDepth - 1, true)); }, "accepted"},
        // The hierarchy line that hangs the bone too deep from its parent.
        {"a deep ASF one level past", [&] { asf(asfDeepPast); },
         at("test.asf",
            lineOf(asfDeepPast, "extra" + std::to_string(maxDepth - 2) + " extra" + std::to_string(maxDepth - 1)),
            tooDeep + " bones")},
    });
    EXPECT_TRUE(asserts.failures.empty());
}

TEST_F(ReaderTest, ASFDirectionsOfAnyFiniteSizeAreNormalised) {
    const std::string base = fixtureText("small.asf");
    // 1e30 is huge, 3e-39 is below the smallest normal float, and 2 is plain. Each direction must
    // still come out as the unit vector (0,1,0).
    for (const char* direction : {"0 1e30 0", "0 3e-39 0", "0 2 0"}) {
        SCOPED_TRACE(direction);
        const SkeletonDescription d = asf(replaced(base, "direction 0 1 0", std::string("direction ") + direction));
        expectNear(bone(d, "lowerback").direction, Vector3(0, 1, 0));
    }
}

// --- Motions --------------------------------------------------------------------

TEST_F(ReaderTest, AMCReadsDegreesRootTranslationAndBoneAxes) {
    const SkeletonDescription d = readASFSkeleton(SkeletonSource::file(fixturePath("small.asf")), false);
    // Motion channels come from the skeleton and tell the AMC reader each bone's channel order and
    // axis.
    const MotionChannels channels = MotionChannels::fromSkeleton(d);
    const MotionData m = readAMCMotion(SkeletonSource::file(fixturePath("small.amc")), channels);
    EXPECT_TRUE(asserts.failures.empty());
    // AMC has no frame time in its text; the read gives 1/30 of a second.
    EXPECT_DOUBLE_EQ(m.frameTime, 1.0 / 30.0);
    ASSERT_EQ(m.frames.size(), 2);
    const SkeletonPose& p = m.frames[0];
    // Root translations are divided by 15, like bone lengths.
    expectNear(p.root.translation, Vector3(1, 2, 3));
    // The frame's yaw is kept on its own as 90 degrees in radians.
    EXPECT_NEAR(p.yaw, 90 * DEG, 1e-9);
    // Root channels turn about the root's own axes C: R = axisRotation(C*z) axisRotation(C*y) axisRotation(C*x).
    const Matrix3 C = d.rootFrame.rotation;
    const Matrix3 expectedRoot = Matrix3::fromAxisAngle(C * Vector3(0, 1, 0), static_cast<float>(90 * DEG));
    expectNear(p.root.rotation, expectedRoot);
    // lfemur has the identity axis: one value 90 for rz is pi/2 about z.
    ASSERT_TRUE(p.rotations.containsKey("lfemur"));
    expectNear(p.rotations["lfemur"], axisRotation(2, 90));
    // Frame 0 has no entry for rhipjoint, but frame 1 does. A pose holds only the bones that frame
    // gives values for.
    EXPECT_FALSE(p.rotations.containsKey("rhipjoint"));
    expectNear(m.frames[1].rotations["rhipjoint"], axisRotation(2, 90));

    // Without the DEGREES header the values are radians.
    const MotionData radians =
        readAMCMotion(SkeletonSource::string("r.amc", replaced(fixtureText("small.amc"), ":DEGREES", ":RADIANS")),
                      channels);
    expectNear(radians.frames[0].rotations["lfemur"], Matrix3::fromAxisAngle(Vector3(0, 0, 1), 90.0f));
}

TEST_F(ReaderTest, AMCBoneChannelsTurnAboutTheBoneAxis) {
    // lhipjoint has the axis Rz(90): a channel about its x turns about C*x = y.
    const std::string asfText =
        replaced(fixtureText("small.asf"), "axis 0 0 90  XYZ", "axis 0 0 90  XYZ\n     dof rx");
    const SkeletonDescription d = asf(asfText);
    // A minimal AMC text: the two headers, frame number 1, and one value for lhipjoint.
    const MotionData m = readAMCMotion(
        SkeletonSource::string("a.amc", ":FULLY-SPECIFIED\n:DEGREES\n1\nlhipjoint 30\n"),
        MotionChannels::fromSkeleton(d));
    const Matrix3 C = axisRotation(2, 90);
    // The channel turns about the bone's own frame, so the pose is C * Rx(30) * C transposed. With
    // C = Rz(90), that is a 30-degree turn about the world's y.
    expectNear(m.frames[0].rotations["lhipjoint"], C * axisRotation(0, 30) * C.transpose());
}

TEST_F(ReaderTest, MalformedAMCIsRefused) {
    const MotionChannels channels =
        MotionChannels::fromSkeleton(readASFSkeleton(SkeletonSource::file(fixturePath("small.asf")), false));
    const std::string base = fixtureText("small.amc");
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
        int line;
    };
    // An unknown bone and extra values are refused on their own lines. A missing or different
    // first header is refused before any frame is read.
    const Case cases[] = {
        {"unknown bone", replaced(base, "lowerback 0", "upperback 0"), "unknown bone 'upperback'", 7},
        {"more values than channels", replaced(base, "lfemur 90 0", "lfemur 90 0 5"), "more values", 6},
        {"no header", "1\nroot 0 0 0 0 0 0\n", "before the block", 0},
        {"wrong header", replaced(base, ":FULLY-SPECIFIED", ":PARTLY-SPECIFIED"),
         "expected the block \":FULLY\", found \":PARTLY\"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            readAMCMotion(SkeletonSource::string("m.amc", c.text), channels);
            ADD_FAILURE() << "accepted";
        } catch (const SkeletonFileError& e) {
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.what();
            if (c.line) {
                EXPECT_EQ(e.line(), c.line) << e.what();
            }
        }
    }
}

TEST_F(ReaderTest, BVHMotionComposesChannelsInFileOrder) {
    const SkeletonDescription d = readBVHSkeleton(SkeletonSource::file(fixturePath("small.bvh")));
    const MotionData m =
        readBVHMotion(SkeletonSource::file(fixturePath("small.bvh")), MotionChannels::fromSkeleton(d));
    EXPECT_TRUE(asserts.failures.empty());
    // Frame time comes from "Frame Time: 0.25", and the frame count from "Frames: 3".
    EXPECT_DOUBLE_EQ(m.frameTime, 0.25);
    ASSERT_EQ(m.frames.size(), 3);
    // BVH root positions are taken unchanged.
    expectNear(m.frames[0].root.translation, Vector3(1, 2, 3));
    expectNear(m.frames[0].root.rotation, axisRotation(1, 90));
    EXPECT_NEAR(m.frames[0].yaw, 90 * DEG, 1e-9);
    // The root joint has no channels: identity.
    expectNear(m.frames[0].rotations["Hips"], Matrix3::identity());
    expectNear(m.frames[1].rotations["Spine"], axisRotation(2, 90));
    expectNear(m.frames[1].rotations["Leg"], axisRotation(0, 45));

    // Zrotation Xrotation Yrotation gives Rz * Rx * Ry.
    const std::string text = replaced(fixtureText("small.bvh"), "  90 0 0\n", "  10 20 30\n");
    const MotionData m2 = readBVHMotion(SkeletonSource::string("m.bvh", text), MotionChannels::fromSkeleton(d));
    // Channels multiply from left to right in file order: Zrotation Xrotation Yrotation gives
    // Rz(10) * Rx(20) * Ry(30). For ASF root channels, by contrast, later channels multiply on the
    // left.
    expectNear(m2.frames[1].rotations["Spine"], axisRotation(2, 10) * axisRotation(0, 20) * axisRotation(1, 30));
}

TEST_F(ReaderTest, MalformedBVHMotionIsRefused) {
    const std::string base = fixtureText("small.bvh");
    const SkeletonDescription d = readBVHSkeleton(SkeletonSource::file(fixturePath("small.bvh")));
    const MotionChannels channels = MotionChannels::fromSkeleton(d);
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    // Each case must be refused with the given part of the reason. The frame count is bounded
    // alone (1e12), and so is the count of frames times bones (999999 frames).
    const Case cases[] = {
        {"missing MOTION", cutBefore(base, "MOTION"), "no MOTION section"},
        {"zero frame time", replaced(base, "Frame Time: 0.25", "Frame Time: 0"), "Frame Time"},
        {"negative frame time", replaced(base, "Frame Time: 0.25", "Frame Time: -1"), "Frame Time"},
        {"huge frame count", replaced(base, "Frames: 3", "Frames: 1e12"), "frames"},
        // Each frame keeps every bone, so frames times bones is bounded too.
        {"frames times bones", replaced(base, "Frames: 3", "Frames: 999999"), "bone rotations"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            readBVHMotion(SkeletonSource::string("m.bvh", c.text), channels);
            ADD_FAILURE() << "accepted";
        } catch (const SkeletonFileError& e) {
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.what();
        }
    }
    // Fewer numbers than the frames need.
    EXPECT_THROW(readBVHMotion(SkeletonSource::string("m.bvh", replaced(base, "Frames: 3", "Frames: 4")), channels),
                 TextInput::WrongTokenType);
    // An ASF skeleton whose ids are not 1..N cannot play BVH motions.
    MotionChannels gaps = channels;
    // With id 3 removed, the ids no longer run 1..N, and the BVH reader refuses the channel set.
    gaps.byId.remove(3);
    EXPECT_THROW(readBVHMotion(SkeletonSource::string("m.bvh", base), gaps), SkeletonFileError);
    // A sliding channel (from the game's skeleton files) has no motion value.
    MotionChannels sliding = channels;
    // A slide code in the root order cannot be filled from BVH motion data.
    sliding.root.order[0] = CHANNEL_SLIDE;
    EXPECT_THROW(readBVHMotion(SkeletonSource::string("m.bvh", base), sliding), SkeletonFileError);
    EXPECT_TRUE(asserts.failures.empty());
}

TEST_F(ReaderTest, BVHFramesOfNoChannelsAreBackedByTheirLines) {
    // Bones without channels: each frame is an empty line, so the lines are
    // all that backs the frame count.
    const std::string seed =
        testsupport::readFile(std::string(VELMARIN_TEST_SOURCE_DIR) + "/robot_corpus/frames_of_no_channels.bvh");
    // Everything before "Frames:", which is the skeleton whose bones carry no channels.
    const std::string head = cutBefore(seed, "Frames:");
    // Each case appends its own frame count, frame time and lines to this shared head.
    const MotionChannels channels = MotionChannels::fromSkeleton(bvh(head));
    struct Case {
        const char* what;
        std::string text;
        // Frames expected when the read succeeds.
        int frames;          // when read
        // The reason expected when the read is refused; empty means the read must succeed.
        std::string reason;  // when refused
    };
    // The rule these cases show: the frame count must not exceed the lines counted from the Frame
    // Time line on, including a last line without a line break. "Frame Time: 1\n" counts as 2
    // lines, so 3 frames are refused there. Three more line breaks make 4 lines, so 3 frames are
    // accepted.
    const Case cases[] = {
        {"a line each", head + "Frames: 3\nFrame Time: 1\n\n\n\n", 3, ""},
        {"the last without its line break", head + "Frames: 3\nFrame Time: 1\n\n\n", 3, ""},
        {"one frame ending the text", head + "Frames: 1\nFrame Time: 1", 1, ""},
        {"no frames", head + "Frames: 0\nFrame Time: 1", 0, ""},
        {"lines short", head + "Frames: 3\nFrame Time: 1\n", 0,
         "3 frames of no channels are more than the 2 lines from the Frame Time on"},
        {"a million frames in 144 bytes", seed, 0,
         "1000000 frames of no channels are more than the 2 lines from the Frame Time on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string reason;
        // -1 marks that no frame count was taken.
        int frames = -1;
        // The reading runs inside peakResidentGrowthWhile. Peak memory must grow by less than 1
        // MB, which shows a million claimed frames are refused before anything is allocated for
        // them.
        const long long grown = harness::peakResidentGrowthWhile([&] {
            try {
                frames = readBVHMotion(SkeletonSource::string("m.bvh", c.text), channels).frames.size();
            } catch (const SkeletonFileError& e) {
                reason = e.reason();
            }
        });
        EXPECT_EQ(reason, c.reason);
        if (c.reason.empty()) {
            EXPECT_EQ(frames, c.frames);
        }
        EXPECT_LT(grown, 1LL << 20);
    }
}

// What a BVH motion keeps of its bones follows its text: the frames share the
// bones' names, and a bone without channels is the identity in every frame
// without being stored in any. Copied into every frame, the name of one long
// bone made a 4 KB file (the robot corpus' seed, whose name is now past the
// length limit) cost 4 MB and 60 KB cost 900 MB; the rotations of bones
// without channels, 4.5 MB and 390 MB.
TEST_F(ReaderTest, BVHFramesShareTheBonesNamesAndStoreOnlyBonesWithChannels) {
    const std::string corpus = std::string(VELMARIN_TEST_SOURCE_DIR) + "/robot_corpus/";
    // The builder is given one less than maxBones.
    const int maxJoints = SkeletonFiles::maxBones - 1;
    const size_t maxName = static_cast<size_t>(SkeletonFiles::maxBoneNameLength);
    // Each case gives the BVH text, a bone name every frame must answer, and how many bones each
    // frame names.
    struct Case {
        const char* what;
        std::string text;
        const char* bone;  // a bone each frame names
        int bones;         // the bones each frame names
    };
    const Case cases[] = {
        {"a name at the length limit in 4 KB", harness::longBoneNameBVH(4 * 1024, maxName), "r", 2},
        {"the seed of bones without channels",
         testsupport::readFile(corpus + "bones_without_channels_over_frames.bvh"), "b30", 32},
        {"a name at the length limit in 60 KB", harness::longBoneNameBVH(60 * 1024, maxName), "r", 2},
        {"bones without channels in 60 KB", harness::bonesWithoutChannelsBVH(60 * 1024, maxJoints), "b98", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MotionData m;
        const long long grown = harness::peakResidentGrowthWhile([&] {
            m = readBVHMotion(SkeletonSource::string("m.bvh", c.text), MotionChannels::fromSkeleton(bvh(c.text)));
        });
        // More than 900 frames, so cost per frame would dominate the memory bound if there were
        // any.
        ASSERT_GT(m.frames.size(), 900);
        // Peak growth must stay under 1 MB plus 256 bytes per byte of text. This holds only if
        // frames share the bones' names and store nothing for bones without channels.
        EXPECT_LT(grown, (1LL << 20) + 256LL * static_cast<long long>(c.text.size()));
        const SkeletonPose& last = m.frames.last();
        // Every bone is counted as named by each frame, including bones with no channels.
        EXPECT_EQ(last.rotations.size(), c.bones);
        // The bone is looked up by name and must answer the identity, being a long-named bone or
        // one without channels.
        expectNear(last.rotations[c.bone], Matrix3::identity());
    }
    EXPECT_TRUE(asserts.failures.empty());
}

// Poses answer by bone name as a table of the frame's rotations would: of two
// bones of one name the later one's rotation is the name's, the bone without
// channels included; and a copied pose changed or given another bone leaves
// the motion's frames as they were.
TEST_F(ReaderTest, BVHPosesNameEachBoneOnceAndCopiesKeepTheirOwn) {
    const std::string base = fixtureText("small.bvh");
    // Reads the text as its own skeleton and then as its motion.
    const auto read = [&](const std::string& text) {
        return readBVHMotion(SkeletonSource::string("m.bvh", text), MotionChannels::fromSkeleton(bvh(text)));
    };
    // Foot, read after Spine, renamed Spine: its Y and Z channels are the name's.
    const MotionData renamed = read(replaced(base, "JOINT Foot", "JOINT Spine"));
    EXPECT_EQ(renamed.frames[1].rotations.size(), 3);
    expectNear(renamed.frames[1].rotations["Spine"], Matrix3::identity());
    // The same Foot without channels: the identity in every frame.
    const std::string foot = "JOINT Foot\n    {\n      OFFSET 0 -0.4 0\n      CHANNELS 2 Yrotation Zrotation";
    // Gives the renamed Foot no channels.
    std::string still = replaced(base, foot, "JOINT Spine\n    {\n      OFFSET 0 -0.4 0\n      CHANNELS 0");
    // Three edits remove Foot's two numbers from each frame's line, so every line holds as many
    // values as the remaining channels need.
    still = replaced(replaced(replaced(still, "0  0 0\n0 0 0", "0\n0 0 0"), "  45  0 0", "  45"),
                     "0 0 0 0 0 0 0 0 0 0 0 0", "0 0 0 0 0 0 0 0 0 0");
    const MotionData stillSpine = read(still);
    ASSERT_EQ(stillSpine.frames.size(), 3);
    // The channelless later Spine still overrides the earlier one, with the identity, while Leg
    // keeps its own 45 degrees about x.
    expectNear(stillSpine.frames[1].rotations["Spine"], Matrix3::identity());
    expectNear(stillSpine.frames[1].rotations["Leg"], axisRotation(0, 45));

    const MotionData m = read(base);
    // A copied pose must change on its own: setting Spine, adding Tail and overriding Hips on the
    // copy gives it 5 names and leaves every frame of m with its own 4.
    SkeletonPose copy = m.frames[1];
    copy.rotations.set("Spine", axisRotation(1, 10));
    copy.rotations.set("Tail", axisRotation(0, 20));
    copy.rotations.set("Hips", axisRotation(2, 30));
    EXPECT_EQ(copy.rotations.size(), 5);
    expectNear(copy.rotations["Spine"], axisRotation(1, 10));
    expectNear(copy.rotations["Tail"], axisRotation(0, 20));
    expectNear(copy.rotations["Hips"], axisRotation(2, 30));
    // Every frame of the motion is checked, not only the copied one.
    for (int f = 0; f < m.frames.size(); ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(m.frames[f].rotations.size(), 4);
        EXPECT_FALSE(m.frames[f].rotations.containsKey("Tail"));
        expectNear(m.frames[f].rotations["Hips"], Matrix3::identity());
    }
    expectNear(m.frames[1].rotations["Spine"], axisRotation(2, 90));
    // getPointer answers null for a name the frame does not hold.
    EXPECT_EQ(m.frames[1].rotations.getPointer("Tail"), nullptr);
    EXPECT_TRUE(asserts.failures.empty());
}

TEST_F(ReaderTest, GameSkeletonFileHasTheControlledJoints) {
    // Reads the game's skeleton under a chosen name. The path climbs out of the fixture folder to
    // the data files.
    const SkeletonDescription d = readBVHSkeleton(SkeletonSource::string(
        "archery.bvh", fixtureText("../../../data/files/mocap/archery.bvh")));
    EXPECT_TRUE(asserts.failures.empty());
    // 27 bones, and 84 channels counted over the root order and every bone's order.
    ASSERT_EQ(d.bones.size(), 27);
    int channels = d.rootOrder.size();
    for (int i = 0; i < d.bones.size(); ++i) channels += d.bones[i].order.size();
    EXPECT_EQ(channels, 84);
    // Each pair is a parent and its child; parent must return the first bone's index.
    const char* chains[][2] = {{"Pelvis", "LeftHip"},  {"LeftHip", "LeftKnee"},  {"Pelvis", "RightHip"},
                               {"RightHip", "RightKnee"}, {"Pelvis", "LowerBack"}, {"LowerBack", "Chest"},
                               {"Chest", "back3"},      {"back3", "Neck"},       {"Neck", "Head"},
                               {"Head", "joint7"}};
    for (auto& link : chains) {
        SCOPED_TRACE(link[1]);
        EXPECT_EQ(bone(d, link[1]).parent, d.findBone(link[0]));
    }
    // Every bone must have a positive length and a direction of unit size.
    for (int i = 0; i < d.bones.size(); ++i) {
        EXPECT_GT(d.bones[i].length, 0) << d.bones[i].name;
        EXPECT_GT(d.bones[i].direction.length(), 0.99f) << d.bones[i].name;
    }
    EXPECT_NEAR(bone(d, "LeftHip").length, 0.45, 1e-6);
    EXPECT_NEAR(bone(d, "LeftKnee").length, 0.45, 1e-6);
    // A motion from another file is played on this skeleton through channels built from it, which
    // only works if its channel layout matches.
    const MotionData m = readBVHMotion(
        SkeletonSource::string("archery.bvh", fixtureText("../../../data/files/mocap/f_brisk1.bvh")),
        MotionChannels::fromSkeleton(d));
    EXPECT_GT(m.frames.size(), 10);
}

}  // namespace
