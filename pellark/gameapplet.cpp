/*
 * Runs a game mode's lifecycle. onInit registers the mode and builds the World. Each frame, input
 * goes to the open menu or, when no menu is open, to every player's controller. Simulation and
 * drawing go first to the engine base and then to each controller. Picking a player is a menu
 * state machine: the robot-type buttons, then the control-type buttons beside them, then a click
 * that builds the robot, its controller and its follow camera, closes the menu and calls
 * onCharacterCreated. The game menu replaces the application's mode with a race mode, a soccer
 * mode or none, and ends this run.
 */
#include "gameapplet.h"

#include <cstdlib>

#include "G3D/Matrix3.h"
#include "G3D/RenderDevice.h"
#include "G3D/Sky.h"
#include "G3D/UserInput.h"
#include "G3D/Vector3.h"
#include "G3D/stringutils.h"
#include "automatedcrawlercontroller.h"
#include "automatedwheeledcontroller.h"
#include "crawlercharacter.h"
#include "directcrawlercontroller.h"
#include "directhoppercontroller.h"
#include "game.h"
#include "gamewindow.h"
#include "hoppercharacter.h"
#include "humanoidcharacter.h"
#include "raceapplet.h"
#include "segmentedcrawlercontroller.h"
#include "segmentedhoppercontroller.h"
#include "soccerapplet.h"
#include "ui/gameui.h"
#include "vosk/world.h"
#include "wheeledcharacter.h"
#include "wheeledcontroller.h"

using namespace G3D;
using vosk::World;

// Data paths handed to the humanoid and hopper factories in createHumanoid and createHopper.
const char* const GameSettings::humanoidSkeleton = "mocap/archery.bvh";
const char* const GameSettings::hopperFile = "mocap/hopper.asf";

namespace {

// Button images by name, in the order of buttonTextures(): per button its
// normal image, then its hover image.
const char* const buttonImageNames[2 * (GameApplet::NUM_CHARACTER_TYPES + GameApplet::NUM_CONTROL_TYPES)] = {
    "crawlerButton.png",   "crawlerButtonHover.png",   "hopperButton.png", "hopperButtonHover.png",
    "wheeledButton.png",   "wheeledButtonHover.png",   "humanoidButton.png", "humanoidButtonHover.png",
    "directButton.png",    "directButtonHover.png",    "segmentedButton.png", "segmentedButtonHover.png",
    "pcaButton.png",       "pcaButtonHover.png",       "cpuButton.png",    "cpuButtonHover.png",
};
// Control images start after the 4 character types × 2 images, at index 8.
const int FIRST_CONTROL_IMAGE = 2 * GameApplet::NUM_CHARACTER_TYPES;
// 8 + 4 × 2 = 16, the first index of the game-menu images.
const int FIRST_GAME_IMAGE = FIRST_CONTROL_IMAGE + 2 * GameApplet::NUM_CONTROL_TYPES;
// 16 loaded images plus 6 game-menu slots (3 buttons × 2 images).
const int NUM_BUTTON_IMAGES = 22;

}  // namespace

// ---- Construction and the frame ---------------------------------------------

GameApplet::GameApplet(Game* app) : vosk::VApplet(app), app(app) {}

// The World is destroyed only while this mode holds a pointer to it. Copies of a CharacterConfig
// share the controller pointer, so this loop is the one place where the players' controllers are
// deleted.
GameApplet::~GameApplet() {
    if (world) {
        World::destroyInstance();
        world = nullptr;
    }
    deleteMenu();
    for (CharacterConfig& c : configs) {
        delete c.controller;
        c.controller = nullptr;
    }
}

Array<TextureRef>& GameApplet::buttonTextures() {
    // The array is built once per process with 22 empty references, and every mode shares it.
    static Array<TextureRef> textures = [] {
        Array<TextureRef> a;
        a.resize(NUM_BUTTON_IMAGES);
        return a;
    }();
    return textures;
}

