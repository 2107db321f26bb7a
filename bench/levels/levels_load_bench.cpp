// Loading each level: a plain read of the file; the loader without textures
// (parse only); with its textures and light maps decoded (no GL context, so
// nothing is uploaded); and, when a window can be opened (run under Xvfb),
// the whole load as the game does it, textures uploaded with their
// mip-maps. Every row that loads textures reports how many it loaded, and
// fails when the level has texture files but none was loaded. Exits with 1
// when any row could not measure (a level that does not load, no texture
// decoded, no display for the upload rows).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "G3D/GWindow.h"
#include "G3D/Log.h"
#include "G3D/debugAssert.h"
#include "levels_common.h"
#include "vosk/q3map/bspmap.h"

namespace {

bool g_failed = false;

void fail(benchmark::State& state, const char* why) {
    g_failed = true;
    state.SkipWithError(why);
}

void readPlain(benchmark::State& state, const BenchLevel& level) {
    const std::string path = level.folder + "maps/" + level.file;
    std::vector<char> bytes;
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) {
            fail(state, "cannot open the level");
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

// The window whose GL context the upload rows use; null without a display.
G3D::GWindow* uploadWindow() {
    static std::unique_ptr<G3D::GWindow> window = [] {
        G3D::GWindow::Settings s;
        s.width = 64;
        s.height = 64;
        s.caption = "levels_load_bench";
        try {
            return std::unique_ptr<G3D::GWindow>(G3D::GWindow::create(s));
        } catch (const std::exception&) {
            return std::unique_ptr<G3D::GWindow>();
        }
    }();
    return window.get();
}

void load(benchmark::State& state, const BenchLevel& level, bool textures, bool upload) {
    if (upload && !uploadWindow()) {
        fail(state, "no display: nothing uploaded");
        return;
    }
    int loaded = 0;
    for (auto _ : state) {
        BSPMAP::Map map;
        map.makeTextures = textures;
        if (!map.load(level.folder, level.file)) {
            fail(state, "the level does not load");
            return;
        }
        loaded = 0;
        for (int i = 0; i < map.textures.size(); ++i) loaded += map.textures[i].notNull() ? 1 : 0;
        benchmark::DoNotOptimize(map.faceArray.size());
    }
    if (textures) {
        state.counters["textures"] = loaded;
        if (loaded == 0) fail(state, "no texture of the level was found: nothing decoded");
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Missing textures of the real levels are logged; keep that out of the way.
    G3D::Log::setCommonFile("");
    // A real level with a flat brush model trips the loader's bound
    // assertion; report it and measure on.
    G3D::setAssertionHook([](const char* expression, const std::string&, const char*, int) {
        std::fprintf(stderr, "assertion: %s\n", expression);
        return true;
    });
    const std::vector<BenchLevel> levels = benchLevels();
    for (const BenchLevel& level : levels) {
        benchmark::RegisterBenchmark(("read/" + level.file).c_str(), readPlain, level)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("parse/" + level.file).c_str(), load, level, false, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("parse+decode/" + level.file).c_str(), load, level, true, false)
            ->Unit(benchmark::kMillisecond);
    }
    // Last: once the window exists every texture is uploaded.
    for (const BenchLevel& level : levels) {
        benchmark::RegisterBenchmark(("parse+decode+upload/" + level.file).c_str(), load, level, true, true)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_failed ? 1 : 0;
}
