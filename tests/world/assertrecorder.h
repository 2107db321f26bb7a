// Records failed assertions and developer traces for the World tests, so an
// edge case whose result is an assertion is tested by its message.
#pragma once

#include "common/assertionrecorder.h"

using testsupport::RecordedAssertion;

class AssertRecorder : public testsupport::AssertionRecorder, public testsupport::TraceRecorder {
public:
    // Forgets the assertions and the traces recorded so far.
    void clear() {
        failures.clear();
        traces.clear();
    }
};
