#include "testappletvarnit.h"

#include "G3D/CoordinateFrame.h"
#include "G3D/Matrix3.h"
#include "G3D/UserInput.h"
#include "game.h"
#include "gamewindow.h"
#include "humanoidcharacter.h"
#include "pcacontroller.h"
#include "testapplet.h"
#include "vosk/world.h"

using namespace G3D;
using vosk::World;

namespace {

// frame with its rotation turned by angle about world y on the left; the
// position stays. Kept orthonormal, so float error does not build up over
// frames of turning.
CoordinateFrame turnedAboutY(CoordinateFrame frame, double angle) {
    frame.rotation = Matrix3::fromAxisAngle(Vector3::unitY(), float(angle)) * frame.rotation;
    frame.rotation.orthonormalize();
    return frame;
}

// Entity::setFrame moves the tree by (frame x old root frame's transpose), so
// an old root rotation slightly off orthonormal comes back with its error
// about tripled; held for a second the turn wrecks the body (ODE aborts).
// Re-setting the root part to the orthonormal rotation it nearly has (the
// same pose) first keeps every turn a rigid one.
void setRootFrameTurned(vosk::Entity& entity, double angle) {
    CoordinateFrame root = entity.rootPart->frame();
    root.rotation.orthonormalize();
    entity.rootPart->setFrame(root, false);
    entity.setFrame(turnedAboutY(root, angle), true);
}

}  // namespace

TestAppletVarnit::TestAppletVarnit(Game* app) : vosk::VApplet(app), app(app) {}

TestAppletVarnit::~TestAppletVarnit() {
    for (int i = 0; i < controllers.size(); ++i) {
        delete controllers[i];
    }
    controllers.clear();
    delete levitation;
    levitation = nullptr;
    humanoid = nullptr;
    if (world) {
        World::destroyInstance();
        world = nullptr;
    }
}

PCAController* TestAppletVarnit::current() const {
    if (currentController < 0 || currentController >= controllers.size()) {
        return nullptr;
    }
    return controllers[currentController];
}

void TestAppletVarnit::onInit() {
    vosk::VApplet::onInit();
    // Game::setApplet keeps only game modes; this applet is none.
    app->vosk::VApp::setApplet(this);
    app->debugController.setActive(true);
    // Through the controller: the frame loop copies its frame into the debug
    // camera every frame.
    app->debugController.setPosition(VarnitSettings::cameraPosition);
    app->debugController.lookAt(Vector3::zero());

    world = TestAppletSetup::buildWorld(app);

    HumanoidCharacterRef biped = HumanoidCharacter::create(VarnitSettings::bipedName,
                                                           VarnitSettings::bipedSkeleton, true, true);
    const float free = float(inf());
    levitation = new LevitationController(biped, VarnitSettings::levitationErrorGain,
                                          VarnitSettings::levitationRateGain,
                                          Vector3(free, VarnitSettings::levitationHeight, free), Vector3::zero());

    humanoid = vosk::Humanoid::create(VarnitSettings::humanoidName, VarnitSettings::humanoidSkeleton, true);
    world->insertEntity(humanoid, CoordinateFrame(VarnitSettings::humanoidPosition));

    controllers.append(new PCAController(humanoid));
    currentController = 0;
}

void TestAppletVarnit::onUserInput(UserInput* ui) {
    vosk::VApplet::onUserInput(ui);

    PCAController* pca = current();
    if (pca) {
        const Vector2 mouse = ui->mouseXY();
        pca->applyPoint(int(mouse.x), int(mouse.y), gameWindowWidth(), gameWindowHeight());
    }

    if (humanoid.notNull() && ui->keyDown(VarnitSettings::keyTurnHumanoid)) {
        setRootFrameTurned(*humanoid, VarnitSettings::humanoidTurn);
    }
    if (humanoid.notNull() && ui->keyDown(VarnitSettings::keyTurnParts)) {
        for (int i = 0; i < humanoid->parts.size(); ++i) {
            vosk::Entity::Part* part = humanoid->parts[i];
            part->setFrame(turnedAboutY(part->frame(), VarnitSettings::partTurn), true);
        }
    }
    // Choice: 'p' asks the applet's current PCA controller, its only one, to
    // play its motion file.
    if (pca && ui->keyDown(VarnitSettings::keyPlayMotion)) {
        pca->playMotionFile();
    }
}

void TestAppletVarnit::onGraphics(RenderDevice* rd) {
    vosk::VApplet::onGraphics(rd);
    PCAController* pca = current();
    if (pca) {
        pca->onGraphics(rd);
    }
}
