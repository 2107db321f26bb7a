// The PCA controller: its basis and motion readers, the projection of the
// motion into the latent plane, the mappings between window and latent
// plane, and the poses it hands to the humanoid.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "G3D/TextInput.h"
#include "G3D/UserInput.h"
#include "G3D/debugAssert.h"
#include "G3D/fileutils.h"
#include "common/assertionrecorder.h"
#include "common/files.h"
#include "common/mathexpect.h"
#include "common/oversizefiles.h"
#include "harness/scratch_folder.h"
#include "gamewindow.h"
#include "pcacontroller.h"
#include "vosk/humanoid.h"
#include "vosk/world.h"

using namespace G3D;
using vosk::Humanoid;
using vosk::HumanoidRef;

namespace {

using testsupport::fixturePath;
using testsupport::expectNear;
using testsupport::axisRotation;

const double DEG = toRadians(1.0);
// Channels of the installed basis's two components (archery layout:
// LeftHip Xrotation and LeftKnee Xrotation).
const int CHANNEL_A = 55;
const int CHANNEL_B = 58;

// count numbers start, start + 1, ... separated by blanks.
std::string numbers(int count, double start = 0) {
    std::ostringstream out;
    for (int i = 0; i < count; ++i) out << (start + i) << ' ';
    return out.str();
}

Matrix<double>* readBasis(const std::string& text) {
    std::unique_ptr<TextInput> in(PCAController::openString(text));
    return PCAController::loadBasis(*in);
}

Matrix<double>* readMotion(const std::string& text) {
    std::unique_ptr<TextInput> in(PCAController::openString(text));
    return PCAController::loadMotionData(*in);
}

class PCAControllerTest : public ::testing::Test {
protected:
    // Failed assertions of the test (the code goes on past them).
    testsupport::AssertionRecorder asserts;

    void SetUp() override {
        setHeadlessWindowSize(1024, 768);
    }
    void TearDown() override {
        vosk::World::destroyInstance();
        setHeadlessWindowSize(1024, 768);
    }

    static HumanoidRef archery() { return Humanoid::create("pca", "mocap/archery.bvh", false); }
};

// ---- Readers ---------------------------------------------------------------

TEST(PCAFiles, BasisIsReadRowByRowWithCommentsAndTrailingTextIgnored) {
    const std::string text = "# a comment line 1 2 3\n" + numbers(100) + "/* 7 7 7 */\n" + numbers(236, 100) +
                             "# after\n" + " 999 and anything else";
    std::unique_ptr<Matrix<double>> b(readBasis(text));
    ASSERT_EQ(b->numRows(), 4);
    ASSERT_EQ(b->numCols(), 84);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 84; ++c) ASSERT_EQ((*b)[r][c], r * 84 + c);
}

TEST(PCAFiles, BasisFailuresRaiseTokenizerErrors) {
    // Too few numbers, a word among the numbers, and "//", which is no comment here.
    EXPECT_THROW(delete readBasis(numbers(335)), TextInput::WrongTokenType);
    EXPECT_THROW(delete readBasis(numbers(10) + "x " + numbers(326)), TextInput::WrongTokenType);
    EXPECT_THROW(delete readBasis("// 1\n" + numbers(336)), TextInput::WrongTokenType);
}

TEST(PCAFiles, MotionSkipsTheHierarchyAndReadsFrameRows) {
    const std::string text = "HIERARCHY\nROOT Hips\n{\n OFFSET 1 2 3\n CHANNELS 6 Xposition\n}\n"
                             "MOTION\nFrames: 2\nFrame Time: 0.04\n" +
                             numbers(168) + "\n1 2 3 # values after the frames are not read\n";
    std::unique_ptr<Matrix<double>> m(readMotion(text));
    ASSERT_EQ(m->numRows(), 2);
    ASSERT_EQ(m->numCols(), 84);
    EXPECT_EQ((*m)[0][0], 0);
    EXPECT_EQ((*m)[0][83], 83);
    EXPECT_EQ((*m)[1][0], 84);
    EXPECT_EQ((*m)[1][83], 167);

    std::unique_ptr<Matrix<double>> none(readMotion("MOTION Frames: 0 Frame Time: 0.1"));
    EXPECT_EQ(none->numRows(), 0);
    // A fractional count is truncated.
    std::unique_ptr<Matrix<double>> one(readMotion("MOTION Frames: 1.9 Frame Time: 0.1 " + numbers(84)));
    EXPECT_EQ(one->numRows(), 1);
}

