// Tuning constants of the World simulation, in one place: ODE world set-up,
// contacts, damping, collision-shape stand-ins, joint commands and ray casts.
// Tests read the same constants.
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
}  // namespace vosk