void GameApplet::loadButtonTextures() {
    Array<TextureRef>& t = buttonTextures();
    // Only indices 0 to 15 are filled, one per entry of buttonImageNames. Each onInit reassigns
    // them.
    for (int i = 0; i < FIRST_GAME_IMAGE; ++i) {
        t[i] = Texture::fromFile(buttonImageNames[i], TextureFormat::AUTO, Texture::DIM_2D,
                                 Texture::Settings::defaults(), Texture::PreProcess::defaults());
    }
}

// Rows go downward from firstButtonY. Example: k = 2 gives y = firstButtonY + 2 × buttonSpacing.
Rect2D GameApplet::buttonRect(float x, int k) {
    return Rect2D::xywh(x, GameSettings::firstButtonY + GameSettings::buttonSpacing * k, GameSettings::buttonWidth,
                        GameSettings::buttonHeight);
}

void GameApplet::onInit() {
    vosk::VApplet::onInit();
    // Registers this mode with the application. Game::setApplet keeps a mode alive when it is not
    // already the current one.
    app->setApplet(this);
    app->debugController.setActive(true);
    world = World::instance();
    world->resetDebugMode();
    // The sky folder is looked up under the application's data directory.
    world->sky = Sky::create(nullptr, app->dataDir + GameSettings::skyFolder, GameSettings::skyPattern, true, 1.0, 1);
    world->initLighting();
    // Gravity points down the y axis at 9.8 units per second squared.
    world->setGravity(Vector3(0, -9.8f, 0));
    loadButtonTextures();
}

void GameApplet::onSimulation(RealTime rdt, SimTime sdt, SimTime idt) {
    // The engine base steps first, then each controller. A null controller, as for a humanoid
    // without one, is skipped.
    vosk::VApplet::onSimulation(rdt, sdt, idt);
    for (CharacterConfig& c : configs) {
        if (c.controller) {
            c.controller->onSimulation(rdt, sdt, idt);
        }
    }
}

void GameApplet::onUserInput(UserInput* ui) {
    // Engine-level input, such as the debug camera, is passed on only while the debug controller
    // is active.
    if (app->debugController.active()) {
        vosk::VApplet::onUserInput(ui);
    }
    // While a menu is open, controllers get no input. The menu updates its hover state from the
    // mouse, and a left click on an item reports that item's id.
    if (menu) {
        menu->update(ui->mouseXY(), 0);
        int id = -1;
        if (ui->keyPressed(UserInput::GKEY_LEFT_MOUSE) && menu->click(ui->mouseXY(), id)) {
            onButtonClicked(id);
        }
    } else {
        for (CharacterConfig& c : configs) {
            if (c.controller) {
                c.controller->onUserInput(*ui);
            }
        }
    }

    // The else-if chain handles at most one of Escape, Tab and F1 per frame, and Escape is checked
    // first.
    if (ui->keyPressed(UserInput::GKEY_ESCAPE)) {
        // At once: no end of run. The log is flushed after every write.
        std::_Exit(0);
    } else if (ui->keyPressed(UserInput::GKEY_TAB)) {
        app->debugController.setActive(!app->debugController.active());
    } else if (ui->keyPressed(UserInput::GKEY_F1) && !configs.empty()) {
        // The view moves through the players' own cameras in order. Example: with 3 players and
        // currentCamera 2, (2 + 1) % 3 = 0 gives the first player's camera.
        currentCamera = (currentCamera + 1) % static_cast<int>(configs.size());
        World::instance()->setCamera(configs[currentCamera].camera);
    }
}

void GameApplet::onGraphics(RenderDevice* rd) {
    vosk::VApplet::onGraphics(rd);
    // With no device, only the base draws.
    if (!rd) {
        return;
    }
    // The render state is saved so that controller overlays and the menu cannot change what is
    // drawn afterwards.
    rd->pushState();
    for (CharacterConfig& c : configs) {
        if (c.controller) {
            c.controller->onGraphics(rd);
        }
    }
    if (menu) {
        // The menu is drawn last in 2-D, so it appears over the 3-D scene.
        rd->push2D();
        menu->render(rd);
        rd->pop2D();
    }
    rd->popState();
}

void GameApplet::endRun() {
    vosk::VApplet::endRun();
    endApplet = true;
    World::destroyInstance();
    // A new World is fetched at once so that world never points at the destroyed one.
    world = World::instance();
}