TEST(PCAFiles, MotionFailures) {
    const std::string rows = numbers(84);
    // Header words out of place, a non-number where a number is read, and
    // rows that run out: the tokenizer's errors.
    EXPECT_THROW(delete readMotion("MOTION Frame: 1 Frame Time: 0.1 " + rows), TextInput::WrongSymbol);
    EXPECT_THROW(delete readMotion("MOTION Frames; 1 Frame Time: 0.1 " + rows), TextInput::WrongSymbol);
    EXPECT_THROW(delete readMotion("MOTION Frames: 1 FrameTime: 0.1 " + rows), TextInput::WrongSymbol);
    EXPECT_THROW(delete readMotion("MOTION Frames: x Frame Time: 0.1 " + rows), TextInput::WrongTokenType);
    EXPECT_THROW(delete readMotion("MOTION Frames: 2 Frame Time: 0.1 " + rows), TextInput::WrongTokenType);
    // No MOTION at all, and frame counts out of range: refused as unusable,
    // without allocating what the count asks for.
    EXPECT_THROW(delete readMotion("HIERARCHY ROOT Hips { }"), vosk::SkeletonFileError);
    EXPECT_THROW(delete readMotion("MOTION Frames: -2 Frame Time: 0.1"), vosk::SkeletonFileError);
    EXPECT_THROW(delete readMotion("MOTION Frames: 1e15 Frame Time: 0.1"), vosk::SkeletonFileError);
    EXPECT_THROW(delete readMotion("MOTION Frames: 1000000 Frame Time: 0.1 " + rows), TextInput::WrongTokenType);
    try {
        delete readMotion("HIERARCHY\nROOT Hips\n");
        FAIL();
    } catch (const vosk::SkeletonFileError& e) {
        EXPECT_EQ(e.reason(), "expected a MOTION section");
    }
}

TEST(PCAFiles, FilesLargerThan2GBAreRefusedUnread) {
    const std::string huge = testsupport::makeSparseFile(harness::makeScratchFolder("pca_test") + "/huge.txt");
    typedef Matrix<double>* (*ReadFile)(const std::string&);
    const ReadFile readers[] = {&PCAController::loadBasis, &PCAController::loadMotionData};
    for (ReadFile read : readers) {
        const long long before = testsupport::bytesReadSoFar();
        try {
            delete read(huge);
            ADD_FAILURE() << "an oversize file was read";
        } catch (const FileRefused& e) {
            EXPECT_EQ(std::string(e.what()), "File larger than 2 GB: \"" + huge + "\"");
        }
        EXPECT_LT(testsupport::bytesReadSoFar() - before, testsupport::UNREAD_SLACK_BYTES);
    }
}

// ---- Projection and mappings ----------------------------------------------------

TEST_F(PCAControllerTest, InstalledFilesProjectEveryFrameOntoTheTwoChannels) {
    PCAController pca(archery());
    ASSERT_EQ(pca.motion->numRows(), 24);
    ASSERT_EQ(pca.path.size(), 24);
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (int f = 0; f < pca.path.size(); ++f) {
        EXPECT_FLOAT_EQ(pca.path[f].x, static_cast<float>((*pca.motion)[f][CHANNEL_A]));
        EXPECT_FLOAT_EQ(pca.path[f].y, static_cast<float>((*pca.motion)[f][CHANNEL_B]));
        minX = std::min(minX, double(pca.path[f].x));
        maxX = std::max(maxX, double(pca.path[f].x));
        minY = std::min(minY, double(pca.path[f].y));
        maxY = std::max(maxY, double(pca.path[f].y));
    }
    EXPECT_EQ(pca.minX, minX);
    EXPECT_EQ(pca.maxX, maxX);
    EXPECT_EQ(pca.minY, minY);
    EXPECT_EQ(pca.maxY, maxY);
    EXPECT_LT(pca.minX, pca.maxX);
    EXPECT_LT(pca.minY, pca.maxY);
    EXPECT_EQ(pca.motionFile, "mocap/run5/newMotion.bvh");
    EXPECT_TRUE(asserts.failures.empty());
}

TEST_F(PCAControllerTest, ReconstructedRowIsTheMeanPlusScaledComponents) {
    PCAController pca(archery());
    // Installed basis: zero mean, unit scales: x times component 0 plus y times component 1.
    Matrix<double> row = pca.reconstructFrame(2.5, -4);
    for (int j = 0; j < 84; ++j) {
        const double expected = j == CHANNEL_A ? 2.5 : (j == CHANNEL_B ? -4 : 0);
        EXPECT_EQ(row[0][j], expected) << j;
    }
    // Mean and the first two scales enter; the other scales do not.
    Matrix<double>& b = *pca.basis;
    for (int j = 0; j < 84; ++j) {
        b[2][j] = j;
        b[3][j] = 100;
    }
    b[3][0] = 2;
    b[3][1] = 3;
    row = pca.reconstructFrame(2.5, -4);
    EXPECT_EQ(row[0][0], 0);
    EXPECT_EQ(row[0][CHANNEL_A], CHANNEL_A + 2 * 2.5);
    EXPECT_EQ(row[0][CHANNEL_B], CHANNEL_B + 3 * -4.0);
    EXPECT_EQ(row[0][83], 83);
}

