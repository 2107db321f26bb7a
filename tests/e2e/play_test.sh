#!/usr/bin/env bash
# End-to-end play tests: the real program in a real window, driven like a
# player with xdotool; screenshots (ImageMagick) are checked by pixel colours.
#
#   play_test.sh <scenario> <Velmarin program> <install folder> [goal level tool]
#
# Each run gets its own Xvfb server (so parallel tests never share a screen)
# and its own working folder of links to the install folder (so log files and
# test levels stay private). Shots and logs stay in the printed folder when a
# check fails, or always with E2E_KEEP=1.
set -u

SCENARIO="$1"
BIN="$2"
INSTALL="$3"
LEVEL_TOOL="${4:-}"

T="$(mktemp -d /tmp/velmarin-e2e.XXXXXX)"
GAME_PID=""
XVFB_PID=""
WID=""
EXIT_STATUS=""
FAILED=0

cleanup() {
    if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then kill "$GAME_PID" 2>/dev/null; fi
    if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null; fi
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

# ---- Display and program ---------------------------------------------------------

start_display() {
    rm -f "$T/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 +extension GLX -nolisten tcp -noreset 3>"$T/display" 2>"$T/xvfb.txt" &
    XVFB_PID=$!
    for _ in $(seq 1 100); do
        [ -s "$T/display" ] && break
        sleep 0.1
    done
    [ -s "$T/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -1 "$T/display")"
}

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

# Starts the program in folder $1 with the remaining arguments and waits (at
# most 90 s) for its window. The search is repeated rather than left to
# "xdotool search --sync": that gives up at once with an X error when some
# window goes away while it reads the windows' names, as the program's own
# start-up windows may.
start_game() {
    local dir="$1" deadline=$((SECONDS + 90))
    shift
    (cd "$dir" && G3D_ASSERT="${G3D_ASSERT:-exit}" exec "$BIN" "$@") >"$T/out.txt" 2>"$T/err.txt" &
    GAME_PID=$!
    WID=""
    while [ -z "$WID" ] && [ "$SECONDS" -lt "$deadline" ]; do
        WID="$(xdotool search --name '^Velmarin$' 2>/dev/null | head -1)"
        [ -n "$WID" ] && break
        kill -0 "$GAME_PID" 2>/dev/null || fail "the program ended before its window appeared"
        sleep 0.2
    done
    [ -n "$WID" ] || fail "no window named Velmarin appeared"
    xdotool windowfocus "$WID" 2>/dev/null || true
}

# Waits at most $1 seconds for the program to end; EXIT_STATUS := its status
# ("running" when it has not ended).
wait_exit() {
    local i
    for i in $(seq 1 $(($1 * 10))); do
        kill -0 "$GAME_PID" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$GAME_PID" 2>/dev/null; then
        EXIT_STATUS=running
        return
    fi
    wait "$GAME_PID"
    EXIT_STATUS=$?
    GAME_PID=""
}

escape_ends_with_zero() {
    key Escape
    wait_exit 20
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

# Plays Player1's leg keys, one every 0.1 s, for $1 seconds, from one
# xdotool process (starting one per key would take the CPU from the game
# ten times a second, which a player's keyboard does not).
press_leg_keys() {
    local keys=(j k n m h l b comma) chain=() i
    for ((i = 0; i < $1 * 10; i++)); do
        chain+=(key --window "$WID" "${keys[i % 8]}" sleep 0.1)
    done
    xdotool "${chain[@]}"
}

# ---- Screenshots -------------------------------------------------------------------

shot() { import -window "$WID" "$T/$1.png" 2>/dev/null; }

# With VELMARIN_SCREENSHOTS naming a folder, keeps shot $1 there as $2.png:
# the soccer and race runs leave one picture of each mode (the README shows
# the ones in docs/).
keep_shot() {
    [ -n "${VELMARIN_SCREENSHOTS:-}" ] || return 0
    mkdir -p "$VELMARIN_SCREENSHOTS" && cp "$T/$1.png" "$VELMARIN_SCREENSHOTS/$2.png" ||
        fail "could not keep shot $1 in $VELMARIN_SCREENSHOTS"
}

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

# Takes shot $1 until the shell condition $3 holds, at most $2 seconds.
wait_for() {
    local name="$1" seconds="$2" cond="$3" end=$((SECONDS + $2))
    while true; do
        shot "$name"
        if eval "$cond"; then return 0; fi
        [ $SECONDS -ge $end ] && return 1
        kill -0 "$GAME_PID" 2>/dev/null || fail "the program ended while waiting for: $cond"
        sleep 0.5
    done
}

# ---- What the screen shows ---------------------------------------------------------

prompt_shown() { above "$(fraction "$1" 10 718 380 28 "$BLACK")" 0.03; }
paused_shown() { above "$(fraction "$1" 5 718 160 44 "$RED")" 0.05; }
robot_menu_shown() {
    shows_image "$1" 10 10 crawlerButton.png && shows_image "$1" 10 70 hopperButton.png &&
        shows_image "$1" 10 130 wheeledButton.png && shows_image "$1" 10 190 humanoidButton.png
}
# The race seen from the start: the green start line across the picture at
# the robot's feet, the red finish line further up.
race_lines_shown() {
    above "$(fraction "$1" 100 530 800 26 '(g>0.7&&r<0.45&&b<0.45)')" 0.02 &&
        above "$(fraction "$1" 100 225 800 26 '(r>0.7&&g<0.6&&b<0.45)')" 0.02
}
no_menu() { ! shows_image "$1" 10 70 hopperButton.png && ! shows_image "$1" 10 70 hopperButtonHover.png; }

wait_for_first_menu() {
    wait_for start 90 'prompt_shown start && robot_menu_shown start' ||
        fail "the first menu (prompt and four robot buttons) did not appear"
}

# The menu in shot $1 has a control column (its first button: Direct, or
# Segmented for the humanoid; plain or hovered).
control_menu_shown() {
    local image
    for image in directButton.png directButtonHover.png segmentedButton.png segmentedButtonHover.png; do
        shows_image "$1" 120 10 "$image" && return 0
    done
    return 1
}

# Player1: crawler + Direct; Player2: robot button row $1, control button row $2.
# The program reads the mouse once a frame, so two clicks within one slow frame
# count as one at the second place: each click waits for the menu the one
# before it opens.
choose_players() {
    click 60 35
    wait_for crawler 20 'shows_image crawler 120 10 directButton.png' || fail "crawler's control menu missing"
    # The mouse still rests on the crawler button of the new menu: hovered.
    shows_image crawler 10 10 crawlerButtonHover.png || fail "the hovered crawler button is not drawn as hovered"
    click 170 35
    wait_for player2 30 '! control_menu_shown player2' || true
    click 60 $((35 + 60 * $1))
    wait_for player2robot 20 'control_menu_shown player2robot' || true
    click 170 $((35 + 60 * $2))
    wait_for players 30 'no_menu players' || fail "the menu did not close after both players chose"
}

# ---- Scenarios ---------------------------------------------------------------------

scenario_start_from_root() {
    local root="$T/root"
    make_workdir "$root/build/install"
    start_game "$root"
    wait_for_first_menu
    note "first menu: prompt and four robot buttons"
    [ -s "$root/build/install/log.txt" ] || fail "log.txt was not written in build/install"
    note "log.txt written in build/install"
    escape_ends_with_zero

    # A folder that holds the data stays the working folder, even when it
    # has a build/install of its own.
    local both="$T/both"
    make_workdir "$both"
    mkdir -p "$both/build/install"
    ln -s "$INSTALL/grid.png" "$both/build/install/grid.png"
    start_game "$both"
    wait_for_first_menu
    [ -s "$both/log.txt" ] && [ ! -e "$both/build/install/log.txt" ] || fail "the program left a folder that holds its data"
    note "a folder with grid.png stays the working folder"
    escape_ends_with_zero
}

scenario_soccer() {
    make_workdir "$T/run"
    start_game "$T/run"
    wait_for_first_menu
    choose_players 2 1  # wheeled, CPU (its second control button)
    note "Player1 crawler/Direct, Player2 wheeled/CPU chosen by clicks"
    wait_for scores 20 'above "$(fraction scores 10 10 160 44 "$BLACK")" 0.02' || fail "no score lines"
    note "score lines drawn"
    paused_shown scores || fail "\"Paused\" is not drawn in red at the bottom left"
    note "\"Paused\" in red"
    key p
    wait_for running 20 '! paused_shown running' || fail "'p' did not remove \"Paused\""
    note "'p' removes \"Paused\""
    shot before
    press_leg_keys 4
    shot after
    # The view follows Player1: the 3-D part of the picture must change.
    ! same_region before 240 200 700 400 after || fail "Player1's view did not move"
    note "the leg keys move Player1's view"
    keep_shot after soccer
    escape_ends_with_zero
}

scenario_soccer_goal() {
    [ -x "$LEVEL_TOOL" ] || fail "no goal level tool"
    make_workdir "$T/run"
    rm "$T/run/test_maps"
    mkdir -p "$T/run/test_maps/maps"
    ln -s "$INSTALL/test_maps/textures" "$T/run/test_maps/textures"
    "$LEVEL_TOOL" "$T/run/test_maps/maps/soccer.bsp" || fail "could not write the goal level"
    start_game "$T/run"
    wait_for_first_menu
    choose_players 2 0  # wheeled, Direct: nothing moves by itself
    wait_for line0 20 'above "$(fraction line0 10 10 160 22 "$BLACK")" 0.02' || fail "no score line"
    key p
    # The ball falls for about a second onto the goal: the score line changes
    # (0 -> 1) and then stays, however slowly the frames come.
    wait_for goal 90 '! same_region line0 10 10 160 22 goal' || fail "the ball on the goal scored nothing"
    local i
    for i in $(seq 1 12); do
        sleep 0.4
        shot "later$i"
        same_region goal 10 10 160 22 "later$i" || fail "the score line changed again"
    done
    note "one goal scored once and the score stays"
    escape_ends_with_zero
}

scenario_race() {
    make_workdir "$T/run"
    start_game "$T/run" race
    wait_for_first_menu
    click 60 155
    wait_for wheeled 20 'shows_image wheeled 120 10 directButton.png' || fail "wheeled control menu missing"
    click 170 35
    wait_for racing 30 'no_menu racing && paused_shown racing' || fail "the race did not start paused"
    above "$(fraction racing 10 10 120 24 "$BLACK")" 0.02 || fail "no \"Time:\" text"
    note "race started: time and \"Paused\" shown"
    race_lines_shown racing || fail "no green start line and red finish line"
    note "the green start line and the red finish line shown"
    key p
    wait_for running 20 '! paused_shown running' || fail "'p' did not start the run"
    hold i
    sleep 3
    shot driving
    keep_shot driving race
    wait_for finish 90 'paused_shown finish' || { release i; fail "the robot did not reach the finish line"; }
    release i
    note "holding 'i' drives to the finish, which pauses the race"
    above "$(fraction finish 100 120 220 22 "$BLACK")" 0.01 && fail "best times shown before 's'"
    key s
    wait_for scores 20 'above "$(fraction scores 100 120 220 22 "$BLACK")" 0.02' || fail "'s' shows no best time"
    note "'s' shows a best-times line"
    # The finish put the robot back at the start. Left there running for 5 s
    # it comes to rest and its bodies fall asleep; 'i' must still drive it.
    key p
    wait_for resting 20 '! paused_shown resting' || fail "'p' did not start the second run"
    sleep 5
    hold i
    wait_for second 90 'paused_shown second' || { release i; fail "after 5 s at rest the robot did not reach the finish line"; }
    release i
    above "$(fraction second 100 144 220 22 "$BLACK")" 0.02 || fail "the second run's time is not listed"
    note "after 5 s at rest, holding 'i' drives to the finish again"
    escape_ends_with_zero
}

scenario_robustness() {
    make_workdir "$T/run"
    start_game "$T/run"
    wait_for_first_menu
    key Tab
    sleep 2
    wait_for tab 20 'prompt_shown tab && robot_menu_shown tab' || fail "the menu is gone after Tab"
    note "Tab before any robot exists does not crash"
    local p
    for p in "115 35" "60 65" "60 300" "600 400" "170 35"; do
        # shellcheck disable=SC2086
        click $p
    done
    shot outside
    robot_menu_shown outside || fail "robot buttons changed after clicks outside them"
    shows_image outside 120 10 directButton.png && fail "a click outside the buttons opened a menu"
    note "clicks outside every button do nothing"
    escape_ends_with_zero

    # One menu image missing: the run stops with the file's name.
    make_workdir "$T/broken"
    rm "$T/broken/crawlerButton.png"
    (cd "$T/broken" && G3D_ASSERT=exit timeout 90 "$BIN") >"$T/out.txt" 2>"$T/err.txt"
    local status=$?
    [ "$status" != 0 ] && [ "$status" != 124 ] || fail "a missing image: status $status"
    grep -q "crawlerButton.png" "$T/err.txt" || fail "the missing image is not named"
    note "a missing image stops the program (status $status) naming the file"

    # The same with the assertion handler told to go on: main still fails.
    (cd "$T/broken" && G3D_ASSERT=ignore timeout 90 "$BIN") >"$T/out.txt" 2>"$T/err.txt"
    status=$?
    [ "$status" = 1 ] || fail "after a reported error main must exit 1, got $status"
    note "after a fatal game error main exits with status 1"
}

# ---- Broken data ------------------------------------------------------------------

# A copy of the install folder whose file $2 is replaced by a broken one:
# "missing", "empty", "garbage" (text where the format wants binary),
# "truncated" (the first 100 bytes of the real file), "oversize" (3 GB,
# sparse: it takes no disk) or "sed:SCRIPT" (the real file changed by the sed
# script).
broken_workdir() {
    local dir="$1" file="$2" how="$3"
    # A second broken file goes into the same copy.
    [ -d "$dir" ] || make_workdir "$dir"
    # Every linked folder on the way to the file becomes a real folder of
    # links, so the broken copy never touches the install folder.
    local sub="" part f
    for part in $(dirname "$file" | tr '/' ' '); do
        [ "$part" = . ] && continue
        sub="${sub:+$sub/}$part"
        if [ -L "$dir/$sub" ]; then
            rm "$dir/$sub"
            mkdir "$dir/$sub"
            for f in "$INSTALL/$sub"/*; do ln -s "$f" "$dir/$sub/$(basename "$f")"; done
        fi
    done
    [ -L "$dir/$file" ] || [ ! -e "$dir/$file" ] || fail "$dir/$file is not a link"
    rm -f "$dir/$file"
    case "$how" in
        missing) ;;
        empty) : >"$dir/$file" ;;
        garbage) printf 'This is not the file you are looking for.\n\001\002\003' >"$dir/$file" ;;
        truncated) head -c 100 "$INSTALL/$file" >"$dir/$file" ;;
        oversize) truncate -s 3G "$dir/$file" ;;
        sed:*) sed "${how#sed:}" "$INSTALL/$file" >"$dir/$file" ;;
    esac
}

# The program's message: exactly one line of err.txt and one of log.txt
# name $1 after the prefix $2 ("Error: " or "Warning: "), no assertion report.
one_message_naming() {
    local file="$1" prefix="$2" log="$3"
    local n
    n="$(grep -c "^$prefix.*$(basename "$file")" "$T/err.txt")"
    [ "$n" = 1 ] || fail "$file: expected one \"$prefix\" line naming it on stderr, got $n"
    n="$(grep -c "^$prefix.*$(basename "$file")" "$log")"
    [ "$n" = 1 ] || fail "$file: expected one \"$prefix\" line naming it in log.txt, got $n"
    ! grep -q "Expression:" "$T/err.txt" "$log" || fail "$file: an assertion was reported"
}

# Files without which the program cannot start: one error, status 1, at
# once (before any window is used).
fatal_case() {
    local file="$1" how="$2" dir="$T/fatal$RANDOM"
    broken_workdir "$dir" "$file" "$how"
    (cd "$dir" && G3D_ASSERT=exit timeout 60 "$BIN") >"$T/out.txt" 2>"$T/err.txt"
    local status=$?
    [ "$status" = 1 ] || fail "$file $how: expected exit status 1, got $status"
    one_message_naming "$file" "Error: " "$dir/log.txt"
    note "$file $how: \"$(grep '^Error: ' "$T/err.txt")\", status 1"
}

# Files the program can go without, all broken the same way ($1) in one run:
# it starts, shows its menu, and says so once for each file, as a warning
# only.
warning_case() {
    local how="$1" dir="$T/warn$RANDOM" file
    shift
    for file in "$@"; do
        broken_workdir "$dir" "$file" "$how"
    done
    start_game "$dir"
    wait_for_first_menu
    for file in "$@"; do
        one_message_naming "$file" "Warning: " "$dir/log.txt"
        note "$file $how: \"$(grep "^Warning: .*$(basename "$file")" "$T/err.txt")\""
    done
    ! grep -q "^Error" "$T/err.txt" "$dir/log.txt" || fail "$*: an error was reported, yet the game goes on"
    note "the game goes on"
    escape_ends_with_zero
}

# A humanoid skeleton ($1: a sed change of the game's) that the humanoid
# cannot be made from, with the control of button row $2 (0 Segmented, the
# default; 1 PCA): choosing it ends the program with one error naming the
# file, status 1.
skeleton_case() {
    local change="$1" row="${2:-0}" dir="$T/skeleton$RANDOM"
    local controls=(Segmented PCA)
    broken_workdir "$dir" mocap/archery.bvh "sed:$change"
    start_game "$dir"
    wait_for_first_menu
    click 60 215
    wait_for humanoid 20 'control_menu_shown humanoid' || fail "the humanoid's control menu did not appear"
    click 170 $((35 + 60 * row))
    wait_exit 30
    [ "$EXIT_STATUS" = 1 ] || fail "skeleton $change: expected exit status 1, got $EXIT_STATUS"
    one_message_naming mocap/archery.bvh "Error: " "$dir/log.txt"
    note "skeleton ${change:0:60}, Humanoid -> ${controls[$row]}: \"$(grep '^Error: ' "$T/err.txt")\", status 1"
}

# A folder where the program finds no data ("grid.png"), neither in it nor in
# its build/install: the one line on stderr names the folder searched last
# ($2 below $1), status 1.
no_data_case() {
    local dir="$1" searched="$2" status
    (cd "$dir" && G3D_ASSERT=exit timeout 60 "$BIN") >"$T/out.txt" 2>"$T/err.txt"
    status=$?
    [ "$status" = 1 ] || fail "no data in $dir: expected exit status 1, got $status"
    local expected="Error: Velmarin cannot find its data files. ($(cd "$dir/$searched" && pwd -P))"
    [ "$(cat "$T/err.txt")" = "$expected" ] || fail "no data in $dir: expected only \"$expected\" on stderr"
    note "no data in $dir: \"$expected\", status 1"
}

scenario_broken_data() {
    local how
    warning_case missing dominant.fnt play.ico pause.ico step.ico
    for how in garbage truncated empty; do
        warning_case "$how" dominant.fnt
    done
    warning_case garbage play.ico
    warning_case truncated step.ico
    warning_case garbage test_maps/textures/field.jpg test_maps/textures/wall.jpg
    fatal_case console-small.fnt garbage
    fatal_case console-small.fnt missing
    fatal_case test_maps/maps/soccer.bsp missing
    fatal_case test_maps/maps/soccer.bsp truncated
    fatal_case test_maps/maps/soccer.bsp garbage
    fatal_case test_maps/maps/soccer.bsp oversize
    fatal_case sphere.ifs garbage
    fatal_case crawlerButton.png truncated
    fatal_case sky/plainsky/null_plainsky512_up.jpg garbage
    skeleton_case 's/JOINT LowerBack/JOINT LowerBak/'
    skeleton_case '0,/OFFSET 0.0000 0.0800 0.0000/s//OFFSET 0 1e20 0/'
    skeleton_case 's/JOINT RightKnee/JOINT LeftKnee/' 1
    # 4096 joints more beside LeftCollar: an X doubled 12 times, each X a joint.
    local wide='/JOINT LeftCollar/{s/^/X/;' i
    for i in $(seq 12); do wide+='s/X*/&&/;'; done
    skeleton_case "${wide}"'s/X/JOINT e { OFFSET 0 0.1 0 CHANNELS 0 End Site { OFFSET 0 0.06 0 } } /g}'

    mkdir -p "$T/empty"
    no_data_case "$T/empty" .
    broken_workdir "$T/nogrid" grid.png missing
    no_data_case "$T/nogrid" .
    broken_workdir "$T/nogridbelow/build/install" grid.png missing
    no_data_case "$T/nogridbelow" build/install

    # No display, and no Wayland either: the program's message stands alone
    # and it ends at once.
    local status
    make_workdir "$T/nodisplay"
    (cd "$T/nodisplay" && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR G3D_ASSERT=exit timeout 20 "$BIN") \
        >"$T/out.txt" 2>"$T/err.txt"
    status=$?
    [ "$status" = 1 ] || fail "without a display: expected exit status 1, got $status"
    grep -q "^Error: Cannot open the display" "$T/err.txt" || fail "without a display: no message saying so"
    [ "$(wc -l <"$T/err.txt")" = 1 ] || fail "without a display: more than the program's one line on stderr"
    note "without a display: \"$(cat "$T/err.txt")\", status 1"
}

# ---- Lost devices ------------------------------------------------------------------

# A log file that cannot be written (a full disk) is one warning and the game
# goes on; the X server going away during play ends the program with one
# error naming the display, on stderr and in log.txt, status 1.
scenario_lost_devices() {
    make_workdir "$T/full"
    ln -s /dev/full "$T/full/log.txt"
    start_game "$T/full"
    wait_for_first_menu
    [ "$(grep -c '^Warning: Cannot write the log file "log.txt"' "$T/err.txt")" = 1 ] ||
        fail "a full disk: expected one warning naming log.txt"
    note "a full disk: \"$(grep '^Warning: ' "$T/err.txt")\""
    escape_ends_with_zero

    make_workdir "$T/run"
    start_game "$T/run"
    wait_for_first_menu
    choose_players 2 1
    key p
    wait_for running 20 '! paused_shown running' || fail "'p' did not start the game"
    local expected="Error: Lost the connection to the display \"$DISPLAY\""
    kill "$XVFB_PID"
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
    wait_exit 20
    [ "$EXIT_STATUS" = 1 ] || fail "the display gone: expected exit status 1, got $EXIT_STATUS"
    [ "$(grep -c '^Error: ' "$T/err.txt")" = 1 ] && grep -qxF "$expected" "$T/err.txt" ||
        fail "the display gone: expected one line \"$expected\" on stderr"
    ! grep -q "X connection to" "$T/err.txt" || fail "the display gone: Xlib's own line was printed"
    grep -qxF "$expected" "$T/run/log.txt" || fail "the display gone: \"$expected\" is not in log.txt"
    note "the display gone during play: \"$expected\", status 1"
}

# Sourced (by bench/window/window_fps.sh): only the helpers above.
[ "${BASH_SOURCE[0]}" = "$0" ] || return 0
start_display
case "$SCENARIO" in
    start_from_root | soccer | soccer_goal | race | robustness | broken_data | lost_devices) "scenario_$SCENARIO" ;;
    *) fail "unknown scenario $SCENARIO" ;;
esac
echo "PASS: $SCENARIO"