void GameApplet::pause() { app->setPaused(true); }

void GameApplet::unpause() { app->setPaused(false); }

void GameApplet::addCamera(const vosk::FollowCameraRef& camera) { cameras.push_back(camera); }

// ---- Menus ---------------------------------------------------------------------

void GameApplet::forgetButtons() {
    for (int& id : characterTypeButtons) {
        id = -1;
    }
    for (int& id : controlTypeButtons) {
        id = -1;
    }
    // A click id is never negative once it reaches the comparisons, so -1 cannot match any click.
    raceButton = soccerButton = quitButton = promptText = -1;
}

void GameApplet::newMenu() {
    // The old menu is deleted and its ids are cleared before the new menu hands out fresh ones.
    deleteMenu();
    forgetButtons();
    menu = new GameUI(app);
}

void GameApplet::deleteMenu() {
    delete menu;
    menu = nullptr;
}

void GameApplet::beginCharacterSelection(const std::string& name, const CoordinateFrame& frame) {
    playerName = name;
    startFrame = frame;
    showCharacterTypeMenu();
}

void GameApplet::showCharacterTypeMenu() {
    newMenu();
    addCharacterTypeButtons(menu);
    // The prompt text includes the player's name.
    addPrompt(menu, format("Select %s's character type.", playerName.c_str()));
}

void GameApplet::showControlTypeMenu(int characterType) {
    newMenu();
    // The robot-type buttons stay on screen, so the player can still change robot type.
    addCharacterTypeButtons(menu);
    addControlTypeButtons(menu, characterType);
    addPrompt(menu, format("Select %s's control type or new character type.", playerName.c_str()));
}

void GameApplet::showGameMenu() {
    newMenu();
    addGameButtons(menu);
    addPrompt(menu, "Please select a game to play.");
}

void GameApplet::addCharacterTypeButtons(GameUI* m) {
    Array<TextureRef>& t = buttonTextures();
    for (int k = 0; k < NUM_CHARACTER_TYPES; ++k) {
        // Button k uses images 2k and 2k + 1, and the hover image is passed for both of the last
        // two image arguments. Example: HOPPER (k = 1) uses images 2 and 3.
        characterTypeButtons[k] =
            m->addButton(buttonRect(GameSettings::characterButtonX, k), t[2 * k], t[2 * k + 1], t[2 * k + 1]);
    }
}

void GameApplet::addControlTypeButtons(GameUI* m, int characterType) {
    Array<TextureRef>& t = buttonTextures();
    // An unknown robot type returns an empty list, so no control buttons appear.
    const std::vector<ControlType> types = supportedControlTypes(characterType);
    for (size_t i = 0; i < types.size(); ++i) {
        const int c = types[i];
        if (c < 0 || c >= NUM_CONTROL_TYPES) {
            throw "Unknown controler type.";
        }
        // The image and the id slot depend on the control type, but the row is its position in the
        // offered list. Example: a humanoid's PCA sits in row 1 with images 8 + 4 = 12 and 13.
        const int image = FIRST_CONTROL_IMAGE + 2 * c;
        // Control types that are not offered keep -1 from forgetButtons.
        controlTypeButtons[c] = m->addButton(buttonRect(GameSettings::controlButtonX, static_cast<int>(i)),
                                             t[image], t[image + 1], t[image + 1]);
    }
}

void GameApplet::addGameButtons(GameUI* m) {
    Array<TextureRef>& t = buttonTextures();
    const float x = GameSettings::characterButtonX;
    // Game buttons use image slots 16 to 21 in rows 0 to 2 of the robot-type column.
    raceButton = m->addButton(buttonRect(x, 0), t[FIRST_GAME_IMAGE], t[FIRST_GAME_IMAGE + 1], t[FIRST_GAME_IMAGE + 1]);
    soccerButton =
        m->addButton(buttonRect(x, 1), t[FIRST_GAME_IMAGE + 2], t[FIRST_GAME_IMAGE + 3], t[FIRST_GAME_IMAGE + 3]);
    quitButton =
        m->addButton(buttonRect(x, 2), t[FIRST_GAME_IMAGE + 4], t[FIRST_GAME_IMAGE + 5], t[FIRST_GAME_IMAGE + 5]);
}

