// Scratch folders for tests, fuzz targets and benchmarks.
#pragma once

#include <string>

namespace harness {

// A fresh folder "/tmp/<prefix>_XXXXXX" (no trailing '/'), removed with its
// contents when the process that made it exits, through exit() too (not when
// a forked death-test child does), whoever runs it: folders below it that a
// test locked are opened again first. A folder that cannot be made aborts
// the program.
std::string makeScratchFolder(const std::string& prefix);

}  // namespace harness
