// Helpers shared by the platform-core tests: an assertion recorder and a
// scratch folder (the common test helpers under the names these tests use).
#pragma once

#include <string>

#include "common/assertionrecorder.h"
#include "scratchfolder.h"

namespace coretest {

using testsupport::AssertionRecorder;

// A fresh folder under the system's temporary folder, removed when the
// process that made it exits (not when a forked death-test child does).
inline std::string makeScratchFolder() { return harness::makeScratchFolder("g3d_core_test"); }

}  // namespace coretest