void GameApplet::addPrompt(GameUI* m, const std::string& text) {
    // The y position is measured up from the bottom of the game window.
    const Vector2 position(GameSettings::promptX,
                           static_cast<float>(gameWindowHeight()) - GameSettings::promptFromBottom);
    // Black text on a fully transparent background.
    promptText = m->addText(app->debugFont, GameSettings::promptSize, position, text, Color3(0, 0, 0),
                            Color4(0, 0, 0, 0));
}

void GameApplet::setMenuText(GameUI* m, int id, const std::string& text) { m->setText(id, text); }

std::vector<GameApplet::ControlType> GameApplet::supportedControlTypes(int characterType) {
    switch (characterType) {
    case CRAWLER:
        return {DIRECT, SEGMENTED, CPU};
    case HOPPER:
        return {DIRECT, SEGMENTED};
    case WHEELED:
        return {DIRECT, CPU};
    case HUMANOID:
        return {SEGMENTED, PCA};
    default:
        return {};
    }
}

void GameApplet::onButtonClicked(int id) {
    // Checks run in order: robot types, then control types, then game buttons. An id matching none
    // of them is ignored.
    if (!menu || id < 0) {
        return;
    }
    for (int k = 0; k < NUM_CHARACTER_TYPES; ++k) {
        if (id == characterTypeButtons[k]) {
            // The robot type is remembered until a control-type click uses it.
            selectedCharacterType = k;
            showControlTypeMenu(k);
            return;
        }
    }
    for (int k = 0; k < NUM_CONTROL_TYPES; ++k) {
        if (id == controlTypeButtons[k]) {
            selectedControlType = k;
            // If createCharacter throws, the menu and its ids stay as they were.
            createCharacter(playerName, startFrame, selectedCharacterType, k);
            deleteMenu();
            forgetButtons();
            // The menu is already gone when this hook runs, so a mode may open a new one for the
            // next player.
            onCharacterCreated(playerName);
            return;
        }
    }
    if (id == raceButton) {
        // The application takes the new mode before this run ends.
        app->setApplet(new RaceApplet(app));
        endRun();
    } else if (id == soccerButton) {
        app->setApplet(new SoccerApplet(app));
        endRun();
    } else if (id == quitButton) {
        // With no mode set, the application has no next mode.
        app->setApplet(nullptr);
        endRun();
    }
}

void GameApplet::onCharacterCreated(const std::string&) {}

// ---- Players ----------------------------------------------------------------------

void GameApplet::startAutomatedController(const CharacterConfig& c, const Vector3* target) {
    // Every other control type returns here without a cast.
    if (c.controlType != CPU) {
        return;
    }
    // Only the CPU choice of a crawler or a wheeled robot makes these.
    if (auto* a = dynamic_cast<AutomatedCrawlerController*>(c.controller)) {
        a->activate();
        if (target) {
            a->setTarget(*target);
        }
    } else if (auto* a = dynamic_cast<AutomatedWheeledController*>(c.controller)) {
        a->activate();
        if (target) {
            a->setTarget(*target);
        }
    }
}

GameApplet::CharacterConfig GameApplet::makeCharacterConfig(const CharacterRef& character,
                                                            CharacterController* controller,
                                                            CharacterType characterType, ControlType controlType) {
    CharacterConfig c;
    c.character = character;
    c.controller = controller;
    c.characterType = characterType;
    c.controlType = controlType;
    // removeCharacter depends on this name, "Follow" followed by the robot's name.
    c.camera = vosk::FollowCamera::create("Follow" + character->name());
    c.camera->setOffset(Vector2(GameSettings::followBack, GameSettings::followUp));
    // The camera tracks the robot's part named "Root".
    c.camera->follow(character->name(), "Root");
    return c;
}

