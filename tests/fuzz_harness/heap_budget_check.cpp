// A target that always spends more than its budget (64 KB plus 16 bytes per
// input byte), in small blocks as a reader's records would be: the run must
// stop at its first input.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/fuzz_target.h"

int fuzzOneInput(const uint8_t*, size_t size) {
    std::vector<std::unique_ptr<char[]>> records;
    const size_t budget = 64 * 1024 + 16 * size;
    for (size_t spent = 0; spent <= budget; spent += 256) records.emplace_back(new char[256]());
    return 0;
}
