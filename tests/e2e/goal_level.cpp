// Writes a soccer level with one goal, "score__drop", right under the ball's
// drop point (and no other goals), for the play test of scoring:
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
        std::vector<levelgen::EntityBlock> kept;
        for (const levelgen::EntityBlock& block : d.entities) {
            bool goal = false;
            for (const auto& kv : block) goal = goal || (kv.first == "classname" && kv.second.find("score") != std::string::npos);
            if (!goal) kept.push_back(block);
        }
        // Level units: z is up; 33 units is about one world unit above the floor.
        kept.push_back({{"classname", "score__drop"}, {"origin", "0 0 33"}});
        d.entities = kept;
        tools::writeFile(argv[1], levelgen::buildLevel(d).serialize());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "e2e_goal_level: %s\n", e.what());
        return 1;
    }
    return 0;
}
