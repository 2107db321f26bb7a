// Helpers shared by the platform-core tests: the assertion recorder under the
// name these tests use.
#pragma once

#include "common/assertionrecorder.h"

namespace coretest {

using testsupport::AssertionRecorder;

}  // namespace coretest
