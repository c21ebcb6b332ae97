#!/usr/bin/env bash
# Runs the real program headless with a file of the settings folder or of the
# level data that is no regular file: a named pipe (which would hold the
# start for good), a folder, a link to /dev/zero. Each is refused at once with
# a line naming it: a settings file then keeps its defaults and the run goes
# on; a level's layer list that cannot be read ends the run (status 1). No
# run may hang: each has a time-out. The temporaries that a run stopped while
# writing the display and performance settings left are removed at the next
# start, with a line each, and so is the level record of a save that a run
# stopped between writing the record and the save left without its save.
# Usage: dumkin_hostile_files_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"

# A copy of the sample level whose initial object layers are a named pipe.
cp -r "$work/data/Levels/Hamlet" "$work/data/Levels/PipedLayers"
data=$(cd "$work/data" && pwd -P) # the game names its data by the folder's real path
rm -f "$data/Levels/PipedLayers/InitialObjectLayers.txt"
mkfifo "$data/Levels/PipedLayers/InitialObjectLayers.txt"

# name | file (cfg: in the settings folder, share: in the save folder, or the
# level's file) | what it is
# (pipe, folder, zero: a link to /dev/zero, file: a plain file) | status |
# the line on stderr (a regex; {F} the file's full path)
refused='q_fopen: "{F}" is %s, not a regular file: refused'
stale='q_SafeRemoveStale: removed "{F}", left by a run stopped while writing ".*/%s"'
orphan='LoadSaveMgr::RemoveLeftovers: removed "{F}", the level record of a save that is not there \(a run stopped between writing the two\)'
rows=(
    "audio-pipe|cfg:AudioSettings.bin|pipe|0|${refused/\%s/a named pipe}"
    "performance-pipe|cfg:PerformanceSettings2.bin|pipe|0|${refused/\%s/a named pipe}"
    "controls-pipe|cfg:WembleControlSetup3.bin|pipe|0|${refused/\%s/a named pipe}"
    "display-folder|cfg:DisplaySettings.bin|folder|0|${refused/\%s/a folder}"
    "camera-zero|cfg:CameraSettings.bin|zero|0|${refused/\%s/a device}"
    "layers-pipe|Levels/PipedLayers/InitialObjectLayers.txt|pipe|1|${refused/\%s/a named pipe}"
    "display-temporary|cfg:.DisplaySettings.bin.tmp|file|0|${stale/\%s/DisplaySettings.bin}"
    "performance-temporary|cfg:.PerformanceSettings2.bin.tmp|file|0|${stale/\%s/PerformanceSettings2.bin}"
    "save-record-alone|share:Hamlet - 1.level|file|0|$orphan"
)
runs=()
for row in "${rows[@]}"; do
    IFS='|' read -r name file kind status line <<< "$row"
    level=Hamlet
    if [[ $file == share:* ]]; then
        path="$work/$name/share/The Dumkin Demo/${file#share:}"
        mkdir -p "$(dirname "$path")"
        printf '1797174991 Hamlet\n' > "$path"
    elif [[ $file == cfg:* ]]; then
        path="$work/$name/cfg/The Dumkin Demo/${file#cfg:}"
        mkdir -p "$(dirname "$path")"
        case $kind in
        pipe) mkfifo "$path" ;;
        folder) mkdir -p "$path" ;;
        zero) ln -s /dev/zero "$path" ;;
        file) printf 'half written' > "$path" ;;
        esac
    else
        path="$data/$file"
        level=PipedLayers
    fi
    echo "$path" > "$work/$name.path"
    runs+=("$name|/level $level /frames 3")
done
run_rows "${runs[@]}"

for row in "${rows[@]}"; do
    IFS='|' read -r name file kind status line <<< "$row"
    dir="$work/$name"
    before=$fail
    path=$(cat "$work/$name.path")
    got=$(cat "$dir/status")
    check "$name: exit status $status, no hang (got $got)" test "$got" -eq "$status"
    check "$name: says what it refused" grep -qxE -- "${line//\{F\}/$path}" "$dir/err.txt"
    if [ "$kind" = file ]; then
        check "$name: the temporary is gone" test ! -e "$path"
    fi
    if [ "$status" -eq 0 ]; then
        check "$name: the level ran" grep -q '^dumkin: level "Hamlet" loaded' "$dir/out.txt"
    else
        check "$name: the load failure is reported" grep -q '^dumkin: level "PipedLayers" failed to open' "$dir/out.txt"
    fi
    if [ "$fail" -ne "$before" ]; then
        echo "--- $name: stdout, then the last lines of stderr"
        cat "$dir/out.txt"
        tail -20 "$dir/err.txt"
    fi
done
exit $fail
