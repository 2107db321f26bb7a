// The level benchmark's views in Quake's terms: the same place seen by our
// camera, and the eye read back from a demo's snapshots.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "G3D/CoordinateFrame.h"
#include "harness/quake_eye.h"
#include "harness/scratch_folder.h"
#include "vosk/q3map/bspmap.h"

using namespace harness;

namespace {

// A demo's player states file with text in a fresh scratch folder.
std::string writeStates(const std::string& text) {
    const std::string name = harness::makeScratchFolder("quake_eye_test") + "/view.states";
    std::ofstream(name) << text;
    return name;
}

TEST(QuakeEye, FilePositionsBecomeWorldPositionsAndBack) {
    const G3D::Vector3 file(576, 752, 50);
    const G3D::Vector3 world = worldFromQuake(file);
    EXPECT_NEAR(world.x, 576 * BSPMAP::MAP_SCALE, 1e-4);
    EXPECT_NEAR(world.y, 50 * BSPMAP::MAP_SCALE, 1e-4);
    EXPECT_NEAR(world.z, -752 * BSPMAP::MAP_SCALE, 1e-4);
    const G3D::Vector3 back = quakeFromWorld(world);
    EXPECT_NEAR((back - file).length(), 0, 1e-3);
}

TEST(QuakeEye, CameraStandsAtTheEyeAndLooksAlongYawAndPitch) {
    struct Case {
        float yaw, pitch;
        G3D::Vector3 look;  // world frame
    };
    const Case cases[] = {
        {0, 0, G3D::Vector3(1, 0, 0)},    // file +x
        {90, 0, G3D::Vector3(0, 0, -1)},  // file +y
        {180, 0, G3D::Vector3(-1, 0, 0)},
        {0, 45, G3D::Vector3(std::sqrt(0.5f), -std::sqrt(0.5f), 0)},  // pitch looks down
    };
    for (const Case& c : cases) {
        QuakeEye eye;
        eye.position = G3D::Vector3(-656, 976, 50);
        eye.yaw = c.yaw;
        eye.pitch = c.pitch;
        const G3D::GCamera camera = cameraAt(eye);
        const G3D::CoordinateFrame frame = camera.getCoordinateFrame();
        EXPECT_NEAR((frame.translation - worldFromQuake(eye.position)).length(), 0, 1e-5);
        EXPECT_NEAR((frame.lookVector() - c.look).length(), 0, 1e-3) << "yaw " << c.yaw << " pitch " << c.pitch;
    }
}

TEST(QuakeEye, CameraSeesNinetyDegreesAcrossTheWindow) {
    // Quake's 90 degrees across 4:3 is about 73.74 degrees up and down.
    EXPECT_NEAR(cameraAt(QuakeEye()).getFieldOfView() * 180 / M_PI, 73.7398, 1e-3);
}

TEST(QuakeEye, TurnsTheShortWayRound) {
    EXPECT_FLOAT_EQ(turnBetween(170, -170), 20);
    EXPECT_FLOAT_EQ(turnBetween(-170, 170), -20);
    EXPECT_FLOAT_EQ(turnBetween(0, 90), 90);
    EXPECT_FLOAT_EQ(turnBetween(-180, 180), 0);
}

TEST(QuakeEye, DemoEyesComeEvery50MsWithTheViewHeightAdded) {
    // A 100 ms gap between the second and third snapshots gets an eye
    // halfway, turning the short way from 170 to -170 degrees.
    const std::string file = writeStates(
        "1000 0 0 24 0 170 26\n"
        "1050 16 0 24 0 170 26\n"
        "1150 48 8 24 10 -170 26\n");
    const std::vector<QuakeEye> eyes = readDemoEyes(file);
    ASSERT_EQ(eyes.size(), 4u);
    EXPECT_FLOAT_EQ(eyes[0].position.z, 50);
    EXPECT_FLOAT_EQ(eyes[1].position.x, 16);
    EXPECT_FLOAT_EQ(eyes[2].position.x, 32);
    EXPECT_FLOAT_EQ(eyes[2].position.y, 4);
    EXPECT_FLOAT_EQ(eyes[2].yaw, 180);
    EXPECT_FLOAT_EQ(eyes[2].pitch, 5);
    EXPECT_FLOAT_EQ(eyes[3].yaw, -170);
}

TEST(QuakeEye, UnreadableDemoStatesGiveNoEyes) {
    EXPECT_TRUE(readDemoEyes("/nonexistent/view.states").empty());
    const std::string file = writeStates("1000 0 0 24 0 oops 26\n");
    EXPECT_TRUE(readDemoEyes(file).empty());
}

}  // namespace
