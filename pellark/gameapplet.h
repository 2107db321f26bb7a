// GameApplet: the base of the game modes (race and soccer). It starts a
// mode (registration with the application, a World with sky, lighting and
// gravity, the menu button images), keeps the players (each a robot, its
// controller and its follow camera), shows the character menus while a
// player is choosing, and handles the game keys: Escape ends the program,
// Tab toggles the debug camera, F1 moves the view to the next player.
#pragma once

#include <string>
#include <vector>

#include "G3D/Array.h"
#include "G3D/CoordinateFrame.h"
#include "G3D/Texture.h"
#include "character.h"
#include "vosk/camera.h"
#include "vosk/vapp.h"
#include "gamesettings.h"

class CharacterController;
class Game;
class GameUI;

namespace vosk {
class World;
}

class GameApplet : public vosk::VApplet {
public:
    // In menu-button order.
    enum CharacterType : int { CRAWLER = 0, HOPPER = 1, WHEELED = 2, HUMANOID = 3, NUM_CHARACTER_TYPES = 4 };
    // In menu-button order.
    enum ControlType : int { DIRECT = 0, SEGMENTED = 1, PCA = 2, CPU = 3, NUM_CONTROL_TYPES = 4 };

    // One player: copied by value; copies share the controller, which the
    // applet owns (null for a humanoid chosen with PCA).
    class CharacterConfig {
    public:
        CharacterRef character;
        CharacterController* controller = nullptr;
        vosk::FollowCameraRef camera;
        CharacterType characterType = CRAWLER;
        ControlType controlType = DIRECT;
    };

    explicit GameApplet(Game* app);
    // Deletes the World (when this mode holds it), the menu and every
    // player's controller.
    ~GameApplet() override;

    // G3D's end of run, the end flag, and a fresh empty World left behind.
    void endRun() override;
    // The World's half steps, then every player's controller (paused or not).
    void onSimulation(G3D::RealTime rdt, G3D::SimTime sdt, G3D::SimTime idt) override;
    // The World and HUD, the controllers' overlays, then the menu in 2-D.
    void onGraphics(G3D::RenderDevice* rd) override;
    // Registers with the application, makes the World's sky, lighting and
    // gravity and loads the menu button images. The modes run this first.
    void onInit() override;
    // Menu or controllers, then the game keys (Escape, Tab, F1).
    void onUserInput(G3D::UserInput* ui) override;

    virtual void pause();
    virtual void unpause();
    // A copy of the first player whose robot is named name; throws
    // "No such character." when there is none.
    virtual CharacterConfig getCharacter(const std::string& name);
    // Opens the character menu for playerName; the robot will be inserted at
    // frame.
    virtual void beginCharacterSelection(const std::string& playerName, const G3D::CoordinateFrame& frame);
    // Called after a player's robot exists and the menu is closed.
    virtual void onCharacterCreated(const std::string& playerName);
    // The menu state machine; id is the clicked button of the current menu.
    virtual void onButtonClicked(int id);
    // The control types offered for a robot type, in button order.
    virtual std::vector<ControlType> supportedControlTypes(int characterType);
    virtual void showGameMenu();
    virtual void showCharacterTypeMenu();
    virtual void showControlTypeMenu(int characterType);
    virtual void addCamera(const vosk::FollowCameraRef& camera);
    virtual void addGameButtons(GameUI* m);
    virtual void addCharacterTypeButtons(GameUI* m);
    // Throws "Unknown controler type." for an offered value outside 0 to 3.
    virtual void addControlTypeButtons(GameUI* m, int characterType);
    virtual void addPrompt(GameUI* m, const std::string& text);
    virtual void setMenuText(GameUI* m, int id, const std::string& text);
    // Replaces the menu by an empty one. Every button id remembered from the
    // previous menu is forgotten, so it cannot match a button of the new one.
    virtual void newMenu();
    virtual void deleteMenu();
    // Builds the robot and its controller, appends the player and inserts
    // robot and follow camera at frame. Throws the factories' messages and
    // "Unknown CharacterType requested.".
    virtual void createCharacter(const std::string& name, const G3D::CoordinateFrame& frame, int characterType,
                                 int controlType);
    // Removes the robot and its camera from the World and forgets the player.
    virtual void removeCharacter(const std::string& name);
    virtual CharacterConfig createCrawler(const std::string& name, int controlType);
    virtual CharacterConfig createHopper(const std::string& name, int controlType);
    virtual CharacterConfig createWheeled(const std::string& name, int controlType);
    virtual CharacterConfig createHumanoid(const std::string& name, int controlType);

    // Activates c's automated controller when it chose CPU (crawler or wheeled
    // robot), aimed at target when one is given.
    static void startAutomatedController(const CharacterConfig& c, const G3D::Vector3* target = nullptr);
    // The robot, its controller (may be null) and a new follow camera
    // ("Follow" + the robot's name, offset (4, 2)) following it.
    CharacterConfig makeCharacterConfig(const CharacterRef& character, CharacterController* controller,
                                        CharacterType characterType, ControlType controlType);
    // Loads the 16 menu button images into the process-wide references.
    static void loadButtonTextures();
    // The normal and hover images of the character-type (0-3) and
    // control-type (4-7) buttons, the game-menu ones after them (never
    // loaded).
    static G3D::Array<G3D::TextureRef>& buttonTextures();
    // The menu's button rectangle k (from 0) in column x.
    static G3D::Rect2D buttonRect(float x, int k);

    // Item ids of the current menu's buttons; -1 when absent.
    int characterTypeButtons[NUM_CHARACTER_TYPES] = {-1, -1, -1, -1};
    int controlTypeButtons[NUM_CONTROL_TYPES] = {-1, -1, -1, -1};
    int raceButton = -1;
    int soccerButton = -1;
    int quitButton = -1;
    int promptText = -1;
    std::string playerName;
    G3D::CoordinateFrame startFrame;
    int selectedCharacterType = CRAWLER;
    int selectedControlType = DIRECT;
    Game* app;
    // Owned; null when no menu is shown.
    GameUI* menu = nullptr;
    vosk::World* world = nullptr;
    int currentCamera = 0;
    std::vector<CharacterConfig> configs;
    std::vector<vosk::FollowCameraRef> cameras;

protected:
    void forgetButtons();
};
