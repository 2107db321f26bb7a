// TestApplet: a developer applet that runs the engine without the game's
// menus, players or game keys. It drops a four-legged crawler with a follow
// camera onto the test level "ramps_and_stairs.bsp". Nothing in the program
// constructs it; it is run in place of a game mode as the application's
// applet (construct it with the Game and call its run()).
//
// The view is G3D's debug camera (switched on at the start, Tab in G3D's
// debug mode switches it off); the engine keys F5, F8 and F10 work as in
// every engine applet.
#pragma once

#include "G3D/CoordinateFrame.h"
#include "G3D/Vector2.h"
#include "G3D/Vector3.h"
#include "vosk/vapp.h"
#include "gamesettings.h"

class CharacterController;
class Game;

namespace vosk {
class World;
}

class TestApplet : public vosk::VApplet {
public:
    // The applet of app (not owned). Builds nothing until onInit.
    explicit TestApplet(Game* app);
    // Deletes the controller and, when onInit made one, the World.
    ~TestApplet() override;

    // Registers with the application, switches the debug camera on, and
    // builds the World: sky, lighting, gravity, ground, level, the crawler
    // "Crawler" at (0, 2, 0) and the follow camera "FollowCamera" as the
    // World's camera.
    void onInit() override;
    // The controller's step (when there is one), then the World's two half
    // steps.
    void onSimulation(G3D::RealTime rdt, G3D::SimTime sdt, G3D::SimTime idt) override;
    // The controller's input (when there is one), then the engine keys.
    void onUserInput(G3D::UserInput* ui) override;
    // The World and the HUD, then the controller's overlay (when there is one).
    void onGraphics(G3D::RenderDevice* rd) override;

    Game* app;
    // From World::instance at the start; null before.
    vosk::World* world = nullptr;
    // The crawler's control scheme. Choice: none is made (nothing in the
    // applet sets it), so the crawler stands still; a developer may assign
    // one after onInit. Owned: deleted with the applet.
    CharacterController* controller = nullptr;
};

namespace TestAppletSetup {
// What both developer applets share at their start: World::instance with its
// debug mode reset, the sky from app's data folder, the lighting, gravity,
// the ground plane and the level. Returns the World.
vosk::World* buildWorld(vosk::VApp* app);
}  // namespace TestAppletSetup
