#!/usr/bin/env bash
# Runs the real program headless where an automated run must fail: levels that
# cannot be opened (a damaged layer list, an initial layer list without its
# table, named as it is, a cut layer file, a start with no floor active, an
# empty and an unusable "LevelList.txt") must be reported once, never loaded
# again, and end the run with a message and exit status 1; a save test whose
# thumbnail cannot be written must say so and exit with status 1.
# Usage: dumkin_run_fail_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
mkdir -p "$work/data/Levels/Broken"
printf 'not a layer list\n' > "$work/data/Levels/Broken/AllUsedLayers.txt"
# The sample level with its main layer file cut in half.
cp -r "$work/data/Levels/Hamlet" "$work/data/Levels/CutTown"
town="$work/data/Levels/CutTown/Town.export"
truncate -s $(( $(stat -c %s "$town") / 2 )) "$town"
# The sample level whose start activates only a layer it does not have: no
# floor is active, the player would fall through nothing.
cp -r "$work/data/Levels/Hamlet" "$work/data/Levels/NoFloor"
printf '[ Layers : 1 ]\n{ LayerName:s }\n"Nowhere"\n' > "$work/data/Levels/NoFloor/InitialObjectLayers.txt"

# The sample level whose initial object layers have no "Layers" table.
cp -r "$work/data/Levels/Hamlet" "$work/data/Levels/NoHeader"
printf '[ Other : 0 ]\n' > "$work/data/Levels/NoHeader/InitialObjectLayers.txt"

# name | LevelList.txt ("-" keeps the sample's) | switches
rows=(
    "damaged|-|/level Broken"
    "noheader|-|/level NoHeader"
    "cutlayer|-|/level CutTown"
    "nofloor|-|/level NoFloor"
    "emptylist||"
    "nonamelist|[ Levels : 1 ]\n { Title:s }\n \"Hamlet\"\n|"
    "thumbnail|-|/savetest"
)
pids=()
for row in "${rows[@]}"; do
    IFS='|' read -r name list switches <<< "$row"
    dir="$work/$name"
    mkdir -p "$dir/cfg" "$dir/share" "$dir/run"
    chmod 700 "$dir/run"
    cp -r "$work/data" "$dir/data"
    # The thumbnail's temporary cannot be created where a folder has its name
    # (a save of the sample level, outside the chapter table, is named after it).
    [ "$name" = thumbnail ] && mkdir -p "$dir/share/The Dumkin Demo/.Hamlet - 1.qbmp.tmp"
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
    if [ "$name" = thumbnail ]; then
        check "$name: the save is written" grep -q '^dumkin: save written' "$dir/out.txt"
        check "$name: the thumbnail is missing" grep -q '^dumkin: thumbnail missing' "$dir/out.txt"
        check "$name: save test verdict" grep -q 'save test: save yes, thumbnail no' "$dir/out.txt"
        check "$name: the run says it failed" grep -q "the save test FAILED" "$dir/err.txt"
    else
        check "$name: the failed load is reported once" \
            test "$(grep -c '^dumkin: level .* failed to open' "$dir/out.txt")" -eq 1
        check "$name: no level frame" test "$(grep -c '^dumkin: first level frame' "$dir/out.txt")" -eq 0
        check "$name: the run says why it ends" grep -q "the automated run ends" "$dir/err.txt"
    fi
    if [ "$name" = nofloor ]; then
        check "$name: the reason names the missing floor" \
            grep -q 'could not be loaded: no floor: none of its [0-9]* play surfaces lies in a layer InitialObjectLayers.txt activates' "$dir/err.txt"
        check "$name: never said to be loaded" test "$(grep -c '^dumkin: level "NoFloor" loaded' "$dir/out.txt")" -eq 0
    fi
    if [ "$name" = noheader ]; then
        check "$name: the reason's path names the file as it is, then the engine's message" \
            grep -q "could not be loaded: \".*/NoHeader/InitialObjectLayers.txt\": InitialObjectsLayers.txt does not contain an 'Layers' header" "$dir/err.txt"
    fi
    if [ "$name" = cutlayer ]; then
        check "$name: the reason names the file and the check" \
            grep -q 'could not be loaded: layer .Town.: ".*Town.export" is cut short: ' "$dir/err.txt"
    fi
    if [ "$fail" -ne 0 ]; then
        echo "--- $name: stdout, then the last lines of stderr"
        cat "$dir/out.txt"
        tail -20 "$dir/err.txt"
    fi
done
exit $fail
