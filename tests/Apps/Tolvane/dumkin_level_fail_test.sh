#!/usr/bin/env bash
# Runs the real program headless on levels that cannot be opened: a name the
# loader refuses, a missing level folder, a damaged layer list, an empty and an
# unusable "LevelList.txt". Each automated run must report the failed load
# once, end with a message and exit with status 1 (never load it again).
# Usage: dumkin_level_fail_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
game=$(realpath "$1")
tool=$(realpath "$2")
work=$3
rm -rf "$work"
mkdir -p "$work"
fail=0
check() { # check DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; fail=1; fi
}

"$tool" sample build "$work/data" > /dev/null || { echo "FAILED: sample data"; exit 1; }
mkdir -p "$work/data/Levels/Broken"
printf 'not a layer list\n' > "$work/data/Levels/Broken/AllUsedLayers.txt"

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy DUMKIN_NONINTERACTIVE=1
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# name | LevelList.txt ("-" keeps the sample's) | switches
rows=(
    "refused|-|/level ../Hamlet"
    "missing|-|/level NoSuch"
    "damaged|-|/level Broken"
    "emptylist||"
    "nonamelist|[ Levels : 1 ]\n { Title:s }\n \"Hamlet\"\n|"
)
pids=()
for row in "${rows[@]}"; do
    IFS='|' read -r name list switches <<< "$row"
    dir="$work/$name"
    mkdir -p "$dir/cfg" "$dir/share" "$dir/run"
    chmod 700 "$dir/run"
    cp -r "$work/data" "$dir/data"
    [ "$list" != "-" ] && printf "$list" > "$dir/data/LevelList.txt"
    # shellcheck disable=SC2086
    (cd "$dir/data" && XDG_CONFIG_HOME="$dir/cfg" XDG_DATA_HOME="$dir/share" XDG_RUNTIME_DIR="$dir/run" \
        timeout 120 "$game" /frames 5 $switches > "$dir/out.txt" 2> "$dir/err.txt"
     echo $? > "$dir/status") &
    pids+=($!)
done
wait "${pids[@]}"

for row in "${rows[@]}"; do
    IFS='|' read -r name list switches <<< "$row"
    dir="$work/$name"
    status=$(cat "$dir/status")
    check "$name: exit status 1 (got $status)" test "$status" -eq 1
    check "$name: the failed load is reported once" test "$(grep -c '^dumkin: level .* failed to open' "$dir/out.txt")" -eq 1
    check "$name: no level frame" test "$(grep -c '^dumkin: first level frame' "$dir/out.txt")" -eq 0
    check "$name: the run says why it ends" grep -q "the automated run ends" "$dir/err.txt"
    if [ "$fail" -ne 0 ]; then
        echo "--- $name: stdout, then the last lines of stderr"
        cat "$dir/out.txt"
        tail -20 "$dir/err.txt"
    fi
done
exit $fail
