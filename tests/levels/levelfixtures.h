// Helpers of the level tests: generated level images, a log capture, and
// the common assertion recorder and scratch folder.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BspFile.h"
#include "G3D/Log.h"
#include "G3D/debugAssert.h"
#include "LevelBuilder.h"
#include "common/assertionrecorder.h"
#include "common/logcapture.h"
#include "vosk/q3map/bspmap.h"

namespace levelstest {

using testsupport::LogCapture;

using testsupport::AssertionRecorder;

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    testsupport::writeFile(path, bytes);
}

// A small level: a floor slab and one box standing on it, two textures
// ("textures/floor" solid, "textures/box" solid), a player start at file
// (64, -32, 16), a tree of depth 2.
inline levelgen::LevelDescription smallLevel() {
    using levelgen::Vec3;
    levelgen::LevelDescription d;
    d.textures = {{"textures/floor", levelgen::CONTENTS_SOLID, 2.0}, {"textures/box", levelgen::CONTENTS_SOLID, 1.0}};
    d.addBox(Vec3(-4, -1, -4), Vec3(4, 0, 4), 0);
    d.addBox(Vec3(-1, 0, -1), Vec3(1, 1, 1), 1);
    d.treeDepth = 2;
    d.entities = {{{"classname", "worldspawn"}},
                  {{"classname", "info_player_deathmatch"}, {"origin", "64 -32 16"}}};
    return d;
}

// Loads a file image from memory (textures looked up under directory).
inline bool loadBytes(BSPMAP::Map& map, const std::vector<uint8_t>& bytes, const std::string& directory = "nowhere/") {
    return map.loadFromMemory(bytes.data(), bytes.size(), directory, "fixture.bsp");
}

// Patches an int32 into a file image.
inline void putInt(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
    const uint32_t u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(u >> (8 * i));
}
inline int32_t getInt(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | bytes[at + i];
    return static_cast<int32_t>(u);
}

// The number of set bits (faces marked drawn, for one).
inline int countBits(const BSPMAP::BitSet& set) {
    int n = 0;
    for (G3D::uint32 w : set.bits) n += __builtin_popcount(w);
    return n;
}

}  // namespace levelstest
