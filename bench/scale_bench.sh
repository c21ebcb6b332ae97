#!/usr/bin/env bash
# Main-thread processor time per level frame of the optimised game on the
# sample level scaled 1, 64 and 256 times (`dumkin-data sample build --scale
# N`: N times the creatures, rigid instances and effects, the creatures' copies
# on two sides that fight). Each scale runs `dumkin /frames N` headless a few
# times; the game reports the processor time its main thread used over the
# level frames (time spent waiting or sleeping left out, so other work on the
# machine barely moves the figure). Prints every run with the creatures hurt
# or down by its end (the fight), then the median and the spread per scale,
# and the load average before and after.
#
#   bash bench/scale_bench.sh [--build DIR] [--frames N] [--runs R] [--scales "1 64 256"] [--split]
#
# --split runs every scale a second time as the program tests run it
# (DUMKIN_TEST_RUN=1: every draw call of the game and of our device runs, the
# GL driver's own draw is left out of the frames nothing reads back) and
# prints that median beside the first: the difference is the main thread's
# share of drawing inside the GL driver.
#
# DIR is a Release tree holding bin/dumkin and bin/dumkin-data (default
# build/, as scripts/play makes it); it is built first when it is missing.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
build=$root/build
frames=300
runs=3
scales="1 64 256"
split=0
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --scales) scales=$2; shift 2 ;;
    --split) split=1; shift ;;
    *) echo "usage: bash bench/scale_bench.sh [--build DIR] [--frames N] [--runs R] [--scales \"1 64 256\"] [--split]" >&2; exit 2 ;;
  esac
done
[[ $frames =~ ^[1-9][0-9]*$ && $runs =~ ^[1-9][0-9]*$ ]] || { echo "scale_bench: --frames and --runs take whole numbers above 0" >&2; exit 2; }

if [[ ! -x $build/bin/dumkin || ! -x $build/bin/dumkin-data ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUMKIN_TESTS=OFF
  cmake --build "$build" -j "${DUMKIN_JOBS:-4}" --target dumkin dumkin-data
fi
build=$(cd "$build" && pwd)
type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
if [[ $type != Release ]]; then
  echo "scale_bench: $build is a \"$type\" tree; the figures are for a Release build" >&2
  exit 1
fi

work=$(mktemp -d /tmp/dumkin-scale-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
# A private runtime, settings and save folder: the game's one-copy lock and
# its files stay apart from any other copy on the machine.
mkdir -p "$work/run" "$work/config" "$work/data"
chmod 700 "$work/run"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy DUMKIN_NONINTERACTIVE=1
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data

echo "Release tree $build, $frames level frames a run, $runs runs a scale; $(nproc) cores"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
# run_scale SCALE MODE: the runs of one scale; MODE "drawn" as a player has it,
# "undrawn" with DUMKIN_TEST_RUN=1. Prints each run and leaves the median line
# in $median.
run_scale() {
  local scale=$1 mode=$2 r log ms frames_seen fight test_run=0
  local figures=()
  [[ $mode == undrawn ]] && test_run=1
  for ((r = 1; r <= runs; r++)); do
    log=$work/run-$scale-$mode-$r.log
    if ! (cd "$work/sample-$scale" && DUMKIN_TEST_RUN=$test_run "$build/bin/dumkin" /frames "$frames") > "$log" 2>&1; then
      echo "scale_bench: the game failed at scale $scale (log below)" >&2
      tail -20 "$log" >&2
      exit 1
    fi
    ms=$(sed -n 's/.*main thread processor time: \([0-9.]*\) ms a level frame.*/\1/p' "$log")
    frames_seen=$(sed -n 's/.*level frames: \([0-9]*\),.*/\1/p' "$log")
    if [[ -z $ms ]]; then
      echo "scale_bench: no main-thread figure in the game's report at scale $scale" >&2
      exit 1
    fi
    # The report's last line per creature: "npc "NAME" at X Y Z health H, alive"
    # (or "removed"); a copy is hurt below the best health of its kind.
    fight=$(sed -n 's/^dumkin: npc "\(.*\)" at .* health \([0-9.-]*\), \([a-z]*\)$/\1 \2 \3/p' "$log" | awk '
      { base = $1; sub(/_[0-9]+$/, "", base); n[NR] = base; h[NR] = $2; s[NR] = $3; if (!(base in m) || $2 > m[base]) m[base] = $2 }
      END { hurt = 0; for (i = 1; i <= NR; i++) if (h[i] < m[n[i]] || s[i] != "alive") hurt++; printf "%d of %d", hurt, NR }')
    echo "  scale $scale run $r ($mode): $ms ms of main-thread processor time a level frame ($frames_seen frames; creatures hurt or down: $fight)"
    figures+=("$ms")
  done
  median=$(printf '%s\n' "${figures[@]}" | sort -g | awk '
    { v[NR] = $1 }
    END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
          printf "%6.2f ms a frame (median of %d; %.2f to %.2f)", m, NR, v[1], v[NR] }')
}

summary=()
for scale in $scales; do
  "$build/bin/dumkin-data" sample build "$work/sample-$scale" --scale "$scale" | grep -v '^dumkin-data sample: wrote' || true
  run_scale "$scale" drawn
  line=$(printf '  %3sx  %s' "$scale" "$median")
  if ((split)); then
    run_scale "$scale" undrawn
    line="$line; without the driver's drawing $median"
  fi
  summary+=("$line")
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "Main-thread processor time per level frame (targets: 64x under 5 ms, 256x under 16 ms):"
printf '%s\n' "${summary[@]}"
