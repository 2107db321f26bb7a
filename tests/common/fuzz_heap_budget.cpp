// Linked into every fuzz target: libFuzzer's entry point, which holds the
// live heap to the target's budget while one input is read. A reader whose
// cost is out of proportion to its input (one record serving many times, a
// count the file multiplies for free) shows here at a few kilobytes, and the
// same on every machine: the budget counts bytes asked of the allocator, not
// resident memory or time.
//
// The budget is VELMARIN_FUZZ_HEAP_ALLOWANCE_BYTES plus
// VELMARIN_FUZZ_HEAP_PER_INPUT_BYTE times the input's length, set per target
// from what its format may rightly expand to. Crossing it aborts at once,
// inside the allocation that crossed it, with its stack; libFuzzer then keeps
// the input as a crash. VELMARIN_FUZZ_HEAP_REPORT=1 in the environment prints
// each input's growth instead of nothing, for setting a target's budget from
// its corpus (run with -runs=0).
#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "common/fuzz_target.h"

#if !defined(VELMARIN_FUZZ_HEAP_ALLOWANCE_BYTES) || !defined(VELMARIN_FUZZ_HEAP_PER_INPUT_BYTE)
#error "A fuzz target states its heap budget (velmarin_add_fuzzer's HEAP_ALLOWANCE_KB and HEAP_PER_INPUT_BYTE)"
#endif

namespace {

// Bytes live on the heap, counted from when the hooks were installed (blocks
// allocated before then and freed later make it smaller; only its growth
// during an input is judged).
std::atomic<long long> live{0};
// While an input is read: the live bytes when it started, the most since,
// and the most allowed. limit is LLONG_MAX between inputs.
std::atomic<long long> start{0};
std::atomic<long long> peak{0};
std::atomic<long long> limit{LLONG_MAX};
long long inputBytes = 0;
std::atomic<bool> reporting{false};

void overBudget(long long now) {
    // Printing allocates: the first report is the only one.
    if (reporting.exchange(true)) return;
    const long long growth = now - start.load();
    std::fprintf(stderr,
                 "==Heap budget: the live heap grew by %lld bytes while a %lld-byte input was read, more than the "
                 "allowance %lld plus %lld per input byte (%lld)\n",
                 growth, inputBytes, static_cast<long long>(VELMARIN_FUZZ_HEAP_ALLOWANCE_BYTES),
                 static_cast<long long>(VELMARIN_FUZZ_HEAP_PER_INPUT_BYTE), limit.load() - start.load());
    __sanitizer_print_stack_trace();
    std::abort();
}

void onMalloc(const volatile void*, size_t size) {
    const long long now = live.fetch_add(static_cast<long long>(size), std::memory_order_relaxed) +
                          static_cast<long long>(size);
    long long seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    if (now > limit.load(std::memory_order_relaxed)) overBudget(now);
}

void onFree(const volatile void* p) {
    if (p == nullptr) return;
    live.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(p)), std::memory_order_relaxed);
}

const bool installed = [] {
    if (__sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) == 0) {
        std::fprintf(stderr, "The heap budget could not install its allocator hooks\n");
        std::abort();
    }
    return true;
}();

const bool reportEachInput = std::getenv("VELMARIN_FUZZ_HEAP_REPORT") != nullptr;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)installed;
    inputBytes = static_cast<long long>(size);
    const long long now = live.load();
    start = now;
    peak = now;
    limit = now + VELMARIN_FUZZ_HEAP_ALLOWANCE_BYTES + VELMARIN_FUZZ_HEAP_PER_INPUT_BYTE * inputBytes;
    const int result = fuzzOneInput(data, size);
    limit = LLONG_MAX;
    if (reportEachInput) {
        std::fprintf(stderr, "==Heap budget: %lld bytes of growth for a %lld-byte input (%.1f per byte)\n",
                     peak.load() - start.load(), inputBytes,
                     size ? double(peak.load() - start.load()) / double(size) : 0.0);
    }
    return result;
}
