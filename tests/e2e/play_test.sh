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
#
# Every check of something the program shows after an input waits for it
# (wait_for, with a deadline): a frame may come late on a busy machine. Only
# what is already settled is read from one shot.
#
# A run that must end by itself (a file refused, no data, no display) is
# started under "timeout": it ends within seconds even on a busy machine, and
# the limit (20 s to 120 s) is there only to stop a run that hangs.
set -u

SCENARIO="$1"
BIN="$2"
INSTALL="$3"
LEVEL_TOOL="${4:-}"

# shellcheck source=../../harness/window_play.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../harness/window_play.sh"

# With VELMARIN_SCREENSHOTS naming a folder, keeps shot $1 there as $2.png:
# the soccer and race runs leave one picture of each mode (the README shows
# the ones in docs/).
keep_shot() {
    [ -n "${VELMARIN_SCREENSHOTS:-}" ] || return 0
    mkdir -p "$VELMARIN_SCREENSHOTS" && cp "$T/$1.png" "$VELMARIN_SCREENSHOTS/$2.png" ||
        fail "could not keep shot $1 in $VELMARIN_SCREENSHOTS"
}

# The race seen from the start: the green start line across the picture at
# the robot's feet, the red finish line further up.
race_lines_shown() {
    above "$(fraction "$1" 100 530 800 26 '(g>0.7&&r<0.45&&b<0.45)')" 0.02 &&
        above "$(fraction "$1" 100 225 800 26 '(r>0.7&&g<0.6&&b<0.45)')" 0.02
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
    wait_for scores 30 'above "$(fraction scores 10 10 160 44 "$BLACK")" 0.02' || fail "no score lines"
    note "score lines drawn"
    # Paused since the menu: drawn in the same frame as the score lines.
    paused_shown scores || fail "\"Paused\" is not drawn in red at the bottom left"
    note "\"Paused\" in red"
    key p
    wait_for running 30 '! paused_shown running' || fail "'p' did not remove \"Paused\""
    note "'p' removes \"Paused\""
    shot before
    press_leg_keys 4
    # The view follows Player1: the 3-D part of the picture must change (the
    # keys sent may still be waiting for the frames that read them).
    wait_for after 30 '! same_region before 240 200 700 400 after' || fail "Player1's view did not move"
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
    wait_for line0 30 'above "$(fraction line0 10 10 160 22 "$BLACK")" 0.02' || fail "no score line"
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
    choose_robot 2 0  # wheeled, Direct
    wait_for racing 30 'no_menu racing && paused_shown racing' || fail "the race did not start paused"
    # The clock and the lines are drawn from the frame that closes the menu on.
    above "$(fraction racing 10 10 120 24 "$BLACK")" 0.02 || fail "no \"Time:\" text"
    note "race started: time and \"Paused\" shown"
    race_lines_shown racing || fail "no green start line and red finish line"
    note "the green start line and the red finish line shown"
    key p
    wait_for running 30 '! paused_shown running' || fail "'p' did not start the run"
    hold i
    sleep 3
    shot driving
    keep_shot driving race
    # A run takes about 400 frames: a few minutes where frames are slow.
    wait_for finish 240 'paused_shown finish' || { release i; fail "the robot did not reach the finish line"; }
    release i
    note "holding 'i' drives to the finish, which pauses the race"
    above "$(fraction finish 100 120 220 22 "$BLACK")" 0.01 && fail "best times shown before 's'"
    key s
    wait_for scores 30 'best_time_listed scores 120' || fail "'s' shows no best time"
    note "'s' shows a best-times line"
    # The finish put the robot back at the start. Left there running for 5 s
    # it comes to rest and its bodies fall asleep; 'i' must still drive it.
    key p
    wait_for resting 30 '! paused_shown resting' || fail "'p' did not start the second run"
    sleep 5
    hold i
    wait_for second 240 'paused_shown second' || { release i; fail "after 5 s at rest the robot did not reach the finish line"; }
    release i
    # Listed in the frame that pauses at the finish.
    best_time_listed second 144 || fail "the second run's time is not listed"
    note "after 5 s at rest, holding 'i' drives to the finish again"
    escape_ends_with_zero
}

