#!/usr/bin/env bash
# Wall time of the data tool's shortest commands, as a modder's script that
# calls it once a file meets it: `dumkin-data --help` and a `check` of a small
# bitmap, each run R times, the median in milliseconds. Reference in the same
# run: the start of the smallest program (`true`), the floor any process pays,
# and the ratio of each command to it. Both commands are checked first (exit
# status 0 and the words they must print).
#
#   bash bench/datatool_start_bench.sh [--build DIR] [--runs R]
#
# DIR is a tree holding bin/dumkin-data (default build, the optimised tree
# that scripts/play makes).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
build=$root/build
runs=200
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "usage: bash bench/datatool_start_bench.sh [--build DIR] [--runs R]" >&2; exit 2 ;;
  esac
done
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "datatool_start_bench: --runs takes a whole number above 0" >&2; exit 2; }
tool=$build/bin/dumkin-data
[[ -x $tool ]] || { echo "datatool_start_bench: no $tool (build the dumkin-data target)" >&2; exit 1; }
truebin=$(type -P true)

work=$(mktemp -d /tmp/dumkin-start-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
# A 2x2 24-bit bitmap: the small file a check reads.
printf 'BM\x46\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\x10\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' > "$work/pic.bmp"
printf '\x00\x00\xff\xff\xff\xff\x00\x00\xff\x00\x00\x00\x00\xff\x00\x00' >> "$work/pic.bmp"

# Both sides give their answer before any timing.
"$tool" --help > "$work/help.txt" 2>&1 || { echo "datatool_start_bench: --help failed" >&2; exit 1; }
grep -q "dumkin-data" "$work/help.txt" || { echo "datatool_start_bench: --help printed no usage" >&2; exit 1; }
"$tool" check "$work/pic.bmp" > "$work/check.txt" 2>&1 || { echo "datatool_start_bench: the check failed:" >&2; cat "$work/check.txt" >&2; exit 1; }
grep -q "is checked as" "$work/check.txt" || { echo "datatool_start_bench: the check gave no verdict" >&2; exit 1; }
"$truebin" || exit 1

# Median wall and processor (user + system) milliseconds of R runs of a
# command, as "WALL CPU": the wall time is what a script waits; on a busy
# machine it grows with the wait for a core, the processor time does not.
medians() {
  # The wall time from the shell's microsecond clock, the processor time from
  # its `time` (whole milliseconds).
  local i s e
  local TIMEFORMAT='%3U %3S'
  : > "$work/times"
  for ((i = 0; i < runs; i++)); do
    s=$EPOCHREALTIME
    { time "$@" > /dev/null 2>&1; } 2> "$work/one"
    e=$EPOCHREALTIME
    echo "$s $e $(< "$work/one")" >> "$work/times"
  done
  awk '{ print ($2 - $1) * 1000, ($3 + $4) * 1000 }' "$work/times" > "$work/ms"
  local w c
  w=$(cut -d' ' -f1 "$work/ms" | sort -g | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] }')
  c=$(cut -d' ' -f2 "$work/ms" | sort -g | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] }')
  echo "$w $c"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else printf "-" }'; }

echo "$tool, $runs runs a command; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
read -r ref_w ref_c < <(medians "$truebin")
read -r help_w help_c < <(medians "$tool" --help)
read -r check_w check_c < <(medians "$tool" check "$work/pic.bmp")
echo "median ms                 wall (ratio to true)   processor"
printf '%-25s %5s                  %5s\n' "true (reference)" "$ref_w" "$ref_c"
printf '%-25s %5s (%6s)         %5s   target under 20 ms wall\n' "dumkin-data --help" "$help_w" "$(ratio "$help_w" "$ref_w")" "$help_c"
printf '%-25s %5s (%6s)         %5s   target under 20 ms wall\n' "dumkin-data check FILE" "$check_w" "$(ratio "$check_w" "$ref_w")" "$check_c"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
