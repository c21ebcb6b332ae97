#!/usr/bin/env bash
# Runs the real program headless with a file of the settings folder or of the
# level data that is no regular file: a named pipe (which would hold the
# start for good), a folder, a link to /dev/zero. Each is refused at once with
# a line naming it: a settings file then keeps its defaults and the run goes
# on; a level's layer list that cannot be read ends the run (status 1). No
# run may hang: each has a time-out. The temporaries that a run stopped while
# writing the display and performance settings left are removed at the next
# start, with a line each.
# Usage: dumkin_hostile_files_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"

# name | file (cfg: in the settings folder, data: in the data folder) | what
# it is (pipe, folder, zero: a link to /dev/zero, file: a plain file) |
# status | the line on stderr (a regex; {F} the file's full path)
refused='q_fopen: "{F}" is %s, not a regular file: refused'
rows=(
    "audio settings a pipe|cfg:AudioSettings.bin|pipe|0|${refused/\%s/a named pipe}"
    "performance settings a pipe|cfg:PerformanceSettings2.bin|pipe|0|${refused/\%s/a named pipe}"
    "control map a pipe|cfg:WembleControlSetup3.bin|pipe|0|${refused/\%s/a named pipe}"
    "display settings a folder|cfg:DisplaySettings.bin|folder|0|${refused/\%s/a folder}"
    "camera settings on /dev/zero|cfg:CameraSettings.bin|zero|0|${refused/\%s/a device}"
    "initial layers a pipe|data:Levels/Hamlet/InitialObjectLayers.txt|pipe|1|${refused/\%s/a named pipe}"
    "display temporary left|cfg:.DisplaySettings.bin.tmp|file|0|q_SafeRemoveStale: removed \"{F}\", left by a run stopped while writing \".*/DisplaySettings.bin\""
    "performance temporary left|cfg:.PerformanceSettings2.bin.tmp|file|0|q_SafeRemoveStale: removed \"{F}\", left by a run stopped while writing \".*/PerformanceSettings2.bin\""
)
pids=()
i=0
for row in "${rows[@]}"; do
    IFS='|' read -r name file kind status line <<< "$row"
    dir="$work/case$i"
    mkdir -p "$dir/cfg/The Dumkin Demo" "$dir/share" "$dir/run"
    chmod 700 "$dir/run"
    data="$work/data"
    if [[ $file == data:* ]]; then
        # Its own copy of the level data beside the shared folders.
        mkdir -p "$dir/data"
        cp -r "$work/data/." "$dir/data/"
        # The game names its data by the folder's real path.
        data=$(cd "$dir/data" && pwd -P)
        path="$data/${file#data:}"
    else
        path="$dir/cfg/The Dumkin Demo/${file#cfg:}"
    fi
    rm -f "$path"
    case $kind in
    pipe) mkfifo "$path" ;;
    folder) mkdir -p "$path" ;;
    zero) ln -s /dev/zero "$path" ;;
    file) printf 'half written' > "$path" ;;
    esac
    echo "$path" > "$dir/path"
    (cd "$data" && XDG_CONFIG_HOME="$dir/cfg" XDG_DATA_HOME="$dir/share" XDG_RUNTIME_DIR="$dir/run" \
        timeout 120 "$game" /level Hamlet /frames 3 > "$dir/out.txt" 2> "$dir/err.txt"
     echo $? > "$dir/status") &
    pids+=($!)
    i=$((i + 1))
done
wait "${pids[@]}"

i=0
for row in "${rows[@]}"; do
    IFS='|' read -r name file kind status line <<< "$row"
    dir="$work/case$i"
    i=$((i + 1))
    before=$fail
    path=$(cat "$dir/path")
    got=$(cat "$dir/status")
    check "$name: exit status $status, no hang (got $got)" test "$got" -eq "$status"
    check "$name: says what it refused" grep -qxE -- "${line//\{F\}/$path}" "$dir/err.txt"
    case $kind in
    file) check "$name: the temporary is gone" test ! -e "$path" ;;
    esac
    if [ "$status" -eq 0 ]; then
        check "$name: the level ran" grep -q '^dumkin: level "Hamlet" loaded' "$dir/out.txt"
    else
        check "$name: the load failure is reported" grep -q '^dumkin: level "Hamlet" failed to open' "$dir/out.txt"
    fi
    if [ "$fail" -ne "$before" ]; then
        echo "--- $name: stdout, then the last lines of stderr"
        cat "$dir/out.txt"
        tail -20 "$dir/err.txt"
    fi
done
exit $fail
