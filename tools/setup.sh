# Shared set-up of play.sh and test.sh: installs the Debian packages the
# project needs when they are missing, then configures and builds into build/
# (which also makes the data files into build/install/). Sourced, not run.

VELMARIN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VELMARIN_JOBS="${VELMARIN_JOBS:-$(nproc)}"

VELMARIN_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libode-dev libsdl2-dev libx11-dev liblua5.4-dev libpng-dev libjpeg-dev zlib1g-dev
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri mesa-utils
  xvfb xdotool imagemagick
  libfreetype-dev fonts-dejavu-core
  libgtest-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  openarena-081-maps openarena-081-textures unzip
)

velmarin_as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

velmarin_install_packages() {
  local missing=()
  for p in "${VELMARIN_PACKAGES[@]}"; do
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

# velmarin_setup [TARGET]: the packages, then build/ configured with
# everything (tests and benchmarks too) and built: all of it, or only TARGET
# ("play": the game and its data). A later full build of build/ adds the rest.
velmarin_setup() {
  velmarin_install_packages
  VELMARIN_TARGET="${1:-}" velmarin_build "$VELMARIN_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
}
