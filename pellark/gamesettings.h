// Tuning constants of the game: the menus, the game modes and their keys,
// the goals, and the test applets' scenes, in one place. Window positions in
// pixels (origin top left, y down), lengths in world units, times in seconds.
// Tests read the same constants.
#pragma once

#include "G3D/Vector2.h"
#include "G3D/Vector3.h"
#include "G3D/g3dmath.h"

// Tuning of the character menus and the game keys.
namespace GameSettings {
// Menu layout, window pixels (origin top left, y down).
constexpr float buttonWidth = 100;
constexpr float buttonHeight = 50;
constexpr float buttonSpacing = 60;
constexpr float characterButtonX = 10;
constexpr float controlButtonX = 120;
constexpr float firstButtonY = 10;
constexpr float promptX = 10;
constexpr float promptFromBottom = 50;
constexpr double promptSize = 25;
// The sky of the game and of the test applets: folder inside the data
// folder and file pattern.
constexpr const char* skyFolder = "sky/";
constexpr const char* skyPattern = "plainsky/null_plainsky512_*.jpg";
// The follow camera's offset: back along the robot's view, and up.
constexpr float followBack = 4;
constexpr float followUp = 2;
// The game modes' keys (G3D key codes): pause and play, restart the race
// (held), show or hide the race's best times.
constexpr int keyPause = 'p';
constexpr int keyRestart = 'r';
constexpr int keyBestTimes = 's';
// The skeleton file of the game's humanoid.
extern const char* const humanoidSkeleton;
// The hopper's file argument (accepted and unused by the hopper).
extern const char* const hopperFile;
}  // namespace GameSettings

// Tuning of the race.
namespace RaceSettings {
// The name every best time is recorded under.
extern const char* const scoreName;
// At most this many best times are drawn.
constexpr int shownScores = 10;
// How far past the finish line a computer racer is aimed (world units): the
// computer controllers stop 0.5 short of their target.
constexpr double computerOvershoot = 1.0;
}  // namespace RaceSettings

// Tuning of the goal volumes.
namespace TriggerSettings {
// Size of a goal volume along x, y, z (world units).
extern const G3D::Vector3 goalSize;
// Mass density of the goal's box (it is static; only the geometry matters).
constexpr float goalDensity = 0.01f;
// A ball has left a goal after this long without touching it (seconds of
// simulation): a ball hopping on the goal's top does not score again.
constexpr double leaveTime = 0.25;
// The most goal volumes a level may make. Each is an entity with its own
// collision box and score line, drawn and stepped every frame, made from a
// few bytes of entity text; the game's field has two.
constexpr int maxGoals = 64;
}  // namespace TriggerSettings

// Places and names of the developer applets' scenes.
namespace TestAppletSettings {
// Where the ground plane sits: just below the level's floor.
const G3D::Vector3 groundPosition(0, -0.01f, 0);
const G3D::Vector3 gravity(0, -9.8f, 0);
// The level, its folder and its entity name.
constexpr const char* levelFolder = "test_maps/";
constexpr const char* levelFile = "ramps_and_stairs.bsp";
constexpr const char* levelName = "Map";
// TestApplet's crawler and camera.
constexpr const char* crawlerName = "Crawler";
const G3D::Vector3 crawlerPosition(0, 2, 0);
constexpr const char* cameraName = "FollowCamera";
// Back along the crawler's view, and up (world units).
const G3D::Vector2 cameraOffset(3, 2);
}  // namespace TestAppletSettings

// The humanoid scene of TestAppletVarnit.
namespace VarnitSettings {
// G3D's debug camera: placed here, looking at the origin with y up.
const G3D::Vector3 cameraPosition(0, 3, 5);
// The skeleton-file robot held by the (unstepped) levitation controller.
constexpr const char* bipedName = "Biped";
constexpr const char* bipedSkeleton = "robots/biped.bvh";
constexpr float levitationErrorGain = 2000.0f;
constexpr float levitationRateGain = -2000.0f;
constexpr float levitationHeight = 1.25f;
// The PCA-driven humanoid.
constexpr const char* humanoidName = "tester";
constexpr const char* humanoidSkeleton = "mocap/f_brisk1.bvh";
const G3D::Vector3 humanoidPosition(0, 1.25f, 0);
// G3D key codes and the turn each applies per frame, radians about y.
constexpr int keyTurnHumanoid = 'o';
constexpr int keyTurnParts = 'l';
constexpr int keyPlayMotion = 'p';
constexpr double humanoidTurn = G3D::pi() / 10;
constexpr double partTurn = -G3D::pi() / 10;
}  // namespace VarnitSettings
