#!/usr/bin/env bash
# The reference for the level drawing benchmark: Debian's ioquake3 with its
# opengl1 renderer and Debian's OpenArena data, drawing one OpenArena level at
# 1024 x 768, level only (no HUD, no weapon, no entities: r_drawentities 0),
# from demos played back with timedemo (as fast as it can, one frame per
# 50 ms of demo time, and the server sends a snapshot every 50 ms).
#
#   ioquake3_reference.sh record <work folder> <level> <views file>
#   ioquake3_reference.sh play <work folder> <view name>
#
# record starts the level once (devmap, synchronous client) and records one
# demo per line of the views file:
#   stand <name> <seconds> <x> <y> <z> <yaw>
#       the eye held still at (x, y, z) looking along yaw (Quake units and
#       degrees; pitch 0) for that long; a screenshot <name>.jpg is taken
#       there first;
#   run <name> <seconds> <x> <y> <z> <yaw> [<x> <y> <z> <yaw> ...]
#       the forward key held while the player is put at each origin in turn
#       (as a spawn point puts it) and runs from there for that long.
# Then it plays each demo back once and writes <name>.states: one line per
# snapshot in the demo, "<time> <x> <y> <z> <pitch> <yaw> <view height>"
# (milliseconds, the player's origin in Quake units, degrees, Quake units),
# so the caller can check the eye or follow the path.
#
# play prints "<frames per second> <frames>" of one timedemo run.
#
# Exits with 2 when ioquake3 or the OpenArena game is not installed, 1 when
# it fails (with a line on standard error saying what failed). Uses the
# display and LP_NUM_THREADS it is given.
set -u
ENGINE=/usr/lib/ioquake3/ioquake3
GAME=/usr/lib/openarena
[ -x "$ENGINE" ] && [ -d "$GAME/baseoa" ] || exit 2

# setviewpos throws the player along its yaw at 400 units/s. With noclip
# (no gravity, no collision) a synchronous client at 20 snapshots per second
# then always slides this far before it stops (measured from the demo's
# snapshots), and lands 1 unit above the height it was given. The eye is
# the default view height above the origin.
NOCLIP_SLIDE=21.455017
TELEPORT_LIFT=1
VIEW_HEIGHT=26

fail() {
    echo "ioquake3_reference: $*" >&2
    exit 1
}

MODE="${1:-}" WORK="${2:-}"
[ -d "$WORK" ] || fail "no work folder '$WORK'"
HOME_DIR="$WORK/home"
mkdir -p "$HOME_DIR/baseoa"

# The engine's settings: the window, the renderer, no sound, level only.
SETTINGS=(+set com_basegame baseoa +set fs_basepath "$GAME" +set fs_homepath "$HOME_DIR"
    +set com_legacyprotocol 71 +set com_protocol 71 +set cl_motd 0
    +set r_mode -1 +set r_customwidth 1024 +set r_customheight 768 +set r_fullscreen 0
    +set cl_renderer opengl1 +set r_picmip 0 +set s_initsound 0 +set sv_pure 0
    +set cg_drawgun 0 +set cg_draw2D 0 +set cg_fov 90 +set bot_enable 0 +set r_drawentities 0
    +set cg_bobup 0 +set cg_bobpitch 0 +set cg_bobroll 0 +set cg_runpitch 0 +set cg_runroll 0)

play() {
    local name="$1" log="$WORK/play-$1.txt"
    [ -f "$HOME_DIR/baseoa/demos/$name.dm_71" ] || fail "no demo '$name' recorded"
    HOME="$HOME_DIR" timeout -k 10 600 "$ENGINE" "${SETTINGS[@]}" +set com_maxfps 0 +set timedemo 1 \
        +demo "$name" +set nextdemo quit >"$log" 2>&1
    # "301 frames 2.1 seconds 143.3 fps 5.0/7.0/12.0/1.1 ms"
    local result
    result="$(sed -n 's/^\([0-9]*\) frames [0-9.]* seconds \([0-9.]*\) fps.*/\2 \1/p' "$log" | tail -1)"
    [ -n "$result" ] || fail "timedemo of '$name' printed no frame rate (see $log)"
    echo "$result"
}

# --- recording: the engine runs the level and reads commands from a pipe ---

LOG="$WORK/record.txt"
ENGINE_PID=

# Waits until the log has at least $2 lines matching $1 (extended regular
# expression), for at most $3 seconds.
wait_for() {
    local pattern="$1" count="$2" limit="$3" waited=0
    while [ "$(grep -a -c -E "$pattern" "$LOG")" -lt "$count" ]; do
        kill -0 "$ENGINE_PID" 2>/dev/null || fail "ioquake3 ended while waiting for '$pattern' (see $LOG)"
        [ "$waited" -lt $((limit * 10)) ] || fail "no '$pattern' from ioquake3 within $limit s (see $LOG)"
        sleep 0.1
        waited=$((waited + 1))
    done
}

