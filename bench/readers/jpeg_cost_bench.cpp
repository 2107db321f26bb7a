// What the JPEG reader costs per input byte on its costliest file: a
// progressive JPEG whose refinement scan repeats (harness/worst_jpeg.h),
// each copy a pass over every block of the image for a few bytes of the file.
// Huffman-coded, the image is as large as the file's bytes may claim (a bit
// a block), so it grows with the file; arithmetic coding can claim any image
// in a few bytes, so its image stays the same and only the scans grow.
// The cost per byte stays level while the reader stops at its scan limit.
#include <benchmark/benchmark.h>

#include <string>

#include "G3D/GImage.h"
#include "common/reader_cost.h"
#include "harness/worst_jpeg.h"

namespace {

void readJPEG(const std::string& file) {
    try {
        G3D::GImage im(reinterpret_cast<const G3D::uint8*>(file.data()), static_cast<G3D::int64>(file.size()),
                       G3D::GImage::JPEG, "repeated_scan.jpg");
    } catch (const G3D::GImage::Error&) {
    }
}

// Arguments: the image's side in pixels, the file's size in bytes, and 1 for
// arithmetic coding.
void JPEGRepeatedRefinementScan(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const std::string file =
        harness::repeatedScanJPEG(side, side, static_cast<size_t>(state.range(1)), state.range(2) != 0);
    state.counters["scans"] = harness::jpegScanCount(file);
    benchreaders::measureReaderCost(state, file, readJPEG);
}

// Four times the bytes each: Huffman 2048 x 2048 in 10 KB and 4096 x 4096
// in 41 KB; arithmetic 2048 x 2048 in 4 KB and 16 KB. (The game's field
// texture replaced by the Huffman kind at 8192 x 8192 in 164 KB took a minute
// before the scans were limited.)
BENCHMARK(JPEGRepeatedRefinementScan)
    ->ArgNames({"side", "bytes", "arithmetic"})
    ->Args({2048, 10496, 0})
    ->Args({4096, 41984, 0})
    ->Args({2048, 4096, 1})
    ->Args({2048, 16384, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
