// The playing field of the game modes and test applets.
#pragma once

#include <string>

#include "vosk/entity.h"

// The level entity name made from folder + "maps/" + fileName (Q3Map).
// Throws std::runtime_error naming the file and what is wrong when the level
// cannot be loaded: no game mode can be played without it, so the run ends
// with that message.
vosk::EntityRef createLevel(const std::string& name, const std::string& folder, const std::string& fileName);