TEST_F(PCAControllerTest, WindowCornersMapToTheBoxCorners) {
    PCAController pca(archery());
    const double w = 640, h = 480;
    Vector2 topLeft = pca.screenToLatent(Vector2(0, 0), w, h);
    Vector2 bottomRight = pca.screenToLatent(Vector2(640, 480), w, h);
    EXPECT_FLOAT_EQ(topLeft.x, float(pca.minX));
    EXPECT_FLOAT_EQ(topLeft.y, float(pca.minY));
    EXPECT_NEAR(bottomRight.x, pca.maxX, 1e-4);
    EXPECT_NEAR(bottomRight.y, pca.maxY, 1e-4);
    // The two mappings undo each other.
    const Vector2 p(123, 321);
    const Vector2 back = pca.latentToScreen(pca.screenToLatent(p, w, h), w, h);
    EXPECT_NEAR(back.x, p.x, 1e-3);
    EXPECT_NEAR(back.y, p.y, 1e-3);
    const Vector2 s = pca.latentToScreen(Vector2(float(pca.maxX), float(pca.minY)), w, h);
    EXPECT_NEAR(s.x, 640, 1e-3);
    EXPECT_NEAR(s.y, 0, 1e-3);
}

TEST_F(PCAControllerTest, FlatBoxAndEmptyWindowMapWithoutDividingByZero) {
    PCAController pca(archery());
    pca.minY = pca.maxY = 5;  // every point at one height
    const Vector2 s = pca.latentToScreen(Vector2(float(pca.maxX), 5), 200, 100);
    EXPECT_NEAR(s.x, 200, 1e-3);
    EXPECT_EQ(s.y, 50);  // the middle
    EXPECT_EQ(pca.screenToLatent(Vector2(10, 70), 200, 100).y, 5);
    // A window of no size counts as one pixel.
    const Vector2 l = pca.screenToLatent(Vector2(0, 0), 0, 0);
    EXPECT_TRUE(std::isfinite(l.x) && std::isfinite(l.y));
    EXPECT_FLOAT_EQ(l.x, float(pca.minX));
}

// ---- Poses -------------------------------------------------------------------------

TEST_F(PCAControllerTest, RowBecomesRootFrameAndBoneRotationsInChannelOrder) {
    HumanoidRef h = archery();
    PCAController pca(h);
    Matrix<double> row(1, 84);
    // Root: Xposition Yposition Zposition Zrotation Xrotation Yrotation.
    row[0][0] = 1;
    row[0][1] = 2;
    row[0][2] = 3;
    row[0][3] = 10;
    row[0][4] = 20;
    row[0][5] = 30;
    // LeftHip (id 18, after the channel-less bone 1 "Pelvis"): Zrotation Xrotation Yrotation at 54, 55, 56.
    row[0][54] = -15;
    row[0][55] = 40;
    row[0][56] = 5;
    const Humanoid::Pose pose = pca.frameToPose(row);
    EXPECT_EQ(pose.root.translation, Vector3(1, 2, 3));
    expectNear(pose.root.rotation, axisRotation(2, 10) * axisRotation(0, 20) * axisRotation(1, 30));
    EXPECT_DOUBLE_EQ(pose.yaw, 30 * DEG);
    // The BVH ROOT is also bone 1, without channels of its own.
    EXPECT_EQ(pose.rotations.size(), 27);
    expectNear(pose.rotations["Pelvis"], Matrix3::identity());
    expectNear(pose.rotations["LeftHip"], axisRotation(2, -15) * axisRotation(0, 40) * axisRotation(1, 5));
    expectNear(pose.rotations["LeftKnee"], Matrix3::identity());
    expectNear(pose.rotations["joint14"], Matrix3::identity());
    EXPECT_TRUE(asserts.failures.empty());
}

