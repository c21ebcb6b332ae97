#!/usr/bin/env bash
# Runs the real program headless where it must refuse to start or report a
# failed run: a malformed switch (status 2, one line naming the switch), a
# data folder that is missing, empty, not a folder or incomplete (status 1,
# one line naming the folder, never an uncaught exception), and a frame
# capture that cannot be written (status 1 after the frames asked for).
# Usage: dumkin_start_fail_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
mkdir -p "$work/empty" "$work/nodata"
# A data folder without the button icons the UI cannot start without.
cp -r "$work/data" "$work/incomplete"
rm -f "$work/incomplete/common/UI/Buttons_A.qbmp"

# name | folder to start in (under $work) | switches ({W} is $work) | status | a line of stderr (a regex)
rows=(
    "frames without a value|nodata|/frames|2|dumkin: /frames needs a value \(a frame count\)"
    "level without a value|nodata|/frames 5 /level|2|dumkin: /level needs a value \(a level name\)"
    "data followed by a switch|nodata|/data /frames 5|2|dumkin: /data needs a value \(a data folder\)"
    "capture without frames|nodata|/seconds 3 /capture {W}/x.tga|2|dumkin: /capture needs /frames N .*"
    "frames past the limit|nodata|/frames 99999999|2|dumkin: /frames allows at most 10000000, not \"99999999\""
    "frames of zero|nodata|/frames 0|2|dumkin: /frames needs a number above 0, not \"0\""
    "seconds not a number|nodata|/seconds 1.5|2|dumkin: /seconds needs a whole number, not \"1.5\""
    "empty data folder|nodata|/frames 5 /data {W}/empty|1|Dumkin Error: no game data in {W}/empty: it holds no \"common\" folder"
    "missing data folder|nodata|/frames 5 /data {W}/none|1|Dumkin Error: no game data in {W}/none: the folder does not exist"
    "data root a file|nodata|/frames 5 /data {W}/sample-build.txt|1|Dumkin Error: no game data in {W}/sample-build.txt: not a folder"
    "no data root at all|nodata|/frames 5|1|Dumkin Error: no game data in .*: the folder does not exist \(start the game in its data folder or name it with /data DIR\)"
    "incomplete data|nodata|/frames 5 /data {W}/incomplete|1|Dumkin Error: the game data in {W}/incomplete is incomplete: Error loading Ui String Buttons\[Buttons_A.qbmp\]"
    "capture not written|data|/frames 7 /capture {W}/no/such/folder/x.tga|1|dumkin: the frame capture \"{W}/no/such/folder/x.tga\" could not be written"
)
pids=()
i=0
for row in "${rows[@]}"; do
    IFS='|' read -r name folder switches status line <<< "$row"
    dir="$work/case$i"
    mkdir -p "$dir/cfg" "$dir/share" "$dir/run"
    chmod 700 "$dir/run"
    # shellcheck disable=SC2086
    (cd "$work/$folder" && XDG_CONFIG_HOME="$dir/cfg" XDG_DATA_HOME="$dir/share" XDG_RUNTIME_DIR="$dir/run" \
        DUMKIN_DATA= timeout 120 "$game" ${switches//\{W\}/$work} > "$dir/out.txt" 2> "$dir/err.txt"
     echo $? > "$dir/status") &
    pids+=($!)
    i=$((i + 1))
done
wait "${pids[@]}"

i=0
for row in "${rows[@]}"; do
    IFS='|' read -r name folder switches status line <<< "$row"
    dir="$work/case$i"
    i=$((i + 1))
    before=$fail
    got=$(cat "$dir/status")
    check "$name: exit status $status (got $got)" test "$got" -eq "$status"
    check "$name: says why" grep -qxE -- "${line//\{W\}/$work}" "$dir/err.txt"
    check "$name: no uncaught exception" bash -c "! grep -q 'terminate called' '$dir/err.txt'"
    if [ "$status" -eq 2 ] || [[ $line == *"no game data"* ]]; then
        # Refused before anything else is said.
        check "$name: one line on stderr" test "$(wc -l < "$dir/err.txt")" -eq 1
    fi
    if [ "$name" = "capture not written" ]; then
        check "$name: the frames asked for are counted" grep -q '^dumkin:   level frames: 7, ' "$dir/out.txt"
    fi
    if [ "$fail" -ne "$before" ]; then
        echo "--- $name: stdout, then the last lines of stderr"
        cat "$dir/out.txt"
        tail -20 "$dir/err.txt"
    fi
done
exit $fail
