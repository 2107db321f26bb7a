// Tuning constants of the engine, in one place: the World simulation (ODE
// world set-up, contacts, damping, collision-shape stand-ins, joint commands
// and ray casts), its drawing, the stock entities, cameras, the application,
// the motion-capture humanoid and its skeleton files. Tests read the same
// constants.
#pragma once

namespace vosk {
namespace WorldSettings {

// ---- ODE world (set when the World is built) --------------------------------
// Resting bodies fall asleep automatically below these velocities.
constexpr double autoDisableLinearThreshold = 0.02;
// 2 pi / 50 radians per second.
constexpr double autoDisableAngularThreshold = 0.12566371;
// Choice: ODE's own defaults, set explicitly so the behaviour does not depend
// on the ODE build.
constexpr int autoDisableSteps = 10;
constexpr double autoDisableTime = 0;
constexpr double errorReduction = 0.2;        // ERP
constexpr double constraintForceMixing = 0.0005;  // CFM

// ---- Step and contacts --------------------------------------------------------
// Velocity damping applied to every simulated body after each step.
constexpr float damping = 0.0025f;
// Contact points generated per colliding pair and step.
constexpr int maxContactsPerPair = 20;
// Coulomb friction of every contact (surface mode 0: no other features).
constexpr double contactFriction = 200;

// ---- Collision shapes -----------------------------------------------------------
// A plane is an ODE box this wide and deep whose top face lies in the plane.
constexpr double planeBoxSide = 50;
constexpr double planeBoxDepth = 10;

// A simulated part with no mass of its own (no geometry, or geometry of zero
// volume or density) gets a small solid sphere at its origin, because ODE
// refuses massless bodies. Nothing collides with or joins such a part in the
// game (the hopper's bare root part), so its motion only has to stay finite.
constexpr double masslessPartMass = 0.01;
constexpr double masslessPartRadius = 0.1;

// ---- Joints and servos ------------------------------------------------------------
// Joint commands are never smaller in magnitude than this.
constexpr float minimumActuation = 0.1f;
// The hopper's four leg sliders always push with at least this force.
constexpr float minimumLegForce = 100.0f;

// ---- Ray casts ----------------------------------------------------------------------
// Hits beyond this distance are not found.
constexpr double rayLength = 100000;

}  // namespace WorldSettings

// Tuning constants of the stock entities.
namespace StockEntitySettings {
// Edge of the ground's drawn square (world units), its texture repeats per
// world unit, and its density.
constexpr float groundSize = 50.0f;
constexpr float groundTextureScale = 1.0f;
constexpr float groundDensity = 2000.0f;
// Edge of the crate's box and the crate's mass.
constexpr float crateSize = 1.0f;
constexpr float crateMass = 80.0f;
// Radius and density of the soccer ball.
constexpr float ballRadius = 0.4f;
constexpr float ballDensity = 11.0f;
}  // namespace StockEntitySettings

// Tuning constants of the camera entities.
namespace CameraSettings {
// Collision sphere of the camera body (world units) and its density.
constexpr float radius = 0.1f;
constexpr float density = 15.0f;
// Where a follow camera looks: this far above the followed entity's origin.
constexpr float followLookHeight = 0.5f;
}  // namespace CameraSettings

// Tuning constants of the World renderer.
namespace WorldRenderSettings {
// Time of day of the World's lighting: 10:00 in the morning (seconds after
// midnight), at this latitude (degrees).
constexpr double lightingTime = 10 * 3600.0;
constexpr double lightingLatitude = 41.7333;
// Half the edge of the box drawn at every recorded contact (debug view).
constexpr float contactBoxHalfSize = 0.05f;
// Material of the debug view.
constexpr float debugSpecular = 0.5f;
constexpr float debugShininess = 30.0f;
}  // namespace WorldRenderSettings

// Tuning constants of the application frame.
namespace AppSettings {
// Frames per second the frame loop aims at.
constexpr float desiredFrameRate = 60.0f;
// Simulated seconds per real second while the game runs.
constexpr float runningSimTimeRate = 1.0f;
// Voices the sound system is initialised with (nothing is ever played).
constexpr int soundChannels = 100;
// The operating system's software renderer, which cannot run the game.
extern const char* const softwareRenderer;
// The text of the "Video Error" message box.
extern const char* const videoErrorText;
}  // namespace AppSettings

// The skeleton and motion files (ASF, AMC, BVH): units and the limits
// beyond which a file is refused.
namespace SkeletonFiles {
// ASF bone lengths and AMC root translations are divided by this.
constexpr double lengthDivisor = 15.0;
// Seconds per frame of an AMC motion.
constexpr double amcFrameTime = 0.03333333333333333;
// Most bones a skeleton may have, and its deepest bone chain; a file beyond
// either is refused. Every bone is a part with a joint and a servo that the
// World steps twice per 60 Hz frame (16.7 ms, drawing included), and parts
// that overlap are tested pair by pair in each step. Measured with
// bench/humanoid/skeleton_size_bench (8 cores under a load of 25 to 55): the
// game's humanoid with 73 extra bones all in one place, 100 bones, takes 2.5
// to 3.5 ms per frame; 127 bones took 6 to 7.5 ms and 227 bones 21 to 32 ms.
// A chain costs less per bone (0.6 ms with 47 extra levels, 1 to 1.7 ms with
// 100), so the depth limit keeps the readers' and body builders' recursion
// short, well within the bone limit.
constexpr int maxBones = 100;
constexpr int maxDepth = 50;
// Longest bone name a skeleton file may give (in characters of its text); a
// longer one is refused. A body copies the name of each bone into the
// neighbour list of every bone it touches, up to maxBones times, so the lists
// hold at most maxBones^2 names of this length (2.6 MB) whatever the file.
// Real names are a few dozen characters at most (the game's skeletons: 13).
constexpr int maxBoneNameLength = 256;
// Most frames a motion file may declare.
constexpr int maxFrames = 1000000;
// Most bone rotations (frames times bones) a BVH motion may declare. A frame
// keeps only the rotations of bones with channels, which its values back;
// the bound stays the refusal such files have always met.
constexpr long long maxPoseEntries = 1 << 22;
// Farthest a skeleton may reach from its root along its bones (offsets and
// lengths added up; world units). ODE's hash space numbers the cells of its
// finest level, 1/8 unit wide, with ints, so it cannot hold a geom farther
// than 2^31 / 8 = 2^28 units from the origin (the collision step aborts);
// half of that is left for where the robot stands and moves in the World.
constexpr double maxReach = 134217728.0;  // 2^27
}  // namespace SkeletonFiles

// Tuning constants of the engine humanoid.
namespace HumanoidSettings {
// Radius of the root part's sphere and density of its material.
constexpr float rootRadius = 0.05f;
constexpr float rootDensity = 1000.0f;
// Radius of every bone's capsule and cylinder.
constexpr float boneThickness = 0.08f;
constexpr float boneDensity = 1000.0f;
// Size of the joints' markers in the debug view.
constexpr float jointDisplaySize = 0.1f;
// Pose-following gains of the root part.
constexpr double rootSpringGain = 450.0;
constexpr double rootDampingGain = -0.1 * rootSpringGain;
// Damping gain of a bone relative to its spring gain.
constexpr double dampingPerSpring = -0.01;
// The damping torque is limited to this length (the spring torque is not).
constexpr float maxDampingTorque = 30.0f;
// Seconds per frame of a motion built in code (choice: the AMC rate).
constexpr double defaultFrameTime = SkeletonFiles::amcFrameTime;
}  // namespace HumanoidSettings

// Tuning constants of the debug HUD's chart and its legend: sizes in
// multiples of the chart radius s unless they say pixels.
namespace HUDSettings {
// Inner radius of the rim.
constexpr float rimInner = 0.85f;
// Angular steps per full share.
constexpr int stepsPerTurn = 36;
// Rim shading strength.
constexpr float rimShade = 0.7f;
// Frame-rate text size and its height above the centre (plus 4 pixels).
constexpr float fpsTextSize = 0.8f;
constexpr float fpsTextRaise = 0.175f;
// "fps" and legend text size; "fps" sits this far below the centre (+ 3).
constexpr float labelSize = 0.35f;
constexpr float fpsLabelDrop = 0.4f;
// Legend text distance from the chart edge (pixels).
constexpr float legendGap = 5.0f;
// Hover rectangles of the legend entries around the text point (pixels; the
// height is 1.5 label sizes).
constexpr float leftHoverX0 = -66.0f;
constexpr float leftHoverX1 = 4.0f;
constexpr float rightHoverX0 = 6.0f;
constexpr float rightHoverX1 = 76.0f;
constexpr float hoverHalfHeight = 0.75f;
// The shown frame rate snaps to the target within this many frames/second.
constexpr double fpsSnap = 1.0;

// The chart's rectangle: 200 x 60 pixels centred on (700, 50).
constexpr float panelX0 = 600.0f;
constexpr float panelY0 = 20.0f;
constexpr float panelX1 = 800.0f;
constexpr float panelY1 = 80.0f;
}  // namespace HUDSettings

}  // namespace vosk
