# shellcheck shell=bash
# Playing the program Velmarin in a real window, as a player would: its own
# Xvfb server (own_display.sh), clicks and keys sent with xdotool, screenshots
# (ImageMagick) read by pixel colours. The end-to-end tests and the window benchmark share
# it. Sourced, not run:
#
#   BIN=<Velmarin program> INSTALL=<install folder>; source window_play.sh
#
# Sourcing makes the scratch folder T, removed at exit unless the run failed
# (then its shots and logs are kept and named) or E2E_KEEP is set.

# shellcheck source=own_display.sh
source "$(dirname "${BASH_SOURCE[0]}")/own_display.sh"

T="$(mktemp -d /tmp/velmarin-play.XXXXXX)"
GAME_PID=""
WID=""
EXIT_STATUS=""
FAILED=0

cleanup() {
    if game_running; then kill "$GAME_PID" 2>/dev/null; fi
    own_display_stop
    if [ "$FAILED" = 0 ] && [ -z "${E2E_KEEP:-}" ]; then rm -rf "$T"; else echo "Shots and logs kept in $T"; fi
}
trap cleanup EXIT

fail() {
    FAILED=1
    echo "FAIL: $*"
    for f in "$T"/out.txt "$T"/err.txt; do
        [ -s "$f" ] && { echo "--- $f"; tail -20 "$f"; }
    done
    exit 1
}
note() { echo "ok: $*"; }

# ---- Waiting -----------------------------------------------------------------------

# Runs the command $3... every $2 seconds until it succeeds; false when $1
# seconds pass first. What the program shows comes some frames after the
# input that causes it, and frames are slow on a busy machine: every wait for
# the program goes through here.
poll() {
    local end=$((SECONDS + $1)) every="$2"
    shift 2
    until "$@"; do
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep "$every"
    done
}

