// What a file reader costs per byte of its input, so that a reader whose
// cost grows faster than its file shows at two sizes: the figures per byte
// stay level when the cost is in proportion, and climb when it is not.
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>

#include "harness/resident_memory.h"

namespace benchreaders {

// Reads input with read(input) under Google Benchmark. One read before the
// timed ones measures how far the process's peak resident memory rises; what
// earlier benchmarks freed is handed back to the system first, or the read
// would reuse it unseen.
// Counters: "input bytes"; "time/byte", seconds of reading per input byte;
// "peak/byte", bytes of peak resident growth per input byte. A reader that
// refuses the input is measured up to its refusal.
template <class Read>
void measureReaderCost(benchmark::State& state, const std::string& input, Read&& read) {
    // The timed reads reuse the heap rather than have each large block mapped
    // afresh and handed back, so their time is the reader's work.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const double bytes = static_cast<double>(input.size());
    malloc_trim(0);
    const long long grown = harness::peakResidentGrowthWhile([&] { read(input); });
    for (auto _ : state) read(input);
    state.counters["input bytes"] = bytes;
    state.counters["time/byte"] =
        benchmark::Counter(bytes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak/byte"] = static_cast<double>(grown) / bytes;
}

}  // namespace benchreaders
