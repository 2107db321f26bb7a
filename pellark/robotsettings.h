// Tuning constants of the robots (crawler, hopper, wheeled robot, the
// skeleton-file robots and the humanoid) and their controllers, in one place. Lengths in world units, angles in degrees where
// the name says so (radians otherwise), times in seconds of the controllers'
// task clock, torques in ODE units. Tests read the same constants.
#pragma once

#include "G3D/g3dmath.h"
#include "vosk/settings.h"

namespace RobotSettings {

// ---- Limbs (Character::addSegment) -----------------------------------------
// Density of every leg segment's capsule.
constexpr float limbDensity = 1000;

// ---- Crawler body ----------------------------------------------------------
// The body box's extent along x, y, z, and its density.
constexpr float crawlerBodyX = 0.5f;
constexpr float crawlerBodyY = 0.15f;
constexpr float crawlerBodyZ = 1.0f;
constexpr float crawlerBodyDensity = 3000;
// One leg segment's length; the limb radius factor (limbs are 2 x this thick).
constexpr float crawlerSegmentLength = 0.25f;
constexpr float crawlerLegRadius = 0.03f;
// Force limit of the leg joints' motors, and the size of their debug markers.
constexpr float crawlerJointMaxTorque = 1000;
constexpr float crawlerJointDisplaySize = 0.1f;
// Gains of the leg servos (rate, then error).
constexpr float crawlerServoRateGain = 50;
constexpr float crawlerServoErrorGain = -25;

// ---- Crawler gait (degrees) ---------------------------------------------------
// Upper and lower joint goals of a lifted leg, of a planted leg, and the
// swing forward or back of a stepping leg.
constexpr float legLiftUpperDegrees = 75;
constexpr float legLiftLowerDegrees = 75;
constexpr float legPlantUpperDegrees = 45;
constexpr float legPlantLowerDegrees = 45;
constexpr float legSwingDegrees = 45;
// The high swing of a front leg: hip about the vertical, hip about the
// forward axis, knee (the same for both front legs).
constexpr float highSwingVerticalDegrees = 90;
constexpr float highSwingForwardDegrees = -90;
constexpr float highSwingKneeDegrees = 0;
// The leg actions' delay d; 2d and 3d are derived in single precision.
constexpr float legActionDelay = 0.075f;

// ---- Crawler control schemes -----------------------------------------------------
constexpr int crawlerSegmentCount = 4;
// Pixels around the window centre where the mouse starts nothing.
constexpr float crawlerDeadZoneRadius = 150;
// Half a gait cycle of the computer crawler.
constexpr float crawlerStepPeriod = 0.15f;
// Targets nearer than this stop a computer robot (crawler and wheeled).
constexpr float targetStopDistance = 0.5f;
// A target between these angles off the heading (radians, single precision)
// is turned towards rather than walked to.
constexpr float turnAngleLow = float(G3D::pi() / 4);
constexpr float turnAngleHigh = float(3 * G3D::pi() / 4);
// The segmented crawler's overlay.
constexpr int ringSegments = 32;
constexpr float overlayPointSize = 10;
constexpr float overlayLineWidth = 2.5f;

// ---- Hopper -------------------------------------------------------------------------
// The plate's extent along x, y, z.
constexpr float hopperPlateX = 1;
constexpr float hopperPlateY = 0.1f;
constexpr float hopperPlateZ = 1;
constexpr float hopperBodyDensity = 1000;
// Each of the four legs' capsule: length and radius.
constexpr float hopperLegLength = 0.5f;
constexpr float hopperLegRadius = 0.03f;
// The legs' tops (and the plate's centre) below the body part's origin.
constexpr float hopperLegTopY = -1;
// Each leg's axis is this far from the plate's centre along x and along z:
// just beyond the plate's corner, the capsule 0.011 from the corner's edge.
constexpr float hopperLegOffset = 0.55f;
// A leg slides through the plate at most its own length: at the low limit
// the plate is at the leg's foot, at the high limit on its top.
constexpr float hopperSliderLow = -hopperLegLength;
constexpr float hopperSliderHigh = 0;
// Force limit of the sliders' motors, and the size of their debug markers.
constexpr float hopperSliderMaxTorque = 0;
constexpr float hopperSliderDisplaySize = 1;
// Gains of the leg servos (rate, then error).
constexpr float hopperServoRateGain = 0;
constexpr float hopperServoErrorGain = 6000;
// The direct controller's goals (clamped by the sliders to their limits).
constexpr float hopperExtendGoal = 100;
constexpr float hopperRetractGoal = -100;

// ---- Wheeled robot ------------------------------------------------------------------
// The body box's extent along x, y, z, and its density.
constexpr float wheeledBodyX = 0.5f;
constexpr float wheeledBodyY = 0.15f;
constexpr float wheeledBodyZ = 1.75f;
constexpr float wheeledBodyDensity = 3000;
// The body box sits this far in front of the body part's origin (behind it
// when negative), and the front wheels' axle this far.
constexpr float wheeledBodyOffsetZ = -0.2f;
constexpr float wheeledFrontAxleZ = 0.5f;
// Each wheel's cylinder: radius, width along the axle, density.
constexpr float wheelRadius = 0.3f;
constexpr float wheelWidth = 0.4f;
constexpr float wheelDensity = 300;
// The wheels turn freely on their joints. The robot has no servos, so a
// positive force limit would leave its joint motors at their default target
// velocity 0: brakes that lock the back wheel and hand up to 2 x the limit of
// the front wheels' torque on to the body, enough to tip it onto its nose.
constexpr float wheelJointMaxTorque = 0;
constexpr float wheelJointDisplaySize = 0.1f;
// Torques of each driven front wheel, keyboard and computer control: equal
// torques (forward, backward) and opposite torques (turns). Contact friction
// is a force limit of 200 per contact point along each of two fixed ground
// axes, so a wheel of radius 0.3 rolls without slipping up to a torque of
// about 270. A wheel that slips is pushed along a diagonal of that friction
// box and the robot veers off by up to 45 degrees, so driving stays below
// the limit. Turning on the spot drags the back wheel sideways, which takes
// more than rolling wheels can give: turns slip the front wheels a little,
// with a torque that the friction of the slip (about 2 x 240 per frame)
// still stops from spinning them up.
constexpr float wheelDriveTorque = 200;
constexpr float wheelTurnTorque = 500;

}  // namespace RobotSettings

