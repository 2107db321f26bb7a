// Records failed debug assertions for the duration of a test and lets
// execution go on, so "this is an assertion" can be checked by its message.
#pragma once

#include "common/assertionrecorder.h"

using testsupport::AssertionRecorder;
