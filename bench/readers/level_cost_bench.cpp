// What the level reader costs per input byte on its costliest files
// (harness/worst_level.h): records that a level lets serve many times, and
// version-30 visibility rows of zero runs that make no progress. Each level
// is read as the game reads it, without a window (no textures are made), and
// its triangles are exported as the map entity exports them for its physics
// mesh. The cost per byte stays level at both sizes: what a level's faces
// make is held to its bytes, the brush models' faces and the visibility rows
// are read once, and the rest is refused where it is found.
#include <benchmark/benchmark.h>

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

// Faces that all draw one range of mesh vertices, with a light map so that
// they are exported. (196 KB of them made 3.9 M triangles and took 6.5 s and
// 786 MB in the game before the level's triangles were held to its bytes.)
void LevelSharingOneMeshRange(benchmark::State& state) {
    measureLevel(state, [](size_t bytes) { return harness::levelSharingOneMeshRange(bytes); });
}
BENCHMARK(LevelSharingOneMeshRange)->ArgName("bytes")->Arg(196 << 10)->Arg(784 << 10)->Unit(benchmark::kMillisecond);

// Patches that all lie on one grid of control points (86 KB made the 65,536
// pieces of the old cap: 308 MB).
void LevelSharingOnePatchGrid(benchmark::State& state) {
    measureLevel(state, [](size_t bytes) { return harness::levelSharingOnePatchGrid(bytes); });
}
BENCHMARK(LevelSharingOnePatchGrid)->ArgName("bytes")->Arg(22 << 10)->Arg(88 << 10)->Unit(benchmark::kMillisecond);

// Leaves that all list one range of leaf faces (each frame walked the range
// once for each visible leaf).
void LevelWithLeavesSharingOneFaceRange(benchmark::State& state) {
    measureLevel(state, [](size_t bytes) { return harness::levelWithLeavesSharingOneFaceRange(bytes); });
}
BENCHMARK(LevelWithLeavesSharingOneFaceRange)
    ->ArgName("bytes")
    ->Arg(100 << 10)
    ->Arg(400 << 10)
    ->Unit(benchmark::kMillisecond);

// The game's level with brush models over all its faces: 1,000 models (40 KB)
// and four times the bytes (each frame walked every model's faces: 1,000
// models made a frame take 5 s).
void SoccerLevelWithOverlappingBrushModels(benchmark::State& state) {
    measureLevel(state, harness::soccerLevelWithOverlappingBrushModels);
}
BENCHMARK(SoccerLevelWithOverlappingBrushModels)
    ->ArgName("bytes")
    ->Arg(247728)
    ->Arg(4 * 247728)
    ->Unit(benchmark::kMillisecond);

// The game's level with 2,000 texture records that all name its field
// texture, and four times the bytes (read without a window, no texture is
// made: what the records themselves cost).
void SoccerLevelWithTextureRecords(benchmark::State& state) {
    measureLevel(state, [](size_t bytes) { return harness::soccerLevelWithTextureRecords(bytes, "textures/field"); });
}
BENCHMARK(SoccerLevelWithTextureRecords)->ArgName("bytes")->Arg(351728)->Arg(4 * 351728)->Unit(benchmark::kMillisecond);

// The game's level with 5,000 score records that make no goal, and four
// times the bytes (the entity text).
void SoccerLevelWithGoallessScoreRecords(benchmark::State& state) {
    measureLevel(state, harness::soccerLevelWithGoallessScoreRecords);
}
BENCHMARK(SoccerLevelWithGoallessScoreRecords)
    ->ArgName("bytes")
    ->Arg(452728)
    ->Arg(4 * 452728)
    ->Unit(benchmark::kMillisecond);

// Version-30 leaves whose visibility rows are zero runs of length 0: 16,384
// leaves over 1.1 MB of runs, and four times the bytes (each row was read
// through the whole lump: 8.5 s in the game).
void Version30LevelWithZeroLengthRuns(benchmark::State& state) {
    measureLevel(state, harness::version30LevelWithZeroLengthRuns);
}
BENCHMARK(Version30LevelWithZeroLengthRuns)
    ->ArgName("bytes")
    ->Arg(1840 << 10)
    ->Arg(7360 << 10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
