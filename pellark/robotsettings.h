// Tuning constants of the robots (crawler, hopper, wheeled robot) and their
// controllers, in one place. Lengths in world units, angles in degrees where
// the name says so (radians otherwise), times in seconds of the controllers'
// task clock, torques in ODE units. Tests read the same constants.
#pragma once

#include "G3D/g3dmath.h"

namespace RobotSettings {

// ---- Limbs (Character::addSegment) -----------------------------------------
constexpr float limbDensity = 1000;

// ---- Crawler body ----------------------------------------------------------
constexpr float crawlerBodyX = 0.5f;
constexpr float crawlerBodyY = 0.15f;
constexpr float crawlerBodyZ = 1.0f;
constexpr float crawlerBodyDensity = 3000;
// One leg segment's length; the limb radius factor (limbs are 2 x this thick).
constexpr float crawlerSegmentLength = 0.25f;
constexpr float crawlerLegRadius = 0.03f;
constexpr float crawlerJointMaxTorque = 1000;
constexpr float crawlerJointDisplaySize = 0.1f;
constexpr float crawlerServoRateGain = 50;
constexpr float crawlerServoErrorGain = -25;

// ---- Crawler gait (degrees) ---------------------------------------------------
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
constexpr float hopperLegLength = 0.5f;
constexpr float hopperLegRadius = 0.03f;
// The legs' tops (and the plate's centre) below the body part's origin.
constexpr float hopperLegTopY = -1;
// A leg slides through the plate at most its own length: at the low limit
// the plate is at the leg's foot, at the high limit on its top.
constexpr float hopperSliderLow = -hopperLegLength;
constexpr float hopperSliderHigh = 0;
constexpr float hopperSliderMaxTorque = 0;
constexpr float hopperSliderDisplaySize = 1;
constexpr float hopperServoRateGain = 0;
constexpr float hopperServoErrorGain = 6000;
// The direct controller's goals (clamped by the sliders to their limits).
constexpr float hopperExtendGoal = 100;
constexpr float hopperRetractGoal = -100;

// ---- Wheeled robot ------------------------------------------------------------------
constexpr float wheeledBodyX = 0.5f;
constexpr float wheeledBodyY = 0.15f;
constexpr float wheeledBodyZ = 1.75f;
constexpr float wheeledBodyDensity = 3000;
// The body box sits this far in front of the body part's origin (behind it
// when negative), and the front wheels' axle this far.
constexpr float wheeledBodyOffsetZ = -0.2f;
constexpr float wheeledFrontAxleZ = 0.5f;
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