# Sends one console command and waits until the log has one more line
# matching $2 than it had before (no wait without $2).
send() {
    local before=0
    [ $# -lt 2 ] || before="$(grep -a -c -E "$2" "$LOG")"
    printf '%s\n' "$1" >&3
    [ $# -lt 2 ] || wait_for "$2" $((before + 1)) 60
}

NOCLIP=0
noclip() {
    [ "$NOCLIP" = "$1" ] && return
    send noclip "^noclip (ON|OFF)"
    NOCLIP="$1"
}

stand() {
    local name="$1" seconds="$2" x="$3" y="$4" z="$5" yaw="$6"
    noclip 1
    # Start behind the place by the slide, and low by the lift and the eye.
    local from
    from="$(awk -v x="$x" -v y="$y" -v z="$z" -v yaw="$yaw" -v d="$NOCLIP_SLIDE" -v lift="$TELEPORT_LIFT" \
        -v eye="$VIEW_HEIGHT" 'BEGIN { a = yaw * atan2(0, -1) / 180;
            printf "%.6f %.6f %.6f %s", x - d * cos(a), y - d * sin(a), z - lift - eye, yaw }')"
    send "setviewpos $from"
    sleep 1
    send "screenshotJPEG $name" "^Wrote screenshots/$name\\.jpg"
    record "$name" "$seconds"
}

run() {
    local name="$1" seconds="$2"
    shift 2
    noclip 0
    send "setviewpos $1 $2 $3 $4"
    send "+forward"
    send "record $name" "^recording to demos/$name\\."
    sleep "$seconds"
    shift 4
    while [ $# -ge 4 ]; do
        send "setviewpos $1 $2 $3 $4"
        sleep "$seconds"
        shift 4
    done
    send "stoprecord" "^Stopped demo"
    send "-forward"
}

record() {
    send "record $1" "^recording to demos/$1\\."
    sleep "$2"
    send "stoprecord" "^Stopped demo"
}

# Plays the demo $1 back with the network trace on and writes $1.states from
# the player states of its snapshots (each one a delta from the snapshot it
# names, or from nothing).
states() {
    local name="$1" start
    start="$(($(wc -l <"$LOG") + 1))"
    send "demo $name" "^[0-9]+ frames [0-9.]+ seconds"
    tail -n +"$start" "$LOG" | awk -v demo="demos/$name." '
        /^Demo file: / { playing = index($0, "Demo file: " demo) == 1 }
        !playing { next }
        / playerstate / { changed = $0; next }
        /^ *snapshot:[0-9]+ +delta:-?[0-9]+/ {
            split($1, s, ":"); split($2, d, ":")
            delete now
            if (d[2] >= 0) { n = split(saved[d[2]], f, " "); for (i = 1; i <= n; ++i) { split(f[i], kv, "="); now[kv[1]] = kv[2] } }
            n = split(changed, f, " ")
            changed = ""
            for (i = 1; i <= n; ++i) if (split(f[i], kv, ":") == 2 && kv[1] ~ /^[a-zA-Z]/) now[kv[1]] = kv[2]
            saved[s[2]] = ""
            for (k in now) saved[s[2]] = saved[s[2]] " " k "=" now[k]
            printf "%d %.6f %.6f %.6f %.6f %.6f %.6f\n", now["commandTime"], now["origin[0]"], now["origin[1]"],
                now["origin[2]"], now["viewangles[0]"], now["viewangles[1]"], now["viewheight"]
        }' >"$WORK/$name.states"
    [ -s "$WORK/$name.states" ] || fail "no snapshots read back from demo '$name' (see $LOG)"
}

record_views() {
    local level="$1" views="$2"
    [ -f "$views" ] || fail "no views file '$views'"
    local pipe="$HOME_DIR/baseoa/reference.pipe"
    # In a process group of its own, so that everything it started can be
    # ended together (ioquake3 can hang on SIGTERM).
    HOME="$HOME_DIR" setsid timeout -k 10 1800 "$ENGINE" "${SETTINGS[@]}" +set com_pipefile reference.pipe \
        +set g_synchronousClients 1 +set com_maxfps 60 +set con_notifytime 0 +devmap "$level" >"$LOG" 2>&1 &
    ENGINE_PID=$!
    trap 'kill -KILL -- -"$ENGINE_PID" 2>/dev/null' EXIT
    trap '' PIPE
    wait_for "entered the game" 1 120
    [ -p "$pipe" ] || fail "ioquake3 made no command pipe (see $LOG)"
    exec 3>"$pipe"
    local names=() kind name rest
    while read -r kind name rest; do
        case "$kind" in
            stand) stand "$name" $rest ;;
            run) run "$name" $rest ;;
            '') continue ;;
            *) fail "unknown view kind '$kind' in $views" ;;
        esac
        names+=("$name")
    done <"$views"
    send "timedemo 1"
    send "cl_shownet 3"
    for name in "${names[@]}"; do states "$name"; done
    send "quit"
    exec 3>&-
    local waited=0
    while kill -0 "$ENGINE_PID" 2>/dev/null && [ "$waited" -lt 200 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
}

case "$MODE" in
    record) record_views "${3:-}" "${4:-}" ;;
    play) play "${3:-}" ;;
    *) fail "usage: ioquake3_reference.sh record <work folder> <level> <views file> | play <work folder> <view name>" ;;
esac
