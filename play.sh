#!/usr/bin/env bash
# Installs what the game needs, builds it with its data and the window
# benchmark's swap_times.so (not the tests and the other benchmarks: ./test.sh
# builds those), and runs it.
#   ./play.sh        soccer
#   ./play.sh race   the race
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"
velmarin_setup play
cd "$VELMARIN_ROOT/build/install"
if [ ! -x ./Velmarin ]; then
  echo "The game's data is built, but the game itself is not built yet."
  exit 0
fi
exec ./Velmarin "$@"
