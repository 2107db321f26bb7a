// What the 3DS reader, and the model built from a 3DS file, cost per input
// byte on the costliest files of harness/worst_3ds.h, each at two sizes four
// times apart: 256 KB and 1 MB, or a quarter of LOAD3DS_BENCH_BYTES and that
// many bytes when it is set (by hand: LOAD3DS_BENCH_BYTES=4194304).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "G3D/Log.h"
#include "common/reader_cost.h"
#include "harness/scratch_folder.h"
#include "harness/worst_3ds.h"
#include "vosk/articulatedmodel/articulatedmodel.h"
#include "vosk/articulatedmodel/load3ds.h"

namespace {

void sizes(benchmark::internal::Benchmark* b) {
    const char* env = std::getenv("LOAD3DS_BENCH_BYTES");
    const long long large = env ? std::atoll(env) : (1 << 20);
    b->Arg(large / 4)->Arg(large)->Unit(benchmark::kMillisecond);
}

// The most objects the reader takes from a file of bytes.
size_t maxObjects(size_t bytes) {
    return size_t((int64_t(bytes) + Load3DS::RECORD_ALLOWANCE_BYTES) / Load3DS::OBJECT_OR_MATERIAL_BYTES);
}

// The reader's log goes to a scratch file, as a program's goes to log.txt.
const std::string& scratch() {
    static const std::string folder = [] {
        const std::string f = harness::makeScratchFolder("load3ds_cost_bench");
        G3D::Log::setCommonFile(f + "/log.txt");
        return f;
    }();
    return folder;
}

void readFile(benchmark::State& state, const std::string& file) {
    scratch();
    benchreaders::measureReaderCost(state, file, [](const std::string& bytes) {
        Load3DS load;
        benchmark::DoNotOptimize(load.load("worst.3ds", reinterpret_cast<const G3D::uint8*>(bytes.data()),
                                           G3D::int64(bytes.size())));
    });
}

// The whole model: the reader, then the parts, their lists and textures.
void buildModel(benchmark::State& state, const std::string& file) {
    const std::string path = scratch() + "/worst.3ds";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(file.data(), std::streamsize(file.size()));
    }
    benchreaders::measureReaderCost(state, file, [&](const std::string&) {
        benchmark::DoNotOptimize(ArticulatedModel::fromFile(path));
    });
}

void unmatchedKeyframeNames(benchmark::State& state) {
    const size_t bytes = size_t(state.range(0));
    readFile(state, harness::unmatchedKeyframeNames3DS(bytes, maxObjects(bytes)));
}

void emptyMaterials(benchmark::State& state) { readFile(state, harness::emptyMaterials3DS(size_t(state.range(0)))); }

void emptyObjects(benchmark::State& state) { readFile(state, harness::emptyObjects3DS(size_t(state.range(0)))); }

void meshVersionChunks(benchmark::State& state) {
    readFile(state, harness::meshVersionChunks3DS(size_t(state.range(0))));
}

void texCoordCountMismatches(benchmark::State& state) {
    readFile(state, harness::texCoordCountMismatches3DS(size_t(state.range(0))));
}

void modelOfSameNameObjects(benchmark::State& state) {
    const size_t bytes = size_t(state.range(0));
    buildModel(state, harness::sameNameObjects3DS(bytes, maxObjects(bytes)));
}

void modelOfUnknownMaterialGroups(benchmark::State& state) {
    buildModel(state, harness::unknownMaterialGroups3DS(size_t(state.range(0))));
}

void modelOfCollidingEdgeKeys(benchmark::State& state) {
    buildModel(state, harness::collidingEdgeKeys3DS(size_t(state.range(0))));
}

void modelOfMissingTextureGroups(benchmark::State& state) {
    buildModel(state, harness::missingTextureGroups3DS(size_t(state.range(0))));
}

// Named "3ds/..." beside the other readers' benchmarks in the same program.
const bool registered = [] {
    benchmark::RegisterBenchmark("3ds/unmatchedKeyframeNames", unmatchedKeyframeNames)->Apply(sizes);
    benchmark::RegisterBenchmark("3ds/emptyMaterials", emptyMaterials)->Apply(sizes);
    benchmark::RegisterBenchmark("3ds/emptyObjects", emptyObjects)->Apply(sizes);
    benchmark::RegisterBenchmark("3ds/meshVersionChunks", meshVersionChunks)->Apply(sizes);
    benchmark::RegisterBenchmark("3ds/texCoordCountMismatches", texCoordCountMismatches)->Apply(sizes);
    benchmark::RegisterBenchmark("3ds/modelOfSameNameObjects", modelOfSameNameObjects)->Apply(sizes);
    benchmark::RegisterBenchmark("3ds/modelOfUnknownMaterialGroups", modelOfUnknownMaterialGroups)->Apply(sizes);
    benchmark::RegisterBenchmark("3ds/modelOfMissingTextureGroups", modelOfMissingTextureGroups)->Apply(sizes);
    benchmark::RegisterBenchmark("3ds/modelOfCollidingEdgeKeys", modelOfCollidingEdgeKeys)->Apply(sizes);
    return true;
}();

}  // namespace
