#!/usr/bin/env bash
# Runs the real program headless on its command line as people type it: --help
# and -h print the usage (status 0, nothing started); an unknown or malformed
# switch, the platform layer's included, is refused (status 2, one line naming
# it, no file made); a data folder that is missing, empty, not a folder,
# incomplete, at a path too long to use or damaged by an older build (a
# "Common" beside its "common", with or without a user folder) ends the start
# (status 1, one line naming the folder, never an uncaught exception, nothing
# written into the player's files); a frame capture that cannot be written
# fails the run (status 1 after the frames asked for); a /size beyond the
# display is bounded with a line; a relative /capture prefix names a file in
# the folder the program was started in, not in the data folder; --help and
# /help take any letter case; a switch of the program's given twice or beside
# one it contradicts and a level name that is no plain folder name are refused
# (status 2), while a display switch given twice or after one it contradicts
# and a gamma outside 0.5 to 3 are read as the platform layer reads them (the
# later holds, the gamma is clamped) with a line, and the game starts; a level
# the data does not have ends the start at once (status 1, the levels it has
# named, and a folder that holds no layer list, as the logo movies' folder, is
# no level); the README's /keys example runs to its end and exits 0, and its
# /input example under Recorded input shows what it says on the sample level.
# Usage: dumkin_start_fail_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
mkdir -p "$work/empty" "$work/nodata"
# A data folder without the button icons the UI cannot start without.
cp -r "$work/data" "$work/incomplete"
rm -f "$work/incomplete/common/UI/Buttons_A.qbmp"
# A data folder an older build damaged: beside the data's "common" a "Common"
# that holds only the user's folder of a run without one (its files linked,
# as a player's data is not ours to change).
cp -al "$work/data" "$work/twin"
mkdir -p "$work/twin/Common/the dumkin demo"
echo saved > "$work/twin/Common/the dumkin demo/Wilds - 1.dumkin"
toolong="{W}/$(printf 'x%.0s' $(seq 3800))"
# The same data with a "Common" that is a link to its own "common" (one
# folder: played); with a "Common" of the user's folder and a copy of the
# data's UI; with a file "Common" beside "common".
cp -al "$work/data" "$work/linked"
ln -s common "$work/linked/Common"
cp -al "$work/data" "$work/partial"
mkdir -p "$work/partial/Common/the dumkin demo"
cp -al "$work/data/common/UI" "$work/partial/Common/UI"
cp -al "$work/data" "$work/filetwin"
echo x > "$work/filetwin/Common"