scenario_robustness() {
    make_workdir "$T/run"
    start_game "$T/run"
    wait_for_first_menu
    # Tab, then clicks outside every button: nothing may change.
    key Tab
    local p
    for p in "115 35" "60 65" "60 300" "600 400" "170 35"; do
        # shellcheck disable=SC2086
        click $p
    done
    # Then 'p': the ball, held above the field while the game is paused,
    # falls once the program has read it, and with it every input before.
    key p
    wait_for read 60 '! same_region start 472 70 80 80 read' || fail "the ball did not fall after 'p'"
    prompt_shown read && robot_menu_shown read || fail "the menu is gone after Tab and clicks outside it"
    note "Tab before any robot exists does not crash"
    shows_image read 120 10 directButton.png && fail "a click outside the buttons opened a menu"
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
# sparse: it takes no disk), "fifo" (a FIFO nobody writes to), "zero" (a
# link to /dev/zero), "loop" (a link to itself), "locked-folder" (the real
# file, in a folder of mode 000: see as_player_program) or "sed:SCRIPT"
# (the real file changed by the sed script).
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
        fifo) mkfifo "$dir/$file" ;;
        zero) ln -s /dev/zero "$dir/$file" ;;
        loop) ln -s "$(basename "$file")" "$dir/$file" ;;
        locked-folder) ln -s "$INSTALL/$file" "$dir/$file" && chmod 000 "$(dirname "$dir/$file")" ;;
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
# once (before any window is used). A program stuck in a system call does
# not end on SIGTERM (SDL takes it as a quit event): it is killed 10 s later.
fatal_case() {
    local file="$1" how="$2" dir="$T/fatal$RANDOM" start=$SECONDS
    broken_workdir "$dir" "$file" "$how"
    (cd "$dir" && G3D_ASSERT=exit timeout -k 10 120 "$BIN") >"$T/out.txt" 2>"$T/err.txt"
    local status=$?
    [ "$status" = 1 ] || fail "$file $how: expected exit status 1, got $status"
    one_message_naming "$file" "Error: " "$dir/log.txt"
    note "$file $how: \"$(grep '^Error: ' "$T/err.txt")\", status 1, after $((SECONDS - start)) s"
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
    choose_robot 3 "$row"  # humanoid, then Segmented or PCA
    wait_exit 60
    [ "$EXIT_STATUS" = 1 ] || fail "skeleton $change: expected exit status 1, got $EXIT_STATUS"
    one_message_naming mocap/archery.bvh "Error: " "$dir/log.txt"
    note "skeleton ${change:0:60}, Humanoid -> ${controls[$row]}: \"$(grep '^Error: ' "$T/err.txt")\", status 1"
}

# A folder where the program finds no data ("grid.png"), neither in it nor in
# its build/install: the one line on stderr names the folder searched last
# ($2 below $1), status 1.
no_data_case() {
    local dir="$1" searched="$2" status
    (cd "$dir" && G3D_ASSERT=exit timeout 120 "$BIN") >"$T/out.txt" 2>"$T/err.txt"
    status=$?
    [ "$status" = 1 ] || fail "no data in $dir: expected exit status 1, got $status"
    local expected="Error: Velmarin cannot find its data files. ($(cd "$dir/$searched" && pwd -P))"
    [ "$(cat "$T/err.txt")" = "$expected" ] || fail "no data in $dir: expected only \"$expected\" on stderr"
    note "no data in $dir: \"$expected\", status 1"
}

# Two scenarios, so that their many program starts run side by side.
scenario_broken_optional_data() {
    local how
    warning_case missing dominant.fnt play.ico pause.ico step.ico
    for how in garbage truncated empty; do
        warning_case "$how" dominant.fnt
    done
    warning_case garbage play.ico
    warning_case truncated step.ico
    warning_case garbage test_maps/textures/field.jpg test_maps/textures/wall.jpg
    # 3 GB each: refused from their size, unread.
    warning_case oversize test_maps/textures/field.jpg dominant.fnt play.ico
    [ "$(grep -c '^Warning: .*File larger than' "$T/err.txt")" = 3 ] ||
        fail "3 GB files: not every warning says the file is too large"
}

