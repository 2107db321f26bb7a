// Views as Quake gives them, so the level benchmark and ioquake3 can be told
// the same place: positions in the level file's units (z up), yaw in degrees
// about +z from +x, pitch in degrees looking down. The game's frame is the
// loader's: file (x, y, z) is world (x, z, -y) * BSPMAP::MAP_SCALE.
#pragma once

#include <string>
#include <vector>

#include "G3D/GCamera.h"
#include "G3D/Vector3.h"

namespace BSPMAP {
class Map;
}

namespace harness {

struct QuakeEye {
    G3D::Vector3 position;  // file units
    float yaw = 0;          // degrees
    float pitch = 0;        // degrees, positive looks down
};

// Quake's player: the eye stands this far above the origin, and sees 90
// degrees across the 1024 x 768 window.
const float QUAKE_VIEW_HEIGHT = 26;
const double QUAKE_HORIZONTAL_FOV_DEGREES = 90;
const double QUAKE_WINDOW_ASPECT = 1024.0 / 768.0;
// A demo's step: timedemo draws one frame per 50 ms of demo time, and the
// server sends a snapshot as often.
const double QUAKE_DEMO_STEP_MS = 50;

G3D::Vector3 worldFromQuake(const G3D::Vector3& file);
G3D::Vector3 quakeFromWorld(const G3D::Vector3& world);

// The turn from one angle to another the short way round (degrees, -180 to
// 180).
float turnBetween(float fromDegrees, float toDegrees);

// The camera at that eye, with Quake's field of view.
G3D::GCamera cameraAt(const QuakeEye& eye);

// The map's info_player_deathmatch entities in file order: each origin (file
// units, rounded to whole units as the file writes them) and its "angle" as
// the yaw.
std::vector<QuakeEye> deathmatchSpawns(const BSPMAP::Map& map);

// The eye every QUAKE_DEMO_STEP_MS of a demo, from its snapshots' player states: lines of
// "<milliseconds> <x> <y> <z> <pitch> <yaw> <view height>" (the origin in
// file units), as ioquake3_reference.sh writes them; between snapshots the
// eye is interpolated, the angles the short way round. Empty when the file
// cannot be read or has no snapshot.
std::vector<QuakeEye> readDemoEyes(const std::string& file);

}  // namespace harness
