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
# XDG_RUNTIME_DIR stays as the caller has it: the game's one-copy lock lives
# beside its settings, whatever the runtime folder.
