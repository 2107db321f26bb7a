// TestAppletVarnit: a developer applet that sets up a motion-capture humanoid
// ("tester", from "mocap/f_brisk1.bvh") driven by a PCA controller on the test
// level. Nothing in the program constructs it; it is run in place of a game
// mode as the application's applet.
//
// Keys, every frame while held: 'o' turns the humanoid by pi/10 about y,
// 'l' turns each of its parts by -pi/10 about y in place, 'p' plays the PCA
// controller's motion file from its first frame. The mouse picks the pose in
// the controller's latent plane.
#pragma once

#include "G3D/Array.h"
#include "G3D/Vector3.h"
#include "G3D/g3dmath.h"
#include "vosk/humanoid.h"
#include "vosk/vapp.h"
#include "gamesettings.h"

class Game;
class LevitationController;
class PCAController;

namespace vosk {
class World;
}

class TestAppletVarnit : public vosk::VApplet {
public:
    // The applet of app (not owned). Builds nothing until onInit.
    explicit TestAppletVarnit(Game* app);
    // Deletes the controllers, the levitation controller and, when onInit
    // made one, the World.
    ~TestAppletVarnit() override;

    // Registers with the application, places the debug camera, builds the
    // World (sky, lighting, gravity, ground, level), the biped "Biped" (not
    // inserted) with its levitation controller, the humanoid "tester" at
    // (0, 1.25, 0) and its PCA controller. A data file that cannot be read
    // throws the reader's error.
    void onInit() override;
    // The engine keys, the mouse to the current PCA controller, then the
    // keys 'o', 'l' and 'p'.
    void onUserInput(G3D::UserInput* ui) override;
    // The World and the HUD, then the current PCA controller's overlay.
    void onGraphics(G3D::RenderDevice* rd) override;

    // The current entry of controllers; null when there is none.
    PCAController* current() const;

    Game* app;
    // From World::instance at the start; null before.
    vosk::World* world = nullptr;
    // Owned. Made for "Biped" at the start; nothing steps it.
    LevitationController* levitation = nullptr;
    vosk::HumanoidRef humanoid;
    // Owned.
    G3D::Array<PCAController*> controllers;
    int currentController = 0;
};
