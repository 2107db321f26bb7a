// Fuzz target: a skeleton file made into the game's humanoid as the menus make
// it. The input is read as a BVH skeleton (the game's humanoid file) and as an
// ASF skeleton; each skeleton the reader accepts builds a HumanoidCharacter,
// which gets the segmented controller (Humanoid -> Segmented) or, where that
// controller refuses the skeleton, none (Humanoid -> PCA). The robot then
// stands on a ground plane in a World with no window for a few frames, the
// controller swinging a leg. A refusal is a SkeletonFileError (or the
// tokenizer's error); an assertion or an ODE check reached instead is a crash.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "G3D/Plane.h"
#include "G3D/Shape.h"
#include "G3D/UserInput.h"
#include "common/fuzz_target.h"
#include "gamewindow.h"
#include "harness/scratch_folder.h"
#include "humanoidcharacter.h"
#include "vosk/world.h"

using namespace G3D;
using vosk::World;

namespace {

// Frames of a 60 Hz game, each two half steps.
const int FRAMES = 8;

// A private folder for the skeleton files, removed at exit.
const std::string& scratchFolder() {
    static const std::string folder = harness::makeScratchFolder("velmarin-humanoid-fuzz");
    return folder;
}

void writeText(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// One game frame: the mouse on the left or right half with space pressed,
// then two half steps and the controller's own step.
void playFrame(SegmentedHumanoidController* controller, int frame) {
    if (controller) {
        UserInput ui;
        ui.beginEvents();
        ui.setMouseXY(Vector2(frame % 2 ? 900.0f : 100.0f, 200.0f + 50.0f * frame));
        ui.pressKey(' ');
        if (frame == 3) ui.pressKey('y');
        ui.endEvents();
        controller->onUserInput(ui);
    }
    World::instance()->simulate(1.0 / 120.0);
    World::instance()->simulate(1.0 / 120.0);
    if (controller) controller->onSimulation(1.0 / 60, 1.0 / 60, 1.0 / 60);
}

void buildAndPlay(const std::string& file) {
    HumanoidCharacterRef robot;
    try {
        robot = HumanoidCharacter::create("Player1", file, true, false);
    } catch (const std::runtime_error&) {
        return;  // refused by the reader or the body builder
    }
    std::unique_ptr<SegmentedHumanoidController> controller;
    try {
        controller.reset(new SegmentedHumanoidController(robot));
    } catch (const std::runtime_error&) {
        // The PCA choice makes the same humanoid without a controller.
    }

    World* world = World::instance();
    vosk::EntityRef ground = new vosk::Entity("Ground", "root", false, false, true);
    ground->addGeometry("root", new PlaneShape(Plane(Vector3(0, 1, 0), Vector3(0, 0, 0))), 1);
    world->insertEntity(ground, CoordinateFrame());
    world->insertEntity(robot, CoordinateFrame(Vector3(0, 2, 0)));
    for (int f = 0; f < FRAMES; ++f) playFrame(controller.get(), f);
    controller.reset();
    World::destroyInstance();
}

}  // namespace

int fuzzOneInput(const uint8_t* data, size_t size) {
    setHeadlessWindowSize(1024, 768);
    const char* endings[2] = {"skeleton.bvh", "skeleton.asf"};
    for (int i = 0; i < 2; ++i) {
        const std::string file = scratchFolder() + "/" + endings[i];
        writeText(file, data, size);
        buildAndPlay(file);
    }
    return 0;
}