// Tuning constants of the solver.
namespace IKSettings {
// Jacobian-transpose iterations per solve.
constexpr int iterations = 5;
// Longest error vector (world units) one iteration works on.
constexpr float maxError = 1.0f;
}  // namespace IKSettings

// Tuning constants of the humanoid's controllers.
namespace HumanoidControlSettings {
// The game's humanoid has bones as thick as the engine's humanoid.
constexpr float boneThickness = vosk::HumanoidSettings::boneThickness;
// The levitation of the segmented controller: root held at height 1.
constexpr float levitationErrorGain = 6000.0f;
constexpr float levitationRateGain = 0.0f;
constexpr float levitationHeight = 1.0f;
// Hip and knee goals, degrees at the edge of the window half.
constexpr float maxLegAngleDegrees = 90.0f;
// Pelvis pushes per unit of the humanoid's mass.
constexpr float pushForcePerMass = 100.0f;
constexpr float twistTorquePerMass = 50.0f;
// The orientation term of levitation (computed, not applied).
constexpr float levitationTorqueFactor = 5.0f;
constexpr float levitationMaxTorque = 1000.0f;
}  // namespace HumanoidControlSettings

// Tuning constants and file names of the PCA controller.
namespace PCASettings {
// Channel values per motion row, basis row and rebuilt row (the archery
// skeleton: a six-channel root and 26 three-channel bones).
constexpr int channels = 84;
// Principal components kept; the basis has components + 2 rows (the
// components, the mean frame, the scales).
constexpr int components = 2;
constexpr int basisRows = components + 2;
// Starting values of the path's bounding box (finite on purpose: an empty
// path keeps a box of width 640000 rather than infinities).
constexpr double boxStartMax = -320000;
constexpr double boxStartMin = 320000;
// Most motion frames a file may declare.
constexpr int maxFrames = 1000000;
// Seconds per frame of the motions built from latent points (choice: the
// one-pose motion shows the same pose at any rate).
constexpr double latentFrameTime = 1.0 / 30.0;
// The files read by the constructor, relative to the working folder.
constexpr const char* basisFile = "mocap/run5/pca.txt";
constexpr const char* motionFile = "mocap/run5/newMotion.bvh";
// The plot: point size and line width in pixels, and its colours' alpha.
constexpr float pointSize = 10;
constexpr float lineWidth = 5;
constexpr float plotAlpha = 0.5f;
}  // namespace PCASettings

// Tuning constants of the skeleton-file characters.
namespace ASFCharacterSettings {
// Radius of the root part's sphere, and the density of the root and bones.
constexpr float rootRadius = 0.05f;
constexpr float rootDensity = 1000.0f;
constexpr float boneDensity = 1000.0f;
// Size of the joints' markers in the debug view.
constexpr float jointDisplaySize = 0.1f;
// Only the ball joints' motors have force; hinges and universals get 0.
constexpr float ballMaxTorque = 1000.0f;
// Servo gains of the rotating joints (rate, then error).
constexpr float servoRateGain = 50.0f;
constexpr float servoErrorGain = -10.0f;
// Servo gains of the sliding joints.
constexpr float sliderServoRateGain = 0.0f;
constexpr float sliderServoErrorGain = -1000.0f;
}  // namespace ASFCharacterSettings

// Tuning constants of the circle guide.
namespace CircleGuideSettings {
// Single-precision pi and two pi, as the angle rules compare with them.
constexpr float piFloat = float(G3D::pi());
constexpr float twoPiFloat = float(G3D::twoPi());
// Half-width (radians) of the bands around 0, pi and -2 pi in which the
// point keeps the direction of its last step.
constexpr float turnBand = 0.4f;
// Input axis value per radian of step.
constexpr float inputPerRadian = 100.0f;
// Segments of the drawn circle, and the drawn point's radius per circle radius.
constexpr int circleSegments = 32;
constexpr float pointRadiusPerRadius = 0.1f;
}  // namespace CircleGuideSettings
