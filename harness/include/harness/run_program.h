// Starting other programs from tests and benchmarks: each argument reaches
// the program as it stands (no shell in between), so a path with a space or
// a quote in it is still one argument.
#pragma once

#include <string>
#include <vector>

namespace harness {

// What becomes of the program's standard error.
enum class ErrorOutput { SHOWN, DISCARDED };

// Runs the program argv[0] (a path, or a name looked up in PATH) with the
// arguments argv[1..] and waits for it. Returns its status as waitpid gives
// it (0: it exited with status 0; WIFEXITED and WEXITSTATUS read the rest),
// or -1 when it could not be started (with a line on standard error).
int runProgram(const std::vector<std::string>& argv, ErrorOutput errors = ErrorOutput::SHOWN);

// The same, with everything the program writes on its standard output read
// into output (which it replaces).
int runProgramReading(const std::vector<std::string>& argv, std::string& output);

}  // namespace harness
