#!/usr/bin/env bash
# The reference for the level drawing benchmark: Debian's ioquake3 with its
# opengl1 renderer and Debian's OpenArena data, drawing one OpenArena level
# (level only: no HUD, no weapon) from the same place and direction at
# 1024 x 768, as fast as it can (a short demo recorded standing there, then
# played back with timedemo). Prints "<frames per second>" on success; exits
# 2 when ioquake3 or the OpenArena game is not installed, 1 when it fails.
# Uses the display and LP_NUM_THREADS it is given.
#
#   ioquake3_reference.sh <level> <x> <y> <z> <yaw>     (Quake units, degrees)
set -u
LEVEL="$1" X="$2" Y="$3" Z="$4" YAW="$5"
ENGINE=/usr/lib/ioquake3/ioquake3
GAME=/usr/lib/openarena
[ -x "$ENGINE" ] && [ -d "$GAME/baseoa" ] || exit 2

HOME_DIR="$(mktemp -d /tmp/ioquake3-reference.XXXXXX)"
trap 'rm -rf "$HOME_DIR"' EXIT
run() {
    HOME="$HOME_DIR" timeout 300 "$ENGINE" +set com_basegame baseoa +set fs_basepath "$GAME" \
        +set fs_homepath "$HOME_DIR" +set com_legacyprotocol 71 +set com_protocol 71 +set cl_motd 0 \
        +set r_mode -1 +set r_customwidth 1024 +set r_customheight 768 +set r_fullscreen 0 \
        +set cl_renderer opengl1 +set r_picmip 0 +set s_initsound 0 +set sv_pure 0 +set com_maxfps 0 \
        +set cg_drawgun 0 +set cg_draw2D 0 +set cg_fov 90 +set bot_enable 0 "$@" 2>&1
}
# Stand at the place (the view is 26 units above it) and record 300 frames.
run +set g_synchronousClients 1 +devmap "$LEVEL" +wait 50 +setviewpos "$X" "$Y" "$Z" "$YAW" +wait 100 \
    +record reference +wait 300 +stoprecord +wait 5 +quit >"$HOME_DIR/record.txt"
[ -n "$(find "$HOME_DIR" -name 'reference.dm_*' -print -quit)" ] || exit 1
run +set timedemo 1 +set nextdemo quit +demo reference >"$HOME_DIR/play.txt"
# "301 frames 2.1 seconds 143.3 fps ..."
fps="$(sed -n 's/.* frames .* seconds \([0-9.]*\) fps.*/\1/p' "$HOME_DIR/play.txt" | tail -1)"
[ -n "$fps" ] || exit 1
echo "$fps"
