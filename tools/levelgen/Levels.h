// The descriptions of the game's levels.
#pragma once

#include "LevelBuilder.h"

namespace levelgen {

// Texture slots shared by the generated levels (index = texture record).
enum LevelTexture { TEX_FIELD = 0, TEX_WALL, TEX_CONCRETE, TEX_WOOD };

// A walled field, floor at y = 0 over x in [-30, 30], z in [-24, 24]; a
// player start near the race start; the red and blue goal records at
// x = -24 and x = 24.
LevelDescription soccerLevel();

// Ramps of 10, 20 and 30 degrees and stairs of 0.2, 0.4 and 0.6 steps on a
// walled floor, and one 0.9 block no robot should climb.
LevelDescription rampsAndStairsLevel();

}  // namespace levelgen
