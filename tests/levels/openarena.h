// The real levels of Debian's openarena-081-maps, unpacked into the build
// tree by CMake (OPENARENA_MAP_DIR names their "maps" folder).
#pragma once

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

namespace levelstest {

// The unpacked maps folder's parent ("<...>/openarena/"), as Map::load wants it.
inline std::string openArenaFolder() { return std::string(OPENARENA_MAP_DIR) + "/../"; }

// The ".bsp" file names of the maps folder, sorted; empty when the package
// is not installed.
inline std::vector<std::string> openArenaLevels() {
    std::vector<std::string> names;
    if (DIR* dir = opendir(OPENARENA_MAP_DIR)) {
        while (dirent* e = readdir(dir)) {
            const std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".bsp") == 0) names.push_back(n);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace levelstest
