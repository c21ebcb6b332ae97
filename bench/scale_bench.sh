#!/usr/bin/env bash
# Main-thread processor time per level frame of the optimised game on the
# sample level scaled 1, 64 and 256 times (`dumkin-data sample build --scale
# N`: N times the creatures, rigid instances and effects, the creatures' copies
# on two sides that fight). Each scale runs `dumkin /frames N` headless a few
# times; the game reports the processor time its main thread used over the
# level frames (time spent waiting or sleeping left out, so other work on the
# machine barely moves the figure), the frame times' percentiles, the device's
# draw calls a frame (the mean and the most in one frame) and the level load.
# Prints every run with the creatures hurt or down by its end (the fight), then
# the median and the spread per scale, and the load average before and after.
#
# Each scale's first run starts with an empty shader cache of the GL driver
# and an empty cache folder of the game (its draw-state list: as the first
# start after an install or a driver update has it, every program is compiled
# anew), the others with the caches that run filled. The
# cold run is reported apart (its level load, its first ten level frames and
# the programs built after the load) and left out of the medians.
#
#   bash bench/scale_bench.sh [--build DIR] [--against REF] [--frames N] [--runs R] [--scales "1 64 256"] [--split] [--load]
#
# --against REF runs a second Release tree (a build of another branch) the same
# way, its runs taking turns with DIR's, and prints DIR's figures as ratios
# against REF's. REF needs only bin/dumkin and its CMakeCache.txt.
#
# --split runs every scale a second time as the program tests run it
# (DUMKIN_TEST_RUN=1: every draw call of the game and of our device runs, the
# GL driver's own draw is left out of the frames nothing reads back) and
# prints that median beside the first: the difference is the main thread's
# share of drawing inside the GL driver.
#
# --load times the level load instead, with the shader cache and the game's
# cache folder filled (each tree its own, filled by a first run left out): every run is
# `dumkin /frames 30 /savetest`, whose first load is the level's and whose
# second is the save's reload. Prints both loads of every run, their medians
# per scale and, with --against, their ratios; both trees must load the same
# level with the same objects (the object manager's counts by type), or the
# bench stops.
#
# DIR is a Release tree holding bin/dumkin and bin/dumkin-data (default
# build/, as scripts/play makes it); it is built first when it is missing.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
build=$root/build
against=
frames=300
runs=3
scales="1 64 256"
split=0
load=0
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --against) against=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --scales) scales=$2; shift 2 ;;
    --split) split=1; shift ;;
    --load) load=1; shift ;;
    *) echo "usage: bash bench/scale_bench.sh [--build DIR] [--against REF] [--frames N] [--runs R] [--scales \"1 64 256\"] [--split] [--load]" >&2; exit 2 ;;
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
trees=("$build")
if [[ -n $against ]]; then
  against=$(cd "$against" && pwd)
  type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$against/CMakeCache.txt" 2>/dev/null || true)
  if [[ ! -x $against/bin/dumkin || $type != Release ]]; then
    echo "scale_bench: --against $against holds no Release bin/dumkin" >&2
    exit 1
  fi
  trees=("$against" "$build")
fi

work=$(mktemp -d /tmp/dumkin-scale-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
# A private runtime, settings and save folder: the game's one-copy lock and
# its files stay apart from any other copy on the machine.
mkdir -p "$work/run" "$work/config" "$work/data"
chmod 700 "$work/run"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy DUMKIN_NONINTERACTIVE=1
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data

echo "Release tree $build${against:+ against $against}, $frames level frames a run, $runs runs a scale (and one with an empty shader cache); $(nproc) cores"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

# figure LOG SED-EXPRESSION: the first match of a report line, or "?".
figure() {
  local v
  v=$(sed -n "$2" "$1" | head -1)
  echo "${v:-?}"
}
# median: the median of the numbers on standard input.
median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) { print "?"; exit } printf "%.2f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# ratio A B: A / B to two places, or "?".
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a == "?" || b == "?" || b + 0 == 0) print "?"; else printf "%.2f", a / b }'
}