# name | folder to start in (under $work) | switches ({W} is $work) | status | a line of stderr (a regex;
# "out:" before it: of stdout)
rows=(
    "help|nodata|--help|0|out:usage: dumkin \[SWITCH \.\.\.\]"
    "short help|nodata|/frames 5 -h|0|out:usage: dumkin \[SWITCH \.\.\.\]"
    "a question mark|nodata|/?|2|dumkin: unknown switch \"/\?\" \(dumkin --help lists the switches\)"
    "a typo|nodata|/frame 10|2|dumkin: unknown switch \"/frame\" \(dumkin --help lists the switches\)"
    "a stray word|nodata|/frames 5 extra|2|dumkin: unknown switch \"extra\" \(dumkin --help lists the switches\)"
    "size without values|nodata|/size|2|dumkin: /size needs a width and a height in pixels \(/size 1280 720\)"
    "size with one value|nodata|/size 800 /frames 5|2|dumkin: /size needs a width and a height in pixels \(/size 1280 720\)"
    "size of zero|nodata|/size 0 600|2|dumkin: /size takes a width and a height in whole pixels above 0 \(/size 1280 720\), not \"0\" \"600\""
    "size negative|nodata|/size -800 600|2|dumkin: /size takes .*, not \"-800\" \"600\""
    "size in words|nodata|/size wide tall|2|dumkin: /size takes .*, not \"wide\" \"tall\""
    "gamma in words|nodata|/gamma bright|2|dumkin: /gamma takes a number \(1\.2\), not \"bright\""
    "adapter without a value|nodata|/adapter /frames 5|2|dumkin: /adapter needs a value \(a display number\)"
    "shots of a run without an end|nodata|/shots 5 /capture {W}/shot|2|dumkin: /shots goes with /keys SEQUENCE or /frames N .*"
    "camera without frames|nodata|/keys 0: /camera {W}/camera.txt|2|dumkin: /camera needs /frames N .*"
    "size beyond the display|data|/size 99999 99999 /keys 0:/5:EXIT|0|eng_LoadDisplaySettings: /size 99999 99999 is outside 640 x 480 to [0-9]+ x [0-9]+ \(the display's largest mode\): the back buffer is [0-9]+ x [0-9]+"
    "relative shot prefix|nodata|/data {W}/data /keys 0:/5:EXIT /shots 3 /capture shot|0|out:dumkin: program frame 3 captured to {W}/nodata/shot3\.tga .*"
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
    "a common twin|nodata|/frames 5 /data {W}/twin|1|Dumkin Error: the data folder {W}/twin cannot be played: it holds 2 folders named \"common\" in different letter case: \"Common\" holds only \"the dumkin demo\", \"common\" holds the game's data; moving the saves out of \"Common\" and removing it mends this"
    "a data folder too long|nodata|/frames 5 /data $toolong|1|Dumkin Error: the data folder's path is too long to use: [0-9]+ characters, at most 3731 \(.{200}\.\.\.\)"
    "a data folder too long, named with a '/'|nodata|/frames 5 /data $toolong/|1|Dumkin Error: the data folder's path is too long to use: $((${#work} + 3801)) characters, at most 3731 \(.{200}\.\.\.\)"
    "a Common linked to its common|nodata|/data {W}/linked /keys 0:/5:EXIT|0|out:dumkin:   front-end frames: [0-9]+, [0-9.]+ frames a second"
    "a Common of the user's folder and a copy of the UI|nodata|/frames 5 /data {W}/partial|1|Dumkin Error: the data folder {W}/partial cannot be played: it holds 2 folders named \"common\" in different letter case: \"Common\" holds \"the dumkin demo\" and only \"UI\" of the game's data, which \"common\" holds too, \"common\" holds the game's data; moving the saves out of \"Common\" and removing it mends this"
    "a file named Common|nodata|/frames 5 /data {W}/filetwin|1|Dumkin Error: the data folder {W}/filetwin cannot be played: it holds 2 entries named \"common\" in different letter case: \"Common\" is a file, \"common\" holds the game's data; removing \"Common\" mends this"
    "incomplete data|nodata|/frames 5 /data {W}/incomplete|1|Dumkin Error: the game data in {W}/incomplete is incomplete: Error loading Ui String Buttons\[Buttons_A.qbmp\]"
    "capture not written|data|/frames 7 /capture {W}/no/such/folder/x.tga|1|dumkin: the frame capture \"{W}/no/such/folder/x.tga\" could not be written"
    "help in capitals|nodata|--HELP|0|out:usage: dumkin \[SWITCH \.\.\.\]"
    "help with a slash|nodata|/Help|0|out:usage: dumkin \[SWITCH \.\.\.\]"
    "frames twice|nodata|/frames 10 /frames 20|2|dumkin: /frames is given twice \(\"10\", then \"20\"\): give it once"
    "level twice|nodata|/level Hamlet /LEVEL Wilds|2|dumkin: /LEVEL is given twice \(\"Hamlet\", then \"Wilds\"\): give it once"
    "size twice|data|/size 800 600 /size 1024 768 /keys 0:/5:EXIT|0|dumkin: /size is given twice \(\"800\" \"600\", then \"1024\" \"768\"\): the later holds"
    "a display flag twice|data|/safe /SAFE /keys 0:/5:EXIT|0|dumkin: /SAFE is given twice: the later holds"
    "a flag twice|nodata|/dev /frames 5 /Dev|2|dumkin: /Dev is given twice: give it once"
    "frames and seconds|nodata|/frames 10 /seconds 5|2|dumkin: /frames and /seconds do not go together \(each sets when the run ends\): give one"
    "windowed then full screen|data|/windowed /fullscreen /keys 0:/5:EXIT|0|dumkin: /windowed and /fullscreen do not go together \(a window or the full screen\): the later, /fullscreen, holds"
    "16 then 32 bits|data|/16 /32 /keys 0:/5:EXIT|0|dumkin: /16 and /32 do not go together \(one colour depth\): the later, /32, holds"
    "gamma above the range|data|/gamma 7 /keys 0:/5:EXIT|0|dumkin: /gamma \"7\" is outside 0\.5 to 3: it is read as 3"
    "gamma below the range|data|/gamma 0.1 /keys 0:/5:EXIT|0|dumkin: /gamma \"0\.1\" is outside 0\.5 to 3: it is read as 0\.5"
    "level leaving the data|nodata|/frames 5 /level ../Hamlet|2|dumkin: /level takes the name of a level's folder \(Hamlet\), not \"\.\./Hamlet\""
    "no such level|data|/level NoSuchLevel /keys 0:/900:EXIT|1|Dumkin Error: no level \"NoSuchLevel\" in {W}/data/Levels \(the levels there: .*Hamlet.*\)"
    "the logo movies' folder|data|/level Movies /keys 0:/900:EXIT|1|Dumkin Error: no level \"Movies\" in {W}/data/Levels: its folder holds no \"AllUsedLayers\.txt\" \(the levels there: .*Hamlet.*\)"
    "the README's /keys example|data|$(grep -o '/keys "0:[^"]*"' "$(dirname "${BASH_SOURCE[0]}")/../../../README.md" | head -1 | tr -d '"')|0|out:dumkin:   front-end frames: [0-9]+, [0-9.]+ frames a second"
    "the README's /input example|data|$(sed -n '/^### Recorded input/,/^`\/keys/p' "$(dirname "${BASH_SOURCE[0]}")/../../../README.md" | grep -o '/frames [0-9]* /input "[^"]*"' | head -1 | tr -d '"')|0|out:dumkin: frame [0-9]+: player stands at 0\.0 1\.1 -150\.0"
)
# The switches are split into words but never expanded as file names ("/?").
set -f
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
    stream="$dir/err.txt"
    if [[ $line == out:* ]]; then
        stream="$dir/out.txt"
        line=${line#out:}
    fi
    check "$name: says why" grep -qxE -- "${line//\{W\}/$work}" "$stream"
    check "$name: no uncaught exception" bash -c "! grep -q 'terminate called' '$dir/err.txt'"
    if [ "$status" -eq 2 ] || [[ $line == *"no game data"* || $line == *"no level"* || $line == *"data folder"* ]]; then
        # Refused before anything else is said.
        check "$name: one line on stderr" test "$(wc -l < "$dir/err.txt")" -eq 1
    fi
    if [ "$status" -eq 2 ] || [[ $line == *"no level"* ]]; then
        check "$name: nothing on stdout" test ! -s "$dir/out.txt"
    fi
    if [[ $line == *"holds" || $line == *"is read as"* ]]; then
        check "$name: said before anything else" grep -qxE -- "$line" <(head -1 "$dir/err.txt")
    fi
    case "$name" in
    *help)
        check "$name: nothing started, nothing on stderr" test ! -s "$dir/err.txt"
        check "$name: every switch of the program and the platform listed" bash -c "
            for s in /level /newgame /data /dev /tester /frames /seconds /savetest /input /keys /capture /shots \
                     /camera /cues /frontend /wiring /size /safe /adapter /info /validate /windowed /fullscreen \
                     /gamma; do
                grep -q -- \"\$s\" '$dir/out.txt' || { echo \"  missing \$s\"; exit 1; }
            done" ;;
    "camera without frames")
        check "$name: no file made" test ! -e "$work/camera.txt" ;;
    "size beyond the display")
        # The back buffer the run reports is the one the line names, within the display.
        bounded=$(sed -n -E 's/.*the back buffer is ([0-9]+) x ([0-9]+)$/\1 \2/p' "$dir/err.txt")
        check "$name: the run draws $bounded" grep -qx "dumkin: back buffer ${bounded/ / x }" "$dir/out.txt"
        check "$name: within 16384 x 16384 ($bounded)" awk -v s="$bounded" \
            'BEGIN { split(s, w, " "); exit !(w[1] >= 640 && w[1] <= 16384 && w[2] >= 480 && w[2] <= 16384) }' ;;
    "no such level" | "the logo movies' folder")
        check "$name: the levels listed are levels" bash -c "! grep -q 'Movies' <(sed 's/.*(the levels there//' '$dir/err.txt')" ;;
    "the README's /input example")
        # What the README says it shows: the opening skipped, a run, a stop and a jump.
        check "$name: the opening is skipped" grep -q '^dumkin: cinema "Hamlet Opening" skip at level frame 3$' "$dir/out.txt"
        check "$name: he jumps" grep -qE '^dumkin: frame 5[0-9]: one-shot sound "WembleJumpVox"' "$dir/out.txt" ;;
    "size twice")
        check "$name: the later size holds" grep -qx "dumkin: back buffer 1024 x 768" "$dir/out.txt" ;;
    "a common twin")
        check "$name: the player's files are left as they were" test "$(find "$work/twin/Common" | sed "s|$work/||" | sort | tr '\n' '|')" = \
            "twin/Common|twin/Common/the dumkin demo|twin/Common/the dumkin demo/Wilds - 1.dumkin|" ;;
    "a file named Common")
        check "$name: the file is left as it was" test "$(cat "$work/filetwin/Common")" = x ;;
    "relative shot prefix")
        check "$name: the shot is in the start folder" test -s "$work/nodata/shot3.tga"
        check "$name: and not in the data folder" test ! -e "$work/data/shot3.tga" ;;
    esac
    if [ "$name" = "capture not written" ]; then
        check "$name: the frames asked for are counted" grep -q '^dumkin:   level frames: 7, ' "$dir/out.txt"
    fi
    if [ "$fail" -ne "$before" ]; then
        echo "--- $name: stdout, then the last lines of stderr"
        cat "$dir/out.txt"
        tail -20 "$dir/err.txt"
    fi
