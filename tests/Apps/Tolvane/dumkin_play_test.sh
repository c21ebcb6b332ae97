#!/usr/bin/env bash
# Runs scripts/play-sample, the half of scripts/play after the build, with the
# real program and a stand-in data tool (it copies the sample built once for
# the tests, and a changed stand-in stands for a changed tool). The files a
# run's switches name ("/capture shot.tga", "/cues", "/camera") land in the
# folder the script was started in, none in the sample folder. When the tool
# changes, the sample is written anew and the old folder swapped out; the
# script then removes only the files it wrote: a file of the user's in the old
# folder moves into the new one, a sample file the user edited stays, with a
# line saying where.
# Usage: dumkin_play_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
play="$root/scripts/play-sample"
bin="$work/bin"
mkdir -p "$bin" "$work/start" "$work/cfg" "$work/share"
ln -s "$game" "$bin/dumkin"
# stand_in VERSION: a data tool whose "sample build DIR" writes the tests'
# sample and a version file.
stand_in() {
    cat > "$bin/dumkin-data" << EOF
#!/usr/bin/env bash
[ "\$1 \$2" = "sample build" ] || exit 2
cp -R "$work/data" "\$3" && echo "$1" > "\$3/version.txt"
EOF
    chmod +x "$bin/dumkin-data"
}
run_play() { # NAME SWITCH...: scripts/play-sample from the start folder
    local name=$1
    shift
    (cd "$work/start" && timeout 240 bash "$play" "$bin" "$work/play/sample-data" "$@" \
        > "$work/$name.out" 2> "$work/$name.err")
    echo $?
}
sample="$work/play/sample-data"
mkdir -p "$work/play"

stand_in 1
status=$(run_play first /level Hamlet /frames 10 /capture shot.tga /cues cues.txt /camera camera.txt)
check "first: the run exits 0 (status $status)" test "$status" -eq 0
check "first: the sample is written with the list of its files" test -s "$sample/.sample-files"
for f in shot.tga cues.txt camera.txt; do
    check "first: $f is in the start folder" test -s "$work/start/$f"
    check "first: and not in the sample folder" test ! -e "$sample/$f"
done

# The user's own files in the sample folder: a new one, and a sample file edited.
echo "mine" > "$sample/notes.txt"
echo "// my edit" >> "$sample/Levels/Hamlet/AllUsedLayers.txt"
status=$(run_play same --help)
check "same tool: the sample is up to date (status $status)" grep -q "is up to date" "$work/same.out"

stand_in 2
status=$(run_play changed /level Hamlet /frames 3)
check "changed tool: the run exits 0 (status $status)" test "$status" -eq 0
check "changed tool: the new sample is in place" grep -qx 2 "$sample/version.txt"
check "changed tool: the user's file moved into the new folder" grep -qx mine "$sample/notes.txt"
old=$(ls -d "$sample".old-* 2> /dev/null | head -1)
check "changed tool: the edited sample file is kept in the old folder" \
    grep -q "my edit" "$old/Levels/Hamlet/AllUsedLayers.txt"
check "changed tool: nothing else is left there" \
    test "$(find "$old" -type f | wc -l)" -eq 1
check "changed tool: the script says where each is" bash -c "
    grep -q 'play: notes.txt, which the sample build did not write, moved into the new ' '$work/changed.out' &&
    grep -q 'play: Levels/Hamlet/AllUsedLayers.txt, which the sample build did not write as it is, kept in ' '$work/changed.out'"
check "changed tool: the new sample has its own, unedited" bash -c "! grep -q 'my edit' '$sample/Levels/Hamlet/AllUsedLayers.txt'"
finish "$work/first.err" "$work/changed.out" "$work/changed.err"
