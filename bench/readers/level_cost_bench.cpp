// What the level reader costs per input byte on its costliest files
// (harness/worst_level.h): records that a level lets serve many times, and
// version-30 visibility rows of zero runs that make no progress. Each level
// is read as the game reads it, without a window (no textures are made), and
// its triangles are exported as the map entity exports them for its physics
// mesh. The cost per byte stays level at both sizes: what a level's faces
// make is held to its bytes, the brush models' faces and the visibility rows
// are read once, and the rest is refused where it is found.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>

#include "G3D/Log.h"
#include "common/reader_cost.h"
#include "harness/level_triangles.h"
#include "harness/worst_level.h"
#include "vosk/q3map/bspmap.h"

namespace {

void readLevel(const std::string& file) {
    BSPMAP::Map map;
    map.makeTextures = false;
    if (!map.loadFromMemory(reinterpret_cast<const G3D::uint8*>(file.data()), file.size(), "nowhere/",
                            "worst.bsp")) {
        return;
    }
    benchmark::DoNotOptimize(harness::exportTriangles(map).indices.size());
}

// Reads the level make(bytes) makes, bytes the benchmark's argument. The
// refusals go nowhere rather than into a log file.
void measureLevel(benchmark::State& state, const std::function<std::string(size_t)>& make) {
    G3D::Log::setCommonFile("");
    benchreaders::measureReaderCost(state, make(static_cast<size_t>(state.range(0))), readLevel);
}

// One costly level: what makes it at a size, and the smaller of the two
// sizes it is read at (the larger is four times it).
struct LevelCase {
    const char* name;
    std::function<std::string(size_t)> make;
    int64_t bytes;
};

// Registered once, at start-up, as BENCHMARK would.
[[maybe_unused]] const int registered = [] {
    const LevelCase cases[] = {
        // Faces that all draw one range of mesh vertices, with a light map so
        // that they are exported. (196 KB of them made 3.9 M triangles and
        // took 6.5 s and 786 MB in the game before the level's triangles were
        // held to its bytes.)
        {"LevelSharingOneMeshRange", [](size_t bytes) { return harness::levelSharingOneMeshRange(bytes); }, 196 << 10},
        // Patches that all lie on one grid of control points (86 KB made the
        // 65,536 pieces of the old cap: 308 MB).
        {"LevelSharingOnePatchGrid", [](size_t bytes) { return harness::levelSharingOnePatchGrid(bytes); }, 22 << 10},
        // Leaves that all list one range of leaf faces (each frame walked the
        // range once for each visible leaf).
        {"LevelWithLeavesSharingOneFaceRange", harness::levelWithLeavesSharingOneFaceRange, 100 << 10},
        // The game's level with brush models over all its faces: 1,000 models
        // (40 KB) (each frame walked every model's faces: 1,000 models made a
        // frame take 5 s).
        {"SoccerLevelWithOverlappingBrushModels", harness::soccerLevelWithOverlappingBrushModels, 247728},
        // The game's level with 2,000 texture records that all name its field
        // texture (read without a window, no texture is made: what the
        // records themselves cost).
        {"SoccerLevelWithTextureRecords",
         [](size_t bytes) { return harness::soccerLevelWithTextureRecords(bytes, "textures/field"); }, 351728},
        // The game's level with 5,000 score records that make no goal (the
        // entity text).
        {"SoccerLevelWithGoallessScoreRecords", harness::soccerLevelWithGoallessScoreRecords, 452728},
        // Version-30 leaves whose visibility rows are zero runs of length 0:
        // 16,384 leaves over 1.1 MB of runs (each row was read through the
        // whole lump: 8.5 s in the game).
        {"Version30LevelWithZeroLengthRuns", harness::version30LevelWithZeroLengthRuns, 1840 << 10},
    };
    for (const LevelCase& c : cases) {
        benchmark::RegisterBenchmark(c.name, [make = c.make](benchmark::State& state) { measureLevel(state, make); })
            ->ArgName("bytes")
            ->Arg(c.bytes)
            ->Arg(4 * c.bytes)
            ->Unit(benchmark::kMillisecond);
    }
    return 0;
}();

}  // namespace
