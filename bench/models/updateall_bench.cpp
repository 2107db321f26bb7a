// Cost of ArticulatedModel::updateAll on a 100k-triangle part (a textured
// grid): adjacency and normals, tangents, bounds and vertex buffers, first
// with new buffers and then rewriting them in place. Runs without a GL
// context, so the buffer step measures the CPU side only.
#include <benchmark/benchmark.h>

#include "G3D/MeshAlg.h"
#include "vosk/articulatedmodel/articulatedmodel.h"

using namespace G3D;

namespace {

// A grid of cells x cells quads (2 cells^2 triangles) with texture coordinates.
ArticulatedModelRef gridModel(int cells) {
    ArticulatedModelRef m = ArticulatedModel::createEmpty();
    ArticulatedModel::Part& p = m->partArray.next();
    const int w = cells + 1;
    for (int z = 0; z < w; ++z) {
        for (int x = 0; x < w; ++x) {
            // A gentle wave so the normals differ from vertex to vertex.
            p.geometry.vertexArray.append(Vector3(float(x), 0.1f * float((x * 7 + z * 3) % 5), float(z)));
            p.texCoordArray.append(Vector2(float(x) / cells, float(z) / cells));
        }
    }
    ArticulatedModel::Part::TriList& l = p.triListArray.next();
    for (int z = 0; z < cells; ++z) {
        for (int x = 0; x < cells; ++x) {
            const int a = z * w + x;
            l.indexArray.append(a, a + w, a + w + 1);
            l.indexArray.append(a + w + 1, a + 1, a);
        }
    }
    return m;
}

// 224 x 224 cells = 100352 triangles.
const int CELLS = 224;

void BM_UpdateAllFirstTime(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ArticulatedModelRef m = gridModel(CELLS);
        state.ResumeTiming();
        m->updateAll();
        benchmark::DoNotOptimize(m->partArray[0].geometry.normalArray.getCArray());
    }
    state.SetItemsProcessed(state.iterations() * 2 * CELLS * CELLS);
}
BENCHMARK(BM_UpdateAllFirstTime)->Unit(benchmark::kMillisecond);

void BM_UpdateAllReusingBuffers(benchmark::State& state) {
    ArticulatedModelRef m = gridModel(CELLS);
    m->updateAll();
    for (auto _ : state) {
        m->updateAll();
        benchmark::DoNotOptimize(m->partArray[0].tangentArray.getCArray());
    }
    state.SetItemsProcessed(state.iterations() * 2 * CELLS * CELLS);
}
BENCHMARK(BM_UpdateAllReusingBuffers)->Unit(benchmark::kMillisecond);

void BM_Bounds(benchmark::State& state) {
    ArticulatedModelRef m = gridModel(CELLS);
    ArticulatedModel::Part& p = m->partArray[0];
    for (auto _ : state) {
        p.triListArray[0].computeBounds(p);
        benchmark::DoNotOptimize(p.triListArray[0].sphere.radius);
    }
    state.SetItemsProcessed(state.iterations() * 2 * CELLS * CELLS);
}
BENCHMARK(BM_Bounds)->Unit(benchmark::kMillisecond);

}  // namespace