done
# The same twin with no user folder: refused before a file is written there.
env -u HOME -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_RUNTIME_DIR DUMKIN_DATA= \
    timeout 120 "$game" /data "$work/twin" /level Wilds /frames 5 > "$work/twin-bare.txt" 2> "$work/twin-bare.err"
status=$?
check "a common twin, no user folder: refused (status $status)" test "$status" -eq 1
check "a common twin, no user folder: says why" grep -q "^Dumkin Error: the data folder $work/twin cannot be played: " \
    "$work/twin-bare.err"
check "a common twin, no user folder: nothing written into either" \
    test "$(find "$work/twin/Common" "$work/twin/common" -path '*/the dumkin demo*' | sed "s|$work/||" | tr '\n' '|')" = \
    "twin/Common/the dumkin demo|twin/Common/the dumkin demo/Wilds - 1.dumkin|"
# Started in its data folder, whose path is past the system's limit, with no
# /data: refused for its length, with its real length, and no advice to start
# it in its data folder.
deep=$(cd "$work" && mkdir -p deep && cd deep &&
    for i in $(seq 20); do d=$(printf 'y%.0s' $(seq 250)); mkdir -p "$d" && cd "$d" || exit 1; done &&
    mkdir -p common && pwd -P)
(cd "$work/deep" && for i in $(seq 20); do cd "$(printf 'y%.0s' $(seq 250))" || exit 1; done &&
    XDG_CONFIG_HOME="$work/cfg" XDG_DATA_HOME="$work/share" XDG_RUNTIME_DIR="$work/run" DUMKIN_DATA= \
    timeout 120 "$game" /frames 5 > "$work/deep.txt" 2> "$work/deep.err"
 echo $? > "$work/deep.status")
check "started in a data folder past the system's limit: refused (status $(cat "$work/deep.status"))" \
    test "$(cat "$work/deep.status")" -eq 1
check "started in a data folder past the system's limit: says its length" grep -qxF \
    "Dumkin Error: the data folder's path is too long to use: ${#deep} characters, at most 3731 (${deep:0:200}...)" \
    "$work/deep.err"
check "started in a data folder past the system's limit: one line" test "$(wc -l < "$work/deep.err")" -eq 1
[ "$fail" -eq 0 ] || cat "$work/deep.err"
exit $fail
