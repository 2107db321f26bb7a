// Drawing-layer benchmarks (see CMakeLists.txt).
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <memory>
#include <string>
#include <vector>

#include "G3D/Draw.h"
#include "G3D/GFont.h"
#include "G3D/GImage.h"
#include "G3D/GWindow.h"
#include "G3D/Rect2D.h"
#include "G3D/RenderDevice.h"
#include "G3D/Sphere.h"
#include "G3D/Texture.h"

using namespace G3D;

namespace {

// Members are destroyed in reverse order, so the render device goes before the window it was made
// on; keep rd declared after window.
struct Context {
    std::unique_ptr<GWindow> window;
    std::unique_ptr<RenderDevice> rd;
    GFontRef font;
};

// One window for all benchmarks; null without a display.
Context* context() {
    static std::unique_ptr<Context> c;
    // Only the first call tries to open the window; after a failure every later call returns null
    // without trying again, and each benchmark skips.
    static bool tried = false;
    if (!tried) {
        tried = true;
        try {
            GWindow::Settings s;
            s.width = 512;
            s.height = 512;
            // The context exists before the window is made, so a throw at any step below leaves a
            // partly filled context for the catch to drop.
            c.reset(new Context());
            c->window.reset(GWindow::create(s));
            c->rd.reset(new RenderDevice(c->window.get()));
            // A 95-glyph font of 8 x 12 cells, every glyph a block.
            std::vector<uint8> f = {'V', 'F', 'N', 'T', 1, 0, 8, 0, 12, 0, 10, 0, 32, 0, 95, 0};
            for (int i = 0; i < 95; ++i) f.push_back(7);
            f.insert(f.end(), {128, 0, 72, 0});
            f.resize(f.size() + 128 * 72, 200);
            c->font = GFont::fromMemory("bench.fnt", f.data(), f.size());
        } catch (const std::exception&) {
            c.reset();
        }
    }
    return c.get();
}

void BM_PushPopState(benchmark::State& state) {
    Context* c = context();
    if (!c) {
        state.SkipWithError("no display");
        return;
    }
    // One frame is begun before the timed loop, so each iteration costs only the push, colour
    // change and pop, which leave the state stack as deep as before.
    c->rd->beginFrame();
    for (auto _ : state) {
        c->rd->pushState();
        c->rd->setColor(Color3(1, 0, 0));
        c->rd->popState();
    }
}
BENCHMARK(BM_PushPopState);

void BM_FontDraw2DLine(benchmark::State& state) {
    Context* c = context();
    if (!c) {
        state.SkipWithError("no display");
        return;
    }
    const std::string line = "Minor: 120/340;  Major: 40/80;  Push: 25 (a typical HUD line)";
    c->rd->beginFrame();
    // The 2D mode is set once outside the loop, so the timed draws measure text drawing alone.
    c->rd->push2D();
    for (auto _ : state) {
        c->font->draw2D(c->rd.get(), line, Vector2(10, 10), 12, Color3(1, 1, 1), Color4(0, 0, 0, 1));
    }
    c->rd->pop2D();
    // Drains the GL commands the loop queued, after the timed iterations, before the next
    // benchmark uses the device.
    glFinish();
}
BENCHMARK(BM_FontDraw2DLine);

void BM_DrawSphereLitTranslucent(benchmark::State& state) {
    Context* c = context();
    if (!c) {
        state.SkipWithError("no display");
        return;
    }
    c->rd->beginFrame();
    c->rd->enableLighting();
    for (auto _ : state) {
        Draw::sphere(Sphere(Vector3(0, 0, -5), 1), c->rd.get(), Color4(1, 0.5f, 0, 0.6f), Color4(0, 0, 0, 1));
    }
    glFinish();
}
BENCHMARK(BM_DrawSphereLitTranslucent);

void BM_TextureFromGImage(benchmark::State& state) {
    Context* c = context();
    if (!c) {
        state.SkipWithError("no display");
        return;
    }
    // The image's edge in pixels: 64 or 512 from the registration below, three channels each.
    const int n = int(state.range(0));
    GImage im(n, n, 3);
    for (auto _ : state) {
        TextureRef t = Texture::fromGImage("bench", im);
        // Using the texture's GL id keeps the upload from being optimised away.
        benchmark::DoNotOptimize(t->openGLID());
    }
    // Counts the pixel bytes uploaded: for n = 512 that is 512 * 512 * 3 = 786432 bytes per
    // iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * n * n * 3);
}
BENCHMARK(BM_TextureFromGImage)->Arg(64)->Arg(512);

}  // namespace
