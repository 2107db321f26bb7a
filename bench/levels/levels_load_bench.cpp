// Loading each level: a plain read of the file, the loader without textures
// (parse only) and with its textures and light maps (no GL context: images
// are decoded and sized, not uploaded).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "G3D/Log.h"
#include "G3D/debugAssert.h"
#include "levels_common.h"
#include "vosk/q3map/bspmap.h"

namespace {

void readPlain(benchmark::State& state, const BenchLevel& level) {
    const std::string path = level.folder + "maps/" + level.file;
    std::vector<char> bytes;
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) {
            state.SkipWithError("cannot open the level");
            return;
        }
        std::fseek(f, 0, SEEK_END);
        bytes.resize(static_cast<size_t>(std::ftell(f)));
        std::fseek(f, 0, SEEK_SET);
        benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void load(benchmark::State& state, const BenchLevel& level, bool textures) {
    for (auto _ : state) {
        BSPMAP::Map map;
        map.makeTextures = textures;
        if (!map.load(level.folder, level.file)) {
            state.SkipWithError("the level does not load");
            return;
        }
        benchmark::DoNotOptimize(map.faceArray.size());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Missing textures of the real levels are logged; keep that out of the way.
    G3D::Log::setCommonFile("/dev/null");
    // A real level with a flat brush model trips the loader's bound
    // assertion; report it and measure on.
    G3D::setAssertionHook([](const char* expression, const std::string&, const char*, int) {
        std::fprintf(stderr, "assertion: %s\n", expression);
        return true;
    });
    for (const BenchLevel& level : benchLevels()) {
        benchmark::RegisterBenchmark(("read/" + level.file).c_str(), readPlain, level)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("parse/" + level.file).c_str(), load, level, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("parse+textures/" + level.file).c_str(), load, level, true)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