# run_scale SCALE MODE: the runs of one scale for every tree, a cold one first;
# MODE "drawn" as a player has it, "undrawn" with DUMKIN_TEST_RUN=1. Prints
# each run and adds the scale's lines to summary.
run_scale() {
  local scale=$1 mode=$2 r t log tree cache test_run=0
  [[ $mode == undrawn ]] && test_run=1
  local -A cpu p50 p99 maxf c99 cmax draws most cold_load cold_first cold_longest cold_programs warm_load
  for ((r = 0; r <= runs; r++)); do
    for t in "${!trees[@]}"; do
      tree=${trees[$t]}
      cache=$work/shader-cache-$scale-$mode-$t
      ((r == 0)) && rm -rf "$cache" && mkdir -p "$cache"
      log=$work/run-$scale-$mode-$t-$r.log
      if ! (cd "$work/sample-$scale" && MESA_SHADER_CACHE_DIR=$cache XDG_CACHE_HOME=$cache DUMKIN_TEST_RUN=$test_run "$tree/bin/dumkin" /frames "$frames") > "$log" 2>&1; then
        echo "scale_bench: the game failed at scale $scale (log below)" >&2
        tail -20 "$log" >&2
        exit 1
      fi
      local ms frames_seen fight load first longest programs d m q50 q99 qmax u99 umax
      ms=$(figure "$log" 's/.*main thread processor time: \([0-9.]*\) ms a level frame.*/\1/p')
      if [[ $ms == "?" ]]; then
        echo "scale_bench: no main-thread figure in the game's report at scale $scale ($tree)" >&2
        exit 1
      fi
      frames_seen=$(figure "$log" 's/.*level frames: \([0-9]*\),.*/\1/p')
      q50=$(figure "$log" 's/.*level frame times: median \([0-9.]*\) ms.*/\1/p')
      q99=$(figure "$log" 's/.*level frame times: .* 99% \([0-9.]*\) ms.*/\1/p')
      qmax=$(figure "$log" 's/.*level frame times: .* max \([0-9.]*\) ms.*/\1/p')
      u99=$(figure "$log" 's/.*level frame processor times: .* 99% \([0-9.]*\) ms.*/\1/p')
      umax=$(figure "$log" 's/.*level frame processor times: .* max \([0-9.]*\) ms.*/\1/p')
      d=$(figure "$log" 's/.*draw calls: \([0-9]*\) a level frame, at most \([0-9]*\).*/\1/p')
      m=$(figure "$log" 's/.*draw calls: \([0-9]*\) a level frame, at most \([0-9]*\).*/\2/p')
      load=$(figure "$log" 's/.*level load 1 of "[^"]*": \([0-9.]*\) ms.*/\1/p')
      first=$(figure "$log" 's/.*the first [0-9]* level frames: \([0-9.]*\) ms, the longest \([0-9.]*\) ms.*/\1/p')
      longest=$(figure "$log" 's/.*the first [0-9]* level frames: \([0-9.]*\) ms, the longest \([0-9.]*\) ms.*/\2/p')
      programs=$(figure "$log" 's/.*shader programs: \([0-9]*\) built by the end of the level load, \([0-9]*\) more.*/\1 at the load, \2 after/p')
      # The report's last line per creature: "npc "NAME" at X Y Z health H, alive"
      # (or "removed"); a copy is hurt below the best health of its kind.
      fight=$(sed -n 's/^dumkin: npc "\(.*\)" at .* health \([0-9.-]*\), \([a-z]*\)$/\1 \2 \3/p' "$log" | awk '
        { base = $1; sub(/_[0-9]+$/, "", base); n[NR] = base; h[NR] = $2; s[NR] = $3; if (!(base in m) || $2 > m[base]) m[base] = $2 }
        END { hurt = 0; for (i = 1; i <= NR; i++) if (h[i] < m[n[i]] || s[i] != "alive") hurt++; printf "%d of %d", hurt, NR }')
      if ((r == 0)); then
        echo "  scale $scale $tree ($mode, empty shader cache): level load $load ms, the first 10 level frames $first ms (the longest $longest ms), programs $programs"
        cold_load[$t]=$load cold_first[$t]=$first cold_longest[$t]=$longest cold_programs[$t]=$programs
        continue
      fi
      echo "  scale $scale $tree run $r ($mode): $ms ms of main-thread processor time a level frame ($frames_seen frames: median $q50 ms, 99% $q99 ms, max $qmax ms; processor 99% $u99 ms, max $umax ms; $d draws a frame, at most $m; load $load ms; creatures hurt or down: $fight)"
      cpu[$t]+="$ms " p50[$t]+="$q50 " p99[$t]+="$q99 " maxf[$t]+="$qmax " c99[$t]+="$u99 " cmax[$t]+="$umax " draws[$t]+="$d " most[$t]+="$m " warm_load[$t]+="$load "
    done
  done
  local -a med
  for t in "${!trees[@]}"; do
    local c f50 f99 fmax p99m pmaxm dr mo wl
    c=$(tr ' ' '\n' <<<"${cpu[$t]}" | grep . | median)
    f50=$(tr ' ' '\n' <<<"${p50[$t]}" | grep . | median)
    f99=$(tr ' ' '\n' <<<"${p99[$t]}" | grep . | median)
    fmax=$(tr ' ' '\n' <<<"${maxf[$t]}" | grep . | sort -g | tail -1)
    p99m=$(tr ' ' '\n' <<<"${c99[$t]}" | grep . | median)
    pmaxm=$(tr ' ' '\n' <<<"${cmax[$t]}" | grep . | sort -g | tail -1)
    dr=$(tr ' ' '\n' <<<"${draws[$t]}" | grep . | median)
    mo=$(tr ' ' '\n' <<<"${most[$t]}" | grep . | sort -g | tail -1)
    wl=$(tr ' ' '\n' <<<"${warm_load[$t]}" | grep . | median)
    med[$t]="$c $f50 $f99 ${fmax:-?} $dr ${mo:-?} $wl ${cold_load[$t]} ${cold_first[$t]} ${cold_longest[$t]} $p99m ${pmaxm:-?}"
    summary+=("$(printf '  %3sx %-8s %s' "$scale" "$mode" "${trees[$t]}")")
    summary+=("        processor $c ms a frame (99% $p99m ms, max ${pmaxm:-?} ms); frames: median $f50 ms, 99% $f99 ms, max ${fmax:-?} ms; draws $dr a frame, at most ${mo:-?}")
    summary+=("        level load $wl ms with the shader cache filled, ${cold_load[$t]} ms empty; empty: the first 10 frames ${cold_first[$t]} ms, the longest ${cold_longest[$t]} ms; programs ${cold_programs[$t]}")
  done
  if ((${#trees[@]} == 2)); then
    local -a a b
    read -r -a a <<<"${med[0]}"
    read -r -a b <<<"${med[1]}"
    summary+=("        ratios (this tree / the reference): processor $(ratio "${b[0]}" "${a[0]}") (99% $(ratio "${b[10]}" "${a[10]}"), max $(ratio "${b[11]}" "${a[11]}")), median frame $(ratio "${b[1]}" "${a[1]}"), 99% frame $(ratio "${b[2]}" "${a[2]}"), max frame $(ratio "${b[3]}" "${a[3]}"), draws $(ratio "${b[4]}" "${a[4]}"), most draws $(ratio "${b[5]}" "${a[5]}")")
    summary+=("        empty shader cache: level load $(ratio "${b[7]}" "${a[7]}"), the first 10 frames $(ratio "${b[8]}" "${a[8]}"), the longest of them $(ratio "${b[9]}" "${a[9]}")")
  fi
}

# run_load SCALE: the level load and the save's reload with a filled shader
# cache, for every tree, runs taking turns; adds the scale's lines to summary.
run_load() {
  local scale=$1 r t log tree cache first second what
  local -A loads reloads objects
  for ((r = 0; r <= runs; r++)); do
    for t in "${!trees[@]}"; do
      tree=${trees[$t]}
      cache=$work/shader-cache-load-$scale-$t
      mkdir -p "$cache"
      log=$work/load-$scale-$t-$r.log
      if ! (cd "$work/sample-$scale" && MESA_SHADER_CACHE_DIR=$cache XDG_CACHE_HOME=$cache "$tree/bin/dumkin" /frames 30 /savetest) > "$log" 2>&1; then
        echo "scale_bench: the game failed at scale $scale (log below)" >&2
        tail -20 "$log" >&2
        exit 1
      fi
      first=$(figure "$log" 's/.*level load 1 of "[^"]*": \([0-9.]*\) ms.*/\1/p')
      second=$(figure "$log" 's/.*level load 2 of "[^"]*": \([0-9.]*\) ms.*/\1/p')
      if [[ $first == "?" || $second == "?" ]] || ! grep -q "save test: save yes, thumbnail yes, reloaded yes, restored yes" "$log"; then
        echo "scale_bench: no level load and save's reload in the game's report at scale $scale ($tree)" >&2
        tail -20 "$log" >&2
        exit 1
      fi
      # What was loaded: the levels' names and the first load's objects by
      # type, but the effect objects, which the hidden frames' drawing of the
      # opening view starts as a first frame of play does.
      what=$(grep -E '^dumkin:   level load [0-9] of ' "$log" | sed 's/: [0-9.]* ms$//'
             awk '/^MemoryStats/ { n++ } n == 1 && NF == 5 && $2 ~ /^[0-9]+$/ && $1 != "FXObject" { print $1, $3 }' "$log")
      if [[ -z ${objects[x]:-} ]]; then
        objects[x]=$what
      elif [[ $what != "${objects[x]}" ]]; then
        echo "scale_bench: $tree loaded another level or other objects at scale $scale than the tree before it:" >&2
        diff <(echo "${objects[x]}") <(echo "$what") >&2 || true
        exit 1
      fi
      if ((r == 0)); then
        echo "  scale $scale $tree: level load $first ms, the save's reload $second ms (filling its shader cache, left out)"
        continue
      fi
      echo "  scale $scale $tree run $r: level load $first ms, the save's reload $second ms$(sed -n 's/^dumkin: level load hidden frames: \(.*\)/; hidden frames \1/p' "$log" | tr '\n' ' ')"
      loads[$t]+="$first " reloads[$t]+="$second "
    done
  done
  local -a med
  for t in "${!trees[@]}"; do
    local l rl
    l=$(tr ' ' '\n' <<<"${loads[$t]}" | grep . | median)
    rl=$(tr ' ' '\n' <<<"${reloads[$t]}" | grep . | median)
    med[$t]="$l $rl"
    summary+=("$(printf '  %3sx %s: level load %s ms, the save'"'"'s reload %s ms (medians, shader cache filled)' "$scale" "${trees[$t]}" "$l" "$rl")")
  done
  if ((${#trees[@]} == 2)); then
    local -a a b
    read -r -a a <<<"${med[0]}"
    read -r -a b <<<"${med[1]}"
    summary+=("        ratios (this tree / the reference): level load $(ratio "${b[0]}" "${a[0]}"), the save's reload $(ratio "${b[1]}" "${a[1]}")")
  fi
}

summary=()
for scale in $scales; do
  if ((load)); then
    "$build/bin/dumkin-data" sample build "$work/sample-$scale" --scale "$scale" | grep -v '^dumkin-data sample: wrote' || true
    run_load "$scale"
    continue
  fi
  "$build/bin/dumkin-data" sample build "$work/sample-$scale" --scale "$scale" | grep -v '^dumkin-data sample: wrote' || true
  run_scale "$scale" drawn
  if ((split)); then
    run_scale "$scale" undrawn
  fi
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
if ((load)); then
  echo "Level load and the save's reload (target: both under 100 ms at 1x):"
  printf '%s\n' "${summary[@]}"
  exit 0
fi
echo "Per level frame (targets: 64x under 5 ms, 256x under 16 ms of main-thread processor time), medians of the runs with a filled shader cache:"
printf '%s\n' "${summary[@]}"