game_running() { [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; }
game_ended() { ! game_running; }

# ---- Display and program -----------------------------------------------------------

# DISPLAY := a server of this run's own (the one own_display.sh handed over
# when it runs this script, as CTest does, else a fresh one); XVFB_PID := its
# process.
start_display() { own_display_start || fail "Xvfb did not start"; }
# Ends the server now, while the program may still use it, and waits until it has ended.
stop_display() { own_display_stop; }

# A folder of links to every file of the install folder, without the files
# the program writes.
make_workdir() {
    local dir="$1" f name
    mkdir -p "$dir"
    for f in "$INSTALL"/*; do
        name="$(basename "$f")"
        case "$name" in
            log.txt | g3d-license.txt | Velmarin) ;;
            *) ln -s "$f" "$dir/$name" ;;
        esac
    done
}

# WID := the program's window, when it has one. The search is repeated
# rather than left to "xdotool search --sync": that gives up at once with an
# X error when some window goes away while it reads the windows' names, as
# the program's own start-up windows may.
window_found() {
    WID="$(xdotool search --name '^Velmarin$' 2>/dev/null | head -1)"
    [ -n "$WID" ] && return 0
    game_running || fail "the program ended before its window appeared"
    return 1
}

# Starts the program in folder $1 with the remaining arguments and waits (at
# most 90 s) for its window.
start_game() {
    local dir="$1"
    shift
    (cd "$dir" && G3D_ASSERT="${G3D_ASSERT:-exit}" exec "$BIN" "$@") >"$T/out.txt" 2>"$T/err.txt" &
    GAME_PID=$!
    WID=""
    poll 90 0.2 window_found || fail "no window named Velmarin appeared"
    xdotool windowfocus "$WID" 2>/dev/null || true
}

# Waits at most $1 seconds for the program to end; EXIT_STATUS := its status
# ("running" when it has not ended).
wait_exit() {
    EXIT_STATUS=running
    poll "$1" 0.1 game_ended || return 0
    wait "$GAME_PID"
    EXIT_STATUS=$?
    GAME_PID=""
}

escape_ends_with_zero() {
    key Escape
    wait_exit 30
    [ "$EXIT_STATUS" = 0 ] || fail "Escape: expected exit status 0, got $EXIT_STATUS"
    note "Escape ends the program with status 0"
}

# ---- Input -------------------------------------------------------------------------

click() {
    xdotool mousemove --window "$WID" "$1" "$2"
    sleep 0.3
    xdotool click 1
    sleep 0.5
}
key() { xdotool key --window "$WID" "$@"; }
hold() { xdotool keydown --window "$WID" "$1"; }
release() { xdotool keyup --window "$WID" "$1"; }

# Plays Player1's leg keys, one every 0.1 s, until $1 seconds have passed:
# one xdotool process a second (starting one per key would take the CPU from
# the game ten times a second, which a player's keyboard does not). Sending a
# key takes time too, so the keys are played by the clock, not counted.
press_leg_keys() {
    local keys=(j k n m h l b comma) chain n=0 i
    local end=$((${EPOCHREALTIME/./} + $1 * 1000000))
    while [ "${EPOCHREALTIME/./}" -lt "$end" ]; do
        chain=()
        for ((i = 0; i < 10; i++, n++)); do
            chain+=(key --window "$WID" "${keys[n % 8]}" sleep 0.1)
        done
        xdotool "${chain[@]}"
    done
}

# ---- Screenshots -------------------------------------------------------------------

shot() { import -window "$WID" "$T/$1.png" 2>/dev/null; }

# Fraction (0..1) of pixels of the region x y w h of shot $1 for which the
# ImageMagick expression $6 holds.
fraction() {
    convert "$T/$1.png" -crop "$4x$5+$2+$3" +repage -fx "$6" -format '%[fx:mean]' info: 2>/dev/null || echo 0
}
BLACK='(r<0.2&&g<0.2&&b<0.2)'
RED='(r>0.7&&g<0.3&&b<0.3)'

above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

# True when the 100 x 50 region at x y of shot $1 shows image $4 (at most 5%
# of its pixels differ by more than the fuzz).
shows_image() {
    convert "$T/$1.png" -crop "100x50+$2+$3" +repage "$T/crop.png" 2>/dev/null || return 1
    local differing
    differing="$(compare -metric AE -fuzz 12% "$T/crop.png" "$INSTALL/$4" null: 2>&1 | cut -d' ' -f1)"
    awk -v d="$differing" 'BEGIN { exit !(d + 0 < 250) }'
}

# Same pictures: the regions x y w h of shots $1 and $6 differ in fewer than
# 0.5% of their pixels.
same_region() {
    convert "$T/$1.png" -crop "$4x$5+$2+$3" +repage "$T/a.png" 2>/dev/null
    convert "$T/$6.png" -crop "$4x$5+$2+$3" +repage "$T/b.png" 2>/dev/null
    local differing
    differing="$(compare -metric AE -fuzz 8% "$T/a.png" "$T/b.png" null: 2>&1 | cut -d' ' -f1)"
    awk -v d="$differing" -v n="$(($4 * $5))" 'BEGIN { exit !(d + 0 < n * 0.005) }'
}

# Takes shot $1 and tests the shell condition $2 on it; the run fails when
# the program has ended.
shot_shows() {
    shot "$1"
    eval "$2" && return 0
    game_running || fail "the program ended while waiting for: $2"
    return 1
}

# Takes shot $1 until the shell condition $3 holds, at most $2 seconds.
wait_for() { poll "$2" 0.5 shot_shows "$1" "$3"; }

# ---- What the screen shows ---------------------------------------------------------

prompt_shown() { above "$(fraction "$1" 10 718 380 28 "$BLACK")" 0.03; }
paused_shown() { above "$(fraction "$1" 5 718 160 44 "$RED")" 0.05; }
robot_menu_shown() {
    shows_image "$1" 10 10 crawlerButton.png && shows_image "$1" 10 70 hopperButton.png &&
        shows_image "$1" 10 130 wheeledButton.png && shows_image "$1" 10 190 humanoidButton.png
}
no_menu() { ! shows_image "$1" 10 70 hopperButton.png && ! shows_image "$1" 10 70 hopperButtonHover.png; }
# The best-times list has a line at y (120 for the first, 24 lower for each next).
best_time_listed() { above "$(fraction "$1" 100 "$2" 220 22 "$BLACK")" 0.02; }

# The menu in shot $1 has a control column (its first button: Direct, or
# Segmented for the humanoid; plain or hovered).
control_menu_shown() {
    local image
    for image in directButton.png directButtonHover.png segmentedButton.png segmentedButtonHover.png; do
        shows_image "$1" 120 10 "$image" && return 0
    done
    return 1
}

wait_for_first_menu() {
    wait_for start 90 'prompt_shown start && robot_menu_shown start' ||
        fail "the first menu (prompt and four robot buttons) did not appear"
}

# ---- Choosing robots ---------------------------------------------------------------
# The program reads the mouse once a frame, so two clicks within one slow
# frame count as one at the second place: each click waits for the menu the
# one before it opens.

# In the robot menu shown: robot button row $1, then control button row $2
# (rows from 0).
choose_robot() {
    click 60 $((35 + 60 * $1))
    wait_for controls 60 'control_menu_shown controls' || fail "robot button row $1: no control menu appeared"
    click 170 $((35 + 60 * $2))
}

# Player1: crawler + Direct; Player2: robot button row $1, control button row $2.
choose_players() {
    click 60 35
    wait_for crawler 60 'shows_image crawler 120 10 directButton.png' || fail "crawler's control menu missing"
    # The mouse still rests on the crawler button. A new menu is drawn once
    # before its buttons have read the mouse: the hover comes a frame later.
    wait_for hovered 60 'shows_image hovered 10 10 crawlerButtonHover.png' ||
        fail "the hovered crawler button is not drawn as hovered"
    click 170 35
    wait_for player2 60 'robot_menu_shown player2 && ! control_menu_shown player2' ||
        fail "no robot menu for Player2 after Player1 chose"
    choose_robot "$1" "$2"
    wait_for players 60 'no_menu players' || fail "the menu did not close after both players chose"
}
