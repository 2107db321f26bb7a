#!/usr/bin/env bash
# An X server of one's own: a fresh Xvfb for one test, so that no other
# program's window can cover the test's windows or be covered by them, and a
# test that reads its window back reads only its own.
#
#   own_display.sh command [args...]
#       runs the command with DISPLAY naming a fresh server, ends the server
#       after it (and waits until it has ended), and exits with the
#       command's status. CTest runs every test that opens a window this way.
#   source own_display.sh
#       gives own_display_start (DISPLAY := a fresh server, XVFB_PID := its
#       process) and own_display_stop (ends it and waits), as window_play.sh
#       uses them. A script that own_display.sh runs takes its server over
#       in own_display_start (OWN_DISPLAY_HANDOVER names it) rather than
#       starting a second one, and may end it as its own; run by hand, it
#       starts one.
#
# Xvfb -displayfd picks a free display number itself ("xvfb-run -a" guesses
# one and races when many servers start at once). The server is started by a
# keeper outside the caller's process tree, which ends the server once the
# caller is gone: CTest ends a test that runs past its time by killing all of
# its processes outright, so the test cannot end its server then, and a server
# killed outright leaves its lock file and socket in /tmp. The keeper knows
# the caller is gone when the pipe the caller holds closes.
#
# The server must not reset when its last client leaves: a test that opens
# its next window during a reset cannot reach the display.
OWN_DISPLAY_SERVER=(Xvfb -screen 0 1280x1024x24 +extension GLX -nolisten tcp -noreset)
OWN_DISPLAY_SCRIPT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")"
XVFB_PID=""
_OWN_DISPLAY_DIR=""
_OWN_DISPLAY_HOLD=""

# Starts a fresh server: DISPLAY and XVFB_PID name it. False, with Xvfb's
# messages on stderr, when it does not start within 30 s. The server handed
# over by own_display.sh is taken instead, once.
own_display_start() {
    local dir end
    if [ -n "${OWN_DISPLAY_HANDOVER:-}" ]; then
        _OWN_DISPLAY_DIR="$OWN_DISPLAY_HANDOVER"
        unset OWN_DISPLAY_HANDOVER
        _own_display_use "$_OWN_DISPLAY_DIR"
        return
    fi
    dir="$(mktemp -d /tmp/velmarin-display.XXXXXX)" || return 1
    _OWN_DISPLAY_DIR="$dir"
    exec {_OWN_DISPLAY_HOLD}> >(exec setsid -f bash "$OWN_DISPLAY_SCRIPT" --keep "$dir" >/dev/null 2>&1)
    end=$((SECONDS + 30))
    until [ -s "$dir/display" ] && [ -s "$dir/pid" ]; do
        if [ -e "$dir/failed" ] || [ "$SECONDS" -ge "$end" ]; then
            echo "Xvfb did not start:" >&2
            cat "$dir/xvfb.txt" >&2 2>/dev/null
            own_display_stop
            rm -rf "$dir"
            return 1
        fi
        sleep 0.05
    done
    _own_display_use "$dir"
}

# DISPLAY and XVFB_PID := the server kept in folder $1.
_own_display_use() {
    XVFB_PID="$(cat "$1/pid")"
    DISPLAY=":$(head -1 "$1/display")"
    export DISPLAY
    # SDL would open its windows on a Wayland compositor rather than here.
    unset WAYLAND_DISPLAY
}

# Ends the server (at once, also while programs still use it) and waits until
# it has ended; nothing when none was started.
own_display_stop() {
    [ -n "$_OWN_DISPLAY_DIR" ] || return 0
    # The keeper removes the folder once the server has ended (a script it
    # was handed over to may have ended it).
    [ -n "$XVFB_PID" ] && [ -d "$_OWN_DISPLAY_DIR" ] && kill "$XVFB_PID" 2>/dev/null
    if [ -n "$_OWN_DISPLAY_HOLD" ]; then
        exec {_OWN_DISPLAY_HOLD}>&-
        _OWN_DISPLAY_HOLD=""
    fi
    local end=$((SECONDS + 30))
    while [ -d "$_OWN_DISPLAY_DIR" ] && [ ! -e "$_OWN_DISPLAY_DIR/failed" ] && [ "$SECONDS" -lt "$end" ]; do
        sleep 0.05
    done
    XVFB_PID=""
    _OWN_DISPLAY_DIR=""
}

# The keeper (run detached, the caller's pipe on its standard input): starts
# the server in folder $1, ends it when the caller's end of the pipe closes,
# waits for it and removes the folder. When the server did not start, it
# leaves Xvfb's messages and a file "failed" there for the caller instead.
_own_display_keep() {
    local dir="$1" hold xvfb watcher
    exec {hold}<&0 </dev/null
    "${OWN_DISPLAY_SERVER[@]}" -displayfd 3 3>"$dir/display" 2>"$dir/xvfb.txt" &
    xvfb=$!
    echo "$xvfb" >"$dir/pid.new" && mv "$dir/pid.new" "$dir/pid"
    (
        while read -r -u "$hold" _; do :; done
        kill "$xvfb" 2>/dev/null
        # A server that ignores the polite request for 10 s is killed.
        for _ in $(seq 100); do kill -0 "$xvfb" 2>/dev/null || exit 0; sleep 0.1; done
        kill -KILL "$xvfb" 2>/dev/null
    ) &
    watcher=$!
    exec {hold}<&-
    wait "$xvfb"
    kill "$watcher" 2>/dev/null
    wait "$watcher" 2>/dev/null
    if [ -s "$dir/display" ]; then rm -rf "$dir"; else touch "$dir/failed"; fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    if [ "${1:-}" = --keep ]; then
        _own_display_keep "$2"
        exit 0
    fi
    [ $# -gt 0 ] || { echo "usage: own_display.sh command [args...]" >&2; exit 2; }
    own_display_start || exit 1
    trap own_display_stop EXIT
    OWN_DISPLAY_HANDOVER="$_OWN_DISPLAY_DIR" "$@" {_OWN_DISPLAY_HOLD}>&-
    exit $?
fi