scenario_broken_data() {
    fatal_case console-small.fnt garbage
    fatal_case console-small.fnt missing
    fatal_case test_maps/maps/soccer.bsp missing
    fatal_case test_maps/maps/soccer.bsp truncated
    fatal_case test_maps/maps/soccer.bsp garbage
    fatal_case test_maps/maps/soccer.bsp oversize
    fatal_case sphere.ifs garbage
    fatal_case crawlerButton.png truncated
    fatal_case crawlerButton.png oversize
    grep -qxF 'Error: File larger than 520 MB: "crawlerButton.png"' "$T/err.txt" ||
        fail "a 3 GB crawlerButton.png: the error does not say it is too large"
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

# The program as a player runs it, with no permission override: root runs it
# without the capabilities that override file permissions (so a folder of
# mode 000 is closed to it too), anyone else as it is. The wrapper takes the
# program's path from its environment, never from its text.
as_player_program() {
    AS_PLAYER="$T/as_player"
    export AS_PLAYER_GAME="$BIN"
    cat >"$AS_PLAYER" <<'EOF'
#!/bin/sh
if [ "$(id -u)" = 0 ]; then
    caps=-dac_override,-dac_read_search
    exec setpriv --inh-caps="$caps" --bounding-set="$caps" -- "$AS_PLAYER_GAME" "$@"
fi
exec "$AS_PLAYER_GAME" "$@"
EOF
    chmod +x "$AS_PLAYER"
}

# A FIFO, or a link to an endless device, in place of a file the program
# reads is refused at once, without waiting for a writer or reading without
# end: an error for a file it cannot start without, a warning for one it can.
# A file that is there but out of reach (a link to itself, in a folder that
# may not be searched) is not called missing: the one line gives the
# system's reason, worded as the file's own refusal.
scenario_special_files() {
    fatal_case console-small.fnt fifo
    fatal_case crawlerButton.png fifo
    fatal_case sky/plainsky/null_plainsky512_up.jpg zero
    warning_case fifo dominant.fnt test_maps/textures/field.jpg

    as_player_program
    fatal_case console-small.fnt loop
    grep -qxF 'Error: Too many levels of symbolic links: "console-small.fnt"' "$T/err.txt" ||
        fail "console-small.fnt a link to itself: the error does not give the system's reason"
    fatal_case grid.png loop
    grep -qx 'Error: Too many levels of symbolic links: ".*/grid.png"' "$T/err.txt" ||
        fail "grid.png a link to itself: the error does not give the system's reason"
    BIN="$AS_PLAYER" fatal_case test_maps/maps/soccer.bsp locked-folder
    grep -qxF 'Error: Permission denied: "test_maps/maps/soccer.bsp"' "$T/err.txt" ||
        fail "the maps folder unreadable: the error does not give the system's reason"

    # The level textures out of reach: one warning naming the folder that
    # keeps them all, none of them "missing", and the game plays without them.
    local dir="$T/lockedtextures"
    broken_workdir "$dir" test_maps/textures/field.jpg locked-folder
    BIN="$AS_PLAYER" start_game "$dir"
    wait_for_first_menu
    local expected='Warning: Cannot load the level textures below: Permission denied: "test_maps/textures";'
    expected+=' the level is drawn without them'
    [ "$(grep -c '^Warning: ' "$T/err.txt")" = 1 ] && grep -qxF "$expected" "$T/err.txt" ||
        fail "the level textures folder unreadable: expected one warning giving the system's reason"
    ! grep -q "Texture missing" "$dir/log.txt" ||
        fail "the level textures folder unreadable: a texture was called missing"
    note "the level textures folder unreadable: \"$(grep '^Warning: ' "$T/err.txt")\""
    choose_players 2 1
    key p
    wait_for running 30 '! paused_shown running' || fail "'p' did not start the game without its level textures"
    note "the game plays without its level textures"
    escape_ends_with_zero
    # Let the folders be cleaned up by any user.
    chmod -R u+rwX "$T"
}

# ---- Lost devices ------------------------------------------------------------------

# A log file that cannot be written (here a FIFO nobody reads, which must
# not block the open) is one warning and the game goes on; the X server
# going away during play ends the program with one error naming the
# display, on stderr and in log.txt, status 1.
scenario_lost_devices() {
    make_workdir "$T/fifo"
    mkfifo "$T/fifo/log.txt"
    start_game "$T/fifo"
    wait_for_first_menu
    [ "$(grep -c '^Warning: ' "$T/err.txt")" = 1 ] &&
        grep -qxF 'Warning: Cannot write the log file: Not a regular file: "log.txt"' "$T/err.txt" ||
        fail "log.txt a FIFO: expected one warning saying it is not a regular file"
    note "log.txt a FIFO: \"$(grep '^Warning: ' "$T/err.txt")\""
    escape_ends_with_zero

    make_workdir "$T/run"
    start_game "$T/run"
    wait_for_first_menu
    choose_players 2 1
    key p
    wait_for running 60 '! paused_shown running' || fail "'p' did not start the game"
    local expected="Error: Lost the connection to the display \"$DISPLAY\""
    stop_display
    wait_exit 20
    [ "$EXIT_STATUS" = 1 ] || fail "the display gone: expected exit status 1, got $EXIT_STATUS"
    [ "$(grep -c '^Error: ' "$T/err.txt")" = 1 ] && grep -qxF "$expected" "$T/err.txt" ||
        fail "the display gone: expected one line \"$expected\" on stderr"
    ! grep -q "X connection to" "$T/err.txt" || fail "the display gone: Xlib's own line was printed"
    grep -qxF "$expected" "$T/run/log.txt" || fail "the display gone: \"$expected\" is not in log.txt"
    note "the display gone during play: \"$expected\", status 1"
}

start_display
case "$SCENARIO" in
    start_from_root | soccer | soccer_goal | race | robustness | broken_optional_data | broken_data | special_files | \
        lost_devices) "scenario_$SCENARIO" ;;
    *) fail "unknown scenario $SCENARIO" ;;
esac
echo "PASS: $SCENARIO"
