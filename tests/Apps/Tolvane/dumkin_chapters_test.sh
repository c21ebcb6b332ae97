#!/usr/bin/env bash
# Runs the real program headless on the chapters' stand-in levels: each one
# loads by its folder name with the level class its globals' level name
# chooses (the stored name it answers to: Upcliff's and the mountain's differ
# from their keys, Gloamwald's key is no folder name), finds every file it
# reads (the river chapter preloads a picture of the common folder) and its
# chapter's quest data. The level list names every chapter's level. Each
# stand-in's hint (the words its way trigger shows a few steps ahead) says
# what its room holds, none only the way on; the hints name the keys they
# ask for by the font's tags ("<b>" use, "<a>" jump), not by a control's
# word. Each level's loading card names its chapter and shows first the
# second of the hints every level shares.
# Usage: dumkin_chapters_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"

# folder | the level class's stored name | the name on its loading card
all="Ch01_Quillstead Ch02_SpitSupper Ch02a_Cragpit Ch4_Upcliff Ch05_Glintfall Gloamwald CH06a_SpiderBoss
     Ch07_CasksAdrift Ch08_Fennport Ch09_Varnox Ch10_Cinder_Crag Ch11_StormBreak"
levels=(
    "Ch4_Upcliff|Upcliff|Upcliff"
    "Gloamwald|CH06: Gloamwald|Gloamwald"
    "Ch10_Cinder_Crag|CH10_CinderCrag|Cinder Crag"
    "Ch07_CasksAdrift|CH07_CasksAdrift|Casks Adrift"
)
for l in Ch00_SlumberField $all; do
    check "the level list names $l" grep -q -i "\"$l\"" "$work/data/LevelList.txt"
done

run() { # NAME SWITCHES...: one run in its own folder, in the background
    local name=$1 dir="$work/$1"
    shift
    mkdir -p "$dir/cfg" "$dir/share" "$dir/run"
    chmod 700 "$dir/run"
    (cd "$work/data" && XDG_CONFIG_HOME="$dir/cfg" XDG_DATA_HOME="$dir/share" XDG_RUNTIME_DIR="$dir/run" \
        timeout 120 "$game" "$@" > "$dir/out.txt" 2> "$dir/err.txt"
     echo $? > "$dir/status") &
}
for row in "${levels[@]}"; do
    run "${row%%|*}" /level "${row%%|*}" /frames 20
done
wait

# stand-in | a word its hint names
hints=(
    "Ch01_Quillstead|Lily pads"
    "Ch02_SpitSupper|wallet"
    "Ch02a_Cragpit|troll key"
    "Ch4_Upcliff|rock fall"
    "Ch05_Glintfall|mine cart"
    "Gloamwald|clearing"
    "CH06a_SpiderBoss|no set piece"
    "Ch07_CasksAdrift|no set piece"
    "Ch08_Fennport|block puzzle"
    "Ch09_Varnox|page"
    "Ch10_Cinder_Crag|valve board"
    "Ch11_StormBreak|catapults"
)
for row in "${hints[@]}"; do
    name=${row%%|*}
    "$tool" qsc disasm "$work/data/Levels/$name/story_way_trigger.qsc" > "$work/hint-$name.txt" 2>&1
    check "$name: its hint names what it holds (\"${row#*|}\")" grep -q "${row#*|}" "$work/hint-$name.txt"
    check "$name: its hint is more than the way on" \
        bash -c "! grep -q '\"Walk on ahead to the next chapter.\"' '$work/hint-$name.txt'"
    check "$name: its hint names no control by its word (\"Use\", \"Jump\")" \
        bash -c "! grep -q -w -E 'Use|Jump' '$work/hint-$name.txt'"
done
check "Ch05_Glintfall: its hint names the use and jump keys by their tags" \
    bash -c "grep -q '<b> starts the ride, <a> gets out' '$work/hint-Ch05_Glintfall.txt'"

# The hints every level shares: the second is a chapter card's first.
line2=$("$tool" strings dump --json "$work/data/common/strings/ENG/ui_strings.bin" |
    python3 -c 'import json, sys; print(next((e["text"] for e in json.load(sys.stdin)["entries"] if e["key"] == "IDS_LOAD_LINE_2"), ""))')
check "the shared second hint is read (\"$line2\")" test -n "$line2"
for row in "${levels[@]}"; do
    IFS='|' read -r name stored card <<< "$row"
    check "$name: the run exits 0 (status $(cat "$work/$name/status"))" test "$(cat "$work/$name/status")" -eq 0
    check "$name: loads" grep -q "^dumkin: level \"$name\" loaded" "$work/$name/out.txt"
    check "$name: its level class answers to \"$stored\"" \
        grep -q "^dumkin: level script \"$stored\", characters lit by at most 8 lights$" "$work/$name/out.txt"
    check "$name: no sound package of its row or cue is missing" bash -c "! grep -q '^level: the sound' '$work/$name/err.txt'"
    check_data_log "$work/$name/err.txt"
    check "$name: its quest data loads" bash -c "! grep -q 'ERROR : Loading Quest Data' '$work/$name/err.txt'"
    check "$name: its loading card names it (\"$card\") with the shared second hint (\"$line2\")" \
        grep -q -F -x "dumkin: loading card: \"$card\", first hint \"$line2\"" "$work/$name/out.txt"
done

if [ "$fail" -ne 0 ]; then
    for d in "$work"/*/; do
        [ -f "$d/out.txt" ] || continue
        echo "--- $(basename "$d") (last lines)"
        tail -5 "$d/out.txt"
        grep -E "^dumkin|Error" "$d/err.txt" | tail -3
    done
fi
exit $fail
