// The levels the benchmarks measure: the generated ones in the install
// folder, then every real level unpacked with its textures.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

struct BenchLevel {
    std::string folder;  // as BSPMAP::Map::load wants it (holds "maps/" and the textures)
    std::string file;
};

inline std::vector<BenchLevel> benchLevels() {
    std::vector<BenchLevel> levels = {{"test_maps/", "soccer.bsp"}, {"test_maps/", "ramps_and_stairs.bsp"}};
    std::vector<std::string> names;
    if (DIR* dir = opendir(OPENARENA_LEVEL_DIR "maps")) {
        while (dirent* e = readdir(dir)) {
            const std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".bsp") == 0) names.push_back(n);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) levels.push_back({OPENARENA_LEVEL_DIR, n});
    return levels;
}
