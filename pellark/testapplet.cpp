/*
 * Sets up a developer scene for engine testing. buildWorld prepares the shared World singleton
 * with sky, lighting, gravity, ground and level, and onInit registers the applet, turns the debug
 * camera on and adds a crawler with a camera following it. Each frame hook forwards to the
 * optional, owned controller around the base VApplet hook: for simulation and input the controller
 * runs first, and for graphics it runs last, so its overlay is drawn over the scene.
 */
#include "testapplet.h"

#include "G3D/Sky.h"
#include "G3D/UserInput.h"
#include "charactercontroller.h"
#include "crawlercharacter.h"
#include "game.h"
#include "gamelevel.h"
#include "vosk/camera.h"
#include "vosk/q3map.h"
#include "vosk/stockentities.h"
#include "vosk/world.h"

using namespace G3D;
using vosk::World;

namespace TestAppletSetup {

World* buildWorld(vosk::VApp* app) {
    World* world = World::instance();
    // World::instance hands back the shared World; its debug mode is reset before anything is
    // inserted.
    world->resetDebugMode();
    world->sky = Sky::create(nullptr, app->dataDir + GameSettings::skyFolder, GameSettings::skyPattern,
                             true, 1.0, 1);
    // After the sky, so the lighting takes its environment map.
    world->initLighting();
    world->setGravity(TestAppletSettings::gravity);
    world->insertEntity(vosk::GroundPlane::create(), CoordinateFrame(TestAppletSettings::groundPosition));
    // The level sits at the identity frame, so its coordinates are world coordinates.
    world->insertEntity(createLevel(TestAppletSettings::levelName, TestAppletSettings::levelFolder,
                                TestAppletSettings::levelFile),
                        CoordinateFrame());
    return world;
}

}  // namespace TestAppletSetup

TestApplet::TestApplet(Game* app) : vosk::VApplet(app), app(app) {}

TestApplet::~TestApplet() {
    delete controller;
    controller = nullptr;
    // world is set only in onInit, so an applet destroyed before onInit leaves the singleton
    // alone.
    if (world) {
        World::destroyInstance();
        world = nullptr;
    }
}

void TestApplet::onInit() {
    vosk::VApplet::onInit();
    // The engine application's registration: Game::setApplet keeps only game
    // modes, and this applet is none.
    app->vosk::VApp::setApplet(this);
    app->debugController.setActive(true);

    world = TestAppletSetup::buildWorld(app);
    world->insertEntity(CrawlerCharacter::create(TestAppletSettings::crawlerName),
                        CoordinateFrame(TestAppletSettings::crawlerPosition));

    vosk::FollowCameraRef camera = vosk::FollowCamera::create(TestAppletSettings::cameraName);
    world->insertEntity(camera, CoordinateFrame());
    // The camera finds its target by entity name and part "Root", so these must match the crawler
    // inserted above.
    camera->follow(TestAppletSettings::crawlerName, "Root");
    camera->setOffset(TestAppletSettings::cameraOffset);
    world->setCamera(camera);
}

void TestApplet::onSimulation(RealTime rdt, SimTime sdt, SimTime idt) {
    // controller stays null unless someone assigns it, so every hook checks it first.
    if (controller) {
        controller->onSimulation(rdt, sdt, idt);
    }
    vosk::VApplet::onSimulation(rdt, sdt, idt);
}

void TestApplet::onUserInput(UserInput* ui) {
    if (controller) {
        controller->onUserInput(*ui);
    }
    vosk::VApplet::onUserInput(ui);
}

void TestApplet::onGraphics(RenderDevice* rd) {
    // The base draws first, so the controller's overlay lands on top of the scene.
    vosk::VApplet::onGraphics(rd);
    if (controller) {
        controller->onGraphics(rd);
    }
}
