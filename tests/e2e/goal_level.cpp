// Writes a soccer level whose extra goal "score__drop" stands right under the
// ball's drop point, for the play test of scoring:
//   e2e_goal_level <output .bsp file>
#include <cstdio>
#include <exception>

#include "ByteWriter.h"
#include "LevelBuilder.h"
#include "Levels.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: e2e_goal_level <output.bsp>\n");
        return 2;
    }
    try {
        levelgen::LevelDescription d = levelgen::soccerLevel();
        // Level units: z is up; 33 units is about one world unit above the floor.
        d.entities.push_back({{"classname", "score__drop"}, {"origin", "0 0 33"}});
        tools::writeFile(argv[1], levelgen::buildLevel(d).serialize());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "e2e_goal_level: %s\n", e.what());
        return 1;
    }
    return 0;
}
