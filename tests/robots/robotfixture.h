// Shared pieces of the robot tests: a fresh World with gravity and a flat
// static ground per test, a frame loop that drives a controller the way the
// game applet does, and a keyboard that can be fed without a window.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "G3D/Shape.h"
#include "G3D/UserInput.h"
#include "G3D/debugAssert.h"
#include "charactercontroller.h"
#include "common/assertionrecorder.h"
#include "common/mathexpect.h"
#include "vosk/entity.h"
#include "vosk/world.h"

namespace robottest {

// The game's frame: 1/60 s of ideal time in two physics half steps.
const double kFrame = 1.0 / 60.0;

// Records failed assertions and developer traces while alive.
class TraceRecorder : public testsupport::AssertionRecorder, public testsupport::TraceRecorder {};

// A contact of robot's part with otherEntity's otherPart, and whether
// vetoContact vetoes it.
struct VetoCase {
    const char* part;
    vosk::Entity* otherEntity;
    const char* otherPart;
    bool vetoed;
};

// Expects each case's contact vetoed whole (all four flags) or not at all.
inline void expectVetoes(vosk::Entity& robot, const std::vector<VetoCase>& cases) {
    for (const VetoCase& c : cases) {
        bool f[4] = {false, false, false, false};
        robot.vetoContact(c.part, vosk::EntityRef(c.otherEntity), c.otherPart, G3D::Vector3::zero(), f[0], f[1],
                          f[2], f[3]);
        for (bool b : f) EXPECT_EQ(c.vetoed, b) << c.part << " / " << c.otherEntity->name() << "." << c.otherPart;
    }
}

// A static plane through the origin facing +y.
class Ground : public vosk::Entity {
public:
    Ground() : Entity("ground", "root", false, false, true) {
        addGeometry("root", new G3D::PlaneShape(G3D::Plane(G3D::Vector3(0, 1, 0), G3D::Vector3::zero())), 1);
    }
};

using testsupport::finite;

// Every part of e has a finite frame.
inline bool allFinite(vosk::Entity& e) {
    for (int i = 0; i < e.parts.size(); ++i) {
        if (!finite(e.parts[i]->frame().translation)) return false;
    }
    return true;
}

// Two keys go down and two come up, the pairs alternating every 0.15 s (9
// frames), starting with the first pair down.
struct KeyScript {
    int down1, down2, up1, up2;
    void operator()(int frame, G3D::UserInput& ui) const {
        if (frame % 9 != 0) return;
        const bool first = (frame / 9) % 2 == 0;
        ui.pressKey(first ? down1 : up1);
        ui.pressKey(first ? down2 : up2);
        ui.releaseKey(first ? up1 : down1);
        ui.releaseKey(first ? up2 : down2);
    }
};

// Every test starts with a World with the game's gravity and a ground plane,
// and ends with no World.
class RobotWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        vosk::World::destroyInstance();
        world = vosk::World::instance();
        world->setGravity(G3D::Vector3(0, -9.8f, 0));
        world->insertEntity(new Ground(), G3D::CoordinateFrame());
        frameCount = 0;
    }
    void TearDown() override { vosk::World::destroyInstance(); }

    // n game frames: the controller's input (with ui's events of that frame
    // given by script, if any), two physics half steps, the controller's
    // task step.
    template <class Script>
    void frames(int n, CharacterController* controller, Script script) {
        for (int i = 0; i < n; ++i) {
            ui.beginEvents();
            script(frameCount, ui);
            ui.endEvents();
            if (controller) controller->onUserInput(ui);
            world->simulate(kFrame / 2);
            world->simulate(kFrame / 2);
            if (controller) controller->onSimulation(kFrame, kFrame, kFrame);
            ++frameCount;
        }
    }
    void frames(int n, CharacterController* controller = nullptr) {
        frames(n, controller, [](int, G3D::UserInput&) {});
    }

    TraceRecorder rec;
    vosk::World* world = nullptr;
    G3D::UserInput ui;
    int frameCount = 0;
};

}  // namespace robottest

namespace robottest {

using testsupport::expectNear;

}  // namespace robottest
