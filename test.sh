#!/usr/bin/env bash
# Installs what the project needs, builds it, and runs every test:
#  1. the normal build (build/) with all tests, each drawing test on an Xvfb
#     server of its own;
#  2. the same tests built with AddressSanitizer and UBSan (build/asan);
#  3. each fuzz target for a short time (build/fuzz, clang + libFuzzer).
# VELMARIN_FUZZ_SECONDS sets the fuzzing time per target (default 20).
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"
velmarin_setup

velmarin_build "$VELMARIN_ROOT/build/asan" -DCMAKE_BUILD_TYPE=Debug -DVELMARIN_SANITIZE=ON -DVELMARIN_BENCH=OFF
CC=clang CXX=clang++ VELMARIN_TARGET=fuzzers velmarin_build "$VELMARIN_ROOT/build/fuzz" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMARIN_FUZZ=ON -DVELMARIN_FUZZ_SECONDS="${VELMARIN_FUZZ_SECONDS:-20}"

# Every test that opens a window starts an Xvfb server of its own
# (harness/own_display.sh): the tests need no display from here.
run_ctest() {
  local name="$1" dir="$2"; shift 2
  echo "== Tests: $name"
  ctest --test-dir "$dir" -j "$VELMARIN_JOBS" --output-on-failure "$@"
}

status=0
run_ctest "normal build" "$VELMARIN_ROOT/build" || status=1
# On a small machine the sanitizer run keeps to the headless tests: drawing and
# play tests under ASan are slow and already run in the normal build.
asan_filter=()
if [ "$VELMARIN_JOBS" -lt 4 ]; then asan_filter=(-L unit); fi
run_ctest "sanitizer build" "$VELMARIN_ROOT/build/asan" "${asan_filter[@]}" || status=1
run_ctest "fuzz targets" "$VELMARIN_ROOT/build/fuzz" || status=1
if [ $status -ne 0 ]; then
  echo "Some tests failed."
fi
exit $status
