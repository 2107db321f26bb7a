# Shared set-up of play.sh and test.sh: installs the Debian packages the
# project needs when they are missing, then configures and builds into build/
# (which also makes the data files into build/install/). Sourced, not run.

VELMARIN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VELMARIN_JOBS="${VELMARIN_JOBS:-$(nproc)}"

# What building the game, its data and the window benchmark's swap_times.so
# needs, and running them: the game draws with Mesa, the data tools rasterise
# the DejaVu fonts with FreeType, and window_fps.sh plays the game on an Xvfb
# server of its own with xdotool and ImageMagick. What ./play.sh installs.
VELMARIN_GAME_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libode-dev libsdl2-dev libx11-dev liblua5.4-dev libpng-dev libjpeg-dev zlib1g-dev
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri
  libfreetype-dev fonts-dejavu-core
  xvfb xdotool imagemagick
)
# What only the tests, the benchmarks and the fuzz targets need: GoogleTest,
# Google Benchmark, clang with libFuzzer, and the OpenArena levels (zipped)
# that the level tests and benchmarks read. ./test.sh installs these too.
VELMARIN_TEST_PACKAGES=(
  libgtest-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  openarena-081-maps openarena-081-textures unzip
)

velmarin_as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

# velmarin_install_packages PACKAGES...: installs those that are missing.
velmarin_install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "== Installing: ${missing[*]}"
    velmarin_as_root apt-get update -qq
    velmarin_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# velmarin_build DIR [cmake options...]: configure and build. DIR is
# configured on every run, so that the options given now are the ones in
# force; CMake rewrites only the files whose content changes, so a run with
# unchanged options rebuilds nothing.
# VELMARIN_TARGET, when set, names the one target to build.
velmarin_build() {
  local dir="$1"; shift
  cmake -S "$VELMARIN_ROOT" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$VELMARIN_JOBS" ${VELMARIN_TARGET:+--target "$VELMARIN_TARGET"}
}

# velmarin_setup [play]: the packages, then build/ configured and built.
# Without an argument: every package, and build/ with all its tests and
# benchmarks, which must find what they need (GoogleTest, Google Benchmark,
# the OpenArena levels) or the configure fails. With "play": only the game's
# packages, and only the game and its data (the target "play") built; the
# configure leaves out the tests and benchmarks whose packages are missing,
# and a later full set-up declares and builds them in the same build/.
velmarin_setup() {
  local options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
  if [ "${1:-}" = play ]; then
    velmarin_install_packages "${VELMARIN_GAME_PACKAGES[@]}"
    VELMARIN_TARGET=play velmarin_build "$VELMARIN_ROOT/build" "${options[@]}" -DVELMARIN_REQUIRE_TEST_PACKAGES=OFF
  else
    velmarin_install_packages "${VELMARIN_GAME_PACKAGES[@]}" "${VELMARIN_TEST_PACKAGES[@]}"
    VELMARIN_TARGET="" velmarin_build "$VELMARIN_ROOT/build" "${options[@]}" -DVELMARIN_REQUIRE_TEST_PACKAGES=ON
  fi
}
