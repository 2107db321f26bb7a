// What every fuzz target defines in place of libFuzzer's entry point. The
// shared entry point (fuzz_heap_budget.cpp) calls it for each input, after
// arming the heap budget that the target declares in its CMakeLists.txt
// (velmarin_add_fuzzer's HEAP_ALLOWANCE_KB and HEAP_PER_INPUT_BYTE): while
// fuzzOneInput runs, the live heap may grow by at most the allowance plus
// that multiple of the input's length, or the run stops with a finding.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads one input; the return value is libFuzzer's (0 keeps the input).
int fuzzOneInput(const uint8_t* data, size_t size);
