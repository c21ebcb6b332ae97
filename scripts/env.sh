# Sourced by the scripts: build settings shared by every build tree.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
jobs=${DUMKIN_JOBS:-$(nproc)}
# Headless runs: no window system, no sound card.
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export DUMKIN_SOURCE_DIR="$root"
export DUMKIN_NONINTERACTIVE=${DUMKIN_NONINTERACTIVE:-1}
# The game's one-copy lock lives in the user's runtime folder, or in its
# settings folder when there is none: never a folder made afresh per run,
# which would let a second copy start.
if [[ -z "${XDG_RUNTIME_DIR:-}" && -d "/run/user/$(id -u)" ]]; then
  export XDG_RUNTIME_DIR="/run/user/$(id -u)"
fi
