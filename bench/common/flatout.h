// The note that the frame benchmarks print: they run the game's frame back to
// back, so their figures are not what the game's window shows.
#pragma once

#include <cstdio>

namespace benchframe {

inline void printRunsWithoutWait() {
    std::printf(
        "Frames run back to back, without the game's wait: the game's window shows at most 60 frames/s "
        "(bench/window/window_fps.sh measures the window itself).\n");
}

}  // namespace benchframe