TEST_F(PCAControllerTest, SkeletonsThatDoNotFitTheRowAssert) {
    // Root 6 channels, Hips (bone 1) none, Spine 3, Still none: 9 values are consumed, the
    // mismatch with the 84-value row asserts, and Still gets the identity.
    HumanoidRef h = Humanoid::create("short", fixturePath("short.bvh"), false);
    PCAController pca(h);
    Matrix<double> row(1, 84);
    for (int j = 0; j < 84; ++j) row[0][j] = 10;
    Humanoid::Pose pose = pca.frameToPose(row);
    ASSERT_EQ(asserts.failures.size(), 1u);
    EXPECT_EQ(asserts.texts()[0], "The skeleton has 9 channels; the pose row has 84.");
    expectNear(pose.rotations["Spine"], axisRotation(2, 10) * axisRotation(0, 10) * axisRotation(1, 10));
    expectNear(pose.rotations["Still"], Matrix3::identity());

    // An unknown channel code consumes its value; a missing id is skipped.
    asserts.clear();
    h->idTable[2]->order[1] = 6;
    row[0][6] = 1;
    row[0][7] = 2;
    row[0][8] = 3;
    pose = pca.frameToPose(row);
    EXPECT_EQ(asserts.texts().back(), "ERROR: Invalid degree of freedom in BVH file");
    expectNear(pose.rotations["Spine"], axisRotation(2, 1) * axisRotation(1, 3));

    asserts.clear();
    h->idTable.remove(2);  // ids 1 and 3 are left: ids 0 to 2 are visited
    pose = pca.frameToPose(row);
    ASSERT_EQ(asserts.failures.size(), 2u);
    EXPECT_EQ(asserts.texts()[1], "_character->idTable.containsKey(id)");
    EXPECT_TRUE(pose.rotations.containsKey("Hips"));
    EXPECT_FALSE(pose.rotations.containsKey("Spine"));
    EXPECT_FALSE(pose.rotations.containsKey("Still"));
}

TEST_F(PCAControllerTest, MouseAndPointsBecomeOnePoseMotions) {
    HumanoidRef h = archery();
    PCAController pca(h);
    h->currentFrame = 7;  // playback state is left alone
    pca.applyPoint(0, 0, 1024, 768);
    Humanoid::MotionRef m = h->currentMotion;
    ASSERT_FALSE(m.isNull());
    EXPECT_EQ(m->skeletonName, h->skeletonName);
    EXPECT_GT(m->frameTime, 0);
    ASSERT_EQ(m->frames.size(), 1);
    EXPECT_EQ(h->currentFrame, 7);
    expectNear(m->frames[0].rotations["LeftHip"], axisRotation(0, pca.minX));
    expectNear(m->frames[0].rotations["LeftKnee"], axisRotation(0, pca.minY));

    // The input phase uses the window size (headless: the size set for tests)
    // and whole pixels.
    setHeadlessWindowSize(200, 100);
    UserInput ui;
    ui.setMouseXY(Vector2(200.7f, 100.2f));
    pca.onUserInput(ui);
    ASSERT_NE(h->currentMotion, m);
    expectNear(h->currentMotion->frames[0].rotations["LeftHip"], axisRotation(0, pca.maxX), 1e-4f);
    expectNear(h->currentMotion->frames[0].rotations["LeftKnee"], axisRotation(0, pca.maxY), 1e-4f);

    pca.motionFromPath();
    ASSERT_EQ(h->currentMotion->frames.size(), pca.path.size());
    for (int i = 0; i < pca.path.size(); ++i)
        expectNear(h->currentMotion->frames[i].rotations["LeftHip"], axisRotation(0, pca.path[i].x), 1e-4f);
}

TEST_F(PCAControllerTest, MotionFileIsPlayedFromItsFirstFrame) {
    HumanoidRef h = archery();
    PCAController pca(h);
    pca.playMotionFile();
    ASSERT_FALSE(h->currentMotion.isNull());
    EXPECT_EQ(h->currentMotion->frames.size(), 24);
    EXPECT_EQ(h->currentFrame, 0);
    EXPECT_TRUE(asserts.failures.empty());
}

TEST_F(PCAControllerTest, ReloadReplacesBothFilesOrNothing) {
    PCAController pca(archery());
    const Array<Vector2> before = pca.path;
    const double minX = pca.minX;
    // A basis file that cannot be read leaves the controller as it was.
    EXPECT_THROW(pca.reload(fixturePath("missing.txt"), "mocap/run5/newMotion.bvh"), std::exception);
    EXPECT_EQ(pca.path.size(), before.size());
    EXPECT_EQ(pca.minX, minX);
    ASSERT_TRUE(pca.basis != nullptr);
    ASSERT_TRUE(pca.motion != nullptr);

    // The archery file's own two frames stand still at the origin.
    pca.reload("mocap/run5/pca.txt", "mocap/archery.bvh");
    EXPECT_EQ(pca.motionFile, "mocap/archery.bvh");
    ASSERT_EQ(pca.path.size(), 2);
    EXPECT_EQ(pca.path[0], Vector2(0, 0));
    EXPECT_EQ(pca.minX, 0);
    EXPECT_EQ(pca.maxX, 0);
}

}  // namespace
