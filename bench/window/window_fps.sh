#!/usr/bin/env bash
# The real game's frame rate in its real window: the program Velmarin runs
# under its own Xvfb server, is played with xdotool like a player would, and
# the time of every buffer swap is logged by swap_times.so (preloaded; the
# game itself is unchanged).
#
#   window_fps.sh soccer|race [build folder]      (default: build)
#
# soccer: Player1 crawler on the keys, Player2 the computer wheeled robot;
#   after 'p', the crawler's leg keys are pressed for PLAY_SECONDS (default
#   20) while the swaps are counted. Prints frames per second from the swap
#   times and keeps the HUD's chart (its number is the HUD's reading).
# race: the computer wheeled robot drives from the start to the finish.
#   Prints its race time as the race clock has it (the best-times line the
#   window shows) next to the simulated time of the run, both from the line
#   the program traces at the finish (G3D_DEBUG_PRINT), and the frames per
#   second during the run.
#
# Both also print the program's CPU time per frame, all threads included,
# which compares with the frame benchmark's "cpu ms" on a busy machine.
# LP_NUM_THREADS pins Mesa llvmpipe's rasteriser threads. Pictures are kept
# in OUT (default <build folder>/window-<mode>). Exits non-zero when it cannot
# measure.
set -u
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
MODE="${1:-}"
BUILD="$(cd "${2:-build}" && pwd)" || exit 2
SHIM="$BUILD/bench/window/swap_times.so"
INSTALL="$BUILD/install"
PLAY_SECONDS="${PLAY_SECONDS:-20}"
OUT="${OUT:-$BUILD/window-$MODE}"

case "$MODE" in
    soccer | race) ;;
    *) echo "usage: window_fps.sh soccer|race [build folder]" >&2; exit 2 ;;
esac
[ -f "$SHIM" ] || { echo "window_fps: no $SHIM (./play.sh or ./test.sh builds it)" >&2; exit 2; }

# Display, program, clicks, keys, screenshots.
# shellcheck source=../../harness/window_play.sh
source "$HERE/../../harness/window_play.sh"

SWAPS="$T/swaps.txt"
# The program with the shim preloaded, started by the helpers like the real
# one. The loader splits LD_PRELOAD at spaces and colons, so the shim is
# preloaded through a link in the scratch folder, whose name has neither;
# the wrapper takes every path from its environment, never from its text.
ln -s "$SHIM" "$T/swap_times.so"
cat >"$T/velmarin" <<'EOF'
#!/bin/sh
LD_PRELOAD="$WINDOW_FPS_SHIM" exec "$WINDOW_FPS_GAME" "$@"
EOF
chmod +x "$T/velmarin"
export VELMARIN_SWAP_LOG="$SWAPS" WINDOW_FPS_SHIM="$T/swap_times.so" WINDOW_FPS_GAME="$INSTALL/Velmarin"
# shellcheck disable=SC2034  # the program start_game runs
BIN="$T/velmarin"

swap_count() { if [ -f "$SWAPS" ]; then wc -l <"$SWAPS"; else echo 0; fi; }

# Frame statistics of swap lines $1+1 to $2: frames per second over the
# span, median, 95th percentile and slowest interval in ms.
frame_stats() {
    sed -n "$(($1 + 1)),$2p" "$SWAPS" | awk '
        NR > 1 { d[NR - 1] = 1000 * ($1 - last) }
        NR == 1 { first = $1 }
        { last = $1 }
        END {
            n = NR - 1
            if (n < 2) exit 1
            # insertion sort: a few thousand intervals at most
            for (i = 2; i <= n; i++) { v = d[i]; j = i - 1; while (j > 0 && d[j] > v) { d[j + 1] = d[j]; j-- } d[j + 1] = v }
            printf "%.1f frames/s over %.1f s (%d frames; interval median %.1f ms, 95th percentile %.1f ms, slowest %.1f ms)\n",
                n / (last - first), last - first, n, d[int((n + 1) / 2)], d[int(0.95 * n + 0.5)], d[n]
        }' || fail "fewer than three swaps logged: nothing measured"
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

# CPU seconds the program has used, all its threads (the rasteriser's too).
cpu_seconds() {
    awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%.3f", ($12 + $13) / hz }' "/proc/$GAME_PID/stat"
}

# The program's CPU milliseconds per frame between CPU readings $1 and $2
# over swap lines $3 to $4 (comparable with the frame benchmark's "cpu ms").
cpu_per_frame() {
    awk -v a="$1" -v b="$2" -v n="$(($4 - $3))" 'BEGIN { printf "CPU per frame (all threads): %.1f ms\n", 1000 * (b - a) / n }'
}

start_display
make_workdir "$T/run"
mkdir -p "$OUT"
echo "$MODE, 1024 x 768, rasteriser threads: ${LP_NUM_THREADS:-all cores}; load average at start: $(load)"

measure_soccer() {
    start_game "$T/run"
    wait_for_first_menu
    choose_players 2 1  # Player2: wheeled, CPU
    key p
    wait_for running 20 '! paused_shown running' || fail "'p' did not start the match"
    sleep 2  # the robots land; the first bloom maps are made
    local from to cpuFrom cpuTo
    from="$(swap_count)"
    cpuFrom="$(cpu_seconds)"
    press_leg_keys "$PLAY_SECONDS"
    to="$(swap_count)"
    cpuTo="$(cpu_seconds)"
    frame_stats "$from" "$to"
    cpu_per_frame "$cpuFrom" "$cpuTo" "$from" "$to"
    shot hud
    convert "$T/hud.png" -crop 240x80+580+10 +repage "$OUT/hud.png"
    echo "HUD: its chart is kept in $OUT/hud.png (the number in its middle is its frame rate)"
    echo "load average at end: $(load)"
}

measure_race() {
    # The finish's trace on the program's stderr.
    G3D_DEBUG_PRINT=1 start_game "$T/run" race
    wait_for_first_menu
    choose_robot 2 1  # wheeled, CPU
    wait_for racing 30 'no_menu racing && paused_shown racing' || fail "the race did not start paused"
    local from to cpuFrom cpuTo
    key p
    wait_for running 20 '! paused_shown running' || fail "'p' did not start the run"
    from="$(swap_count)"
    cpuFrom="$(cpu_seconds)"
    wait_for finish 300 'paused_shown finish' || fail "the robot did not reach the finish line"
    to="$(swap_count)"
    cpuTo="$(cpu_seconds)"
    # Traced in the frame that paused the race at the finish.
    local raceTime simTime
    read -r raceTime simTime < <(sed -n 's/^Race finish: \([0-9.]*\) s on the race clock, \([0-9.]*\) s simulated$/\1 \2/p' "$T/err.txt") ||
        fail "the program traced no finish"
    key s
    wait_for scores 30 'best_time_listed scores 120' || fail "'s' shows no best time"
    convert "$T/scores.png" -crop 260x30+95+115 +repage "$OUT/best-time.png"
    echo "race clock (the best time on the screen, kept in $OUT/best-time.png): $raceTime s"
    echo "simulated time of the run: $simTime s; race clock / simulated time: $(awk -v a="$raceTime" -v b="$simTime" 'BEGIN { printf "%.3f", a / b }')"
    echo -n "during the run: "
    frame_stats "$from" "$to"
    cpu_per_frame "$cpuFrom" "$cpuTo" "$from" "$to"
    echo "load average at end: $(load)"
}

"measure_$MODE"
escape_ends_with_zero >/dev/null
