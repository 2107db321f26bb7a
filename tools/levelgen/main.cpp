// Makes the game's levels and their textures into the install folder:
//   levelgen <install folder>
#include <cstdio>
#include <exception>
#include <string>

#include "ByteWriter.h"
#include "LevelTextures.h"
#include "Levels.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: levelgen <install folder>\n");
        return 2;
    }
    try {
        // Both levels and the textures go under <install folder>/test_maps.
        const std::string root = tools::joinPath(argv[1], "test_maps");
        tools::writeFile(tools::joinPath(root, "maps/soccer.bsp"), levelgen::buildLevel(levelgen::soccerLevel()).serialize());
        tools::writeFile(tools::joinPath(root, "maps/ramps_and_stairs.bsp"),
                         levelgen::buildLevel(levelgen::rampsAndStairsLevel()).serialize());
        levelgen::writeLevelTextures(root, levelgen::drawLevelTextures());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "levelgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