GameApplet::CharacterConfig GameApplet::createCrawler(const std::string& name, int controlType) {
    CrawlerCharacterRef robot = CrawlerCharacter::create(name);
    CharacterController* controller = nullptr;
    switch (controlType) {
    case DIRECT:
        controller = new DirectCrawlerController(robot);
        break;
    case SEGMENTED:
        controller = new SegmentedCrawlerController(robot);
        break;
    case CPU:
        controller = new AutomatedCrawlerController(robot);
        break;
    default:
        // The robot is created before the control type is checked, so an unsupported type throws
        // after the robot is made.
        throw "ControllerType unsupported by Crawler.";
    }
    return makeCharacterConfig(robot, controller, CRAWLER, static_cast<ControlType>(controlType));
}

GameApplet::CharacterConfig GameApplet::createHopper(const std::string& name, int controlType) {
    HopperCharacterRef robot = HopperCharacter::create(name, GameSettings::hopperFile, true, true);
    CharacterController* controller = nullptr;
    switch (controlType) {
    case DIRECT:
        controller = new DirectHopperController(robot);
        break;
    case SEGMENTED:
        controller = new SegmentedHopperController(robot);
        break;
    default:
        throw "ControllerType unsupported by Hopper.";
    }
    return makeCharacterConfig(robot, controller, HOPPER, static_cast<ControlType>(controlType));
}

GameApplet::CharacterConfig GameApplet::createWheeled(const std::string& name, int controlType) {
    WheeledCharacterRef robot = WheeledCharacter::create(name);
    CharacterController* controller = nullptr;
    switch (controlType) {
    case DIRECT:
        controller = new WheeledController(robot);
        break;
    case CPU:
        controller = new AutomatedWheeledController(robot);
        break;
    default:
        throw "ControllerType unspported by Wheeled.";
    }
    return makeCharacterConfig(robot, controller, WHEELED, static_cast<ControlType>(controlType));
}

GameApplet::CharacterConfig GameApplet::createHumanoid(const std::string& name, int controlType) {
    HumanoidCharacterRef robot = HumanoidCharacter::create(name, GameSettings::humanoidSkeleton, true, false);
    CharacterController* controller = nullptr;
    switch (controlType) {
    case SEGMENTED:
        controller = new SegmentedHumanoidController(robot);
        break;
    case DIRECT:
    case PCA:
        // The pose-space controller is not part of the game: the humanoid
        // stands without one, and every per-frame call skips it.
        break;
    default:
        throw "ControllerType unspported by Humanoid.";
    }
    // controller stays null for the DIRECT and PCA choices of a humanoid.
    return makeCharacterConfig(robot, controller, HUMANOID, static_cast<ControlType>(controlType));
}

void GameApplet::createCharacter(const std::string& name, const CoordinateFrame& frame, int characterType,
                                 int controlType) {
    CharacterConfig c;
    switch (characterType) {
    case CRAWLER:
        c = createCrawler(name, controlType);
        break;
    case HOPPER:
        c = createHopper(name, controlType);
        break;
    case WHEELED:
        c = createWheeled(name, controlType);
        break;
    case HUMANOID:
        c = createHumanoid(name, controlType);
        break;
    default:
        throw "Unknown CharacterType requested.";
    }
    // The player is appended before the World insertions. The robot and its camera are both placed
    // at frame.
    configs.push_back(c);
    World* w = World::instance();
    w->insertEntity(c.character, frame);
    w->insertEntity(c.camera, frame);
}

GameApplet::CharacterConfig GameApplet::getCharacter(const std::string& name) {
    // Linear search by robot name. The first match is returned as a copy that shares the
    // controller.
    for (const CharacterConfig& c : configs) {
        if (c.character->name() == name) {
            return c;
        }
    }
    throw "No such character.";
}

void GameApplet::removeCharacter(const std::string& name) {
    World* w = World::instance();
    // The World entities are removed by name even when no player matches.
    w->removeEntity(name);
    w->removeEntity("Follow" + name);
    for (size_t i = 0; i < configs.size(); ++i) {
        if (configs[i].character->name() == name) {
            // Only the first player with this name loses its controller and its entry.
            delete configs[i].controller;
            configs.erase(configs.begin() + static_cast<long>(i));
            return;
        }
    }
}
