/*
 * Loads a Q3Map level entity and turns any non-empty load error into a std::runtime_error, so
 * callers get either a loaded level or an exception.
 */
#include "gamelevel.h"

#include <stdexcept>

#include "vosk/q3map.h"

vosk::EntityRef createLevel(const std::string& name, const std::string& folder, const std::string& fileName) {
    vosk::EntityRef level = vosk::Q3Map::create(name, folder, fileName);
    const std::string& error = static_cast<const vosk::Q3Map*>(level.pointer())->loadError();
    if (!error.empty()) {
        throw std::runtime_error(error);
    }
    return level;
}
