#!/usr/bin/env bash
# Runs the real program headless on the mountain chapter's stand-in with
# recorded keys: the player turns west, runs to the west wall and turns
# north up its lane. On his way he steps on the hall door plates in the order
# 3, 4, 1, 2 (the last has index 1: "View Doors Opening 001" plays, never
# "002") and on both throne plates (the throne lowers); he picks up the
# chain, stops in the chain's trigger and hands it over from the quest-item
# pop-up; steps past the four chain arms, each lowering the pillar a stage
# (1 to 4 in that order); picks up the treasury key, walks through the
# sluice (the treasury canal flows and "View Treasury Door Water" plays) and
# hands the key to the key hole, which opened at stage 4: the buckets tip
# (door stage 1), then pour and the vault doors open (stage 2) while the view
# of them plays (two captured frames: the doors shut, then apart). He saves
# at the pedestal at the end of the lane. A second run continues that save
# from the main menu: pillar stage 4, door stage 2 and the flowing canal come
# back, and no view plays again.
# Usage: dumkin_cindertreasury_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
cd "$work/data"

# Frames: 10-21 turn right (west), 30-98 run to the lane; 104-115 turn left
# (north), 120-209 run up the lane over the plates to the chain's trigger;
# 220 use it, 235 hand the chain over; 245-275 run past the arms and the
# sluice to the key hole; 300 use it, 315 hand the key over; 330-349 run to
# the pedestal, 360 use it, 370 Quick Save.
keys="0:/10:KBD_RIGHT/22:/30:KBD_UP/99:/104:KBD_LEFT/116:/120:KBD_UP/210:/220:PC_BTN_3/222:/235:KBD_RETURN/237:"
keys="$keys/245:KBD_UP/276:/300:PC_BTN_3/302:/315:KBD_RETURN/317:/330:KBD_UP/350:/360:KBD_RETURN/362:"
keys="$keys/370:KBD_RETURN/372:"
run_rows "walk|/level Ch10_Cinder_Crag /frames 420 /keys $keys /shots 330,372 /capture {W}/shot /cues {W}/cues.txt"
out="$work/walk/out.txt"
cues="$work/walk/cues.txt"
grep -E '^dumkin: (frame [0-9]+: (cindercrag|collected|trigger|save pedestal)|cinema "[^"]*" begin)' "$out"
check "walk: the run exits 0 (status $(cat "$work/walk/status"))" test "$(cat "$work/walk/status")" -eq 0
check "walk: the level loaded" grep -q '^dumkin: level "Ch10_Cinder_Crag" loaded' "$out"
check "walk: the mountain level's class runs" grep -q '^dumkin: level script "CH10_CinderCrag"' "$out"
check_data_log "$work/walk/err.txt"

# The first frame of the report line matching REGEX (what follows "cindercrag ").
at() { sed -n -E "s/^dumkin: frame ([0-9]+): cindercrag $1\$/\1/p" "$out" | head -1; }
began() { sed -n -E "s/^dumkin: cinema \"$1\" begin at level frame ([0-9]+)\$/\1/p" "$2" | head -1; }
hall=$(at 'hall doors 1, throne 0, .*')
check "the plates pressed 3, 4, 1, 2 open the hall doors (frame ${hall:-none}) with \"View Doors Opening 001\"" \
    test -n "$hall" -a -n "$(began 'View Doors Opening 001' "$out")"
check "\"View Doors Opening 002\" does not play" test -z "$(began 'View Doors Opening 002' "$out")"
throne=$(at 'hall doors 1, throne 1, chain 0, .*')
check "both throne plates lower the throne (frame ${throne:-none}) with its view" \
    test -n "$throne" -a -n "$(began 'View Throne Lowering' "$out")"
check "the chain is picked up and its trigger takes it" \
    grep -q -E '^dumkin: frame [0-9]+: trigger "TreasuryChainInvenTrigger" takes Chain$' "$out"
chain=$(at '.*chain 1, arms 0000, pillar stage 0, .*')
check "the level takes the chain (frame ${chain:-none})" test -n "$chain"
prev=${chain:-0}
stage=0
for arms in 1000 1100 1110 1111; do
    stage=$((stage + 1))
    f=$(at ".*arms $arms, pillar stage $stage, .*")
    check "chain arm $stage lowers the pillar to stage $stage (frame ${f:-none}, after ${prev})" \
        test -n "$f" -a "${f:-0}" -gt "$prev"
    prev=${f:-$prev}
done
canal=$(at '.*pillar stage [0-4], key 0, treasury canal 1, .*')
check "the sluice sets the treasury canal flowing (frame ${canal:-none}) with \"View Treasury Door Water\"" \
    test -n "$canal" -a -n "$(began 'View Treasury Door Water' "$out")"
check "the key hole takes the treasury key" \
    grep -q -E '^dumkin: frame [0-9]+: trigger "Treasury Pillar Key Hole" takes Treasury Key$' "$out"
key=$(at '.*pillar stage 4, key 1, treasury canal 1, door stage 1')
open=$(at '.*pillar stage 4, key 1, treasury canal 1, door stage 2')
check "the key tips the buckets (frame ${key:-none}), then the vault doors open (${open:-none})" \
    test -n "$key" -a "${open:-0}" -gt "${key:-0}" -a "${key:-0}" -gt "$prev"
view=$(began 'View Treasury Doors Opening' "$out")
check "the vault doors' view plays with the key placed (frame ${view:-none})" \
    test -n "$view" -a "${view:-0}" -ge "$((${key:-1} - 1))" -a "${view:-0}" -le "${open:-0}"
check "the chain, the key and the lowering are heard" \
    test "$(grep -c -E '^[0-9]+ Play QuestItemSuccess$' "$cues")" -ge 2 -a \
    "$(grep -c -E '^[0-9]+ Play StonePillarMove_Loop$' "$cues")" -ge 1
# The four arms land while the pillar still moves: one stone loop carries the
# whole lowering (a loop started per arm was left running when the next one
# took its place).
check "one stone loop for the lowering ($(grep -c -E '^[0-9]+ Play StonePillarMove_Loop$' "$cues") played)" \
    test "$(grep -c -E '^[0-9]+ Play StonePillarMove_Loop$' "$cues")" -eq 1
check "no item is refused" bash -c "! grep -q 'QuestItemFailure' '$cues'"

# The captured frames (640x480), both within the doors' view: the inner edge
# of the first door (at 195, 320) is door brown while it is shut and the
# wall behind it once the doors slid apart; the outer side of the second
# door (at 400, 320) is wall, then door.
door() { read -r r g b <<< "$1"; test "${r:-0}" -gt $(( ${b:-0} + 40 )); }
wall() { read -r r g b <<< "$1"; test "${b:-0}" -ge "${r:-0}"; }
for row in "195 320 door wall" "400 320 wall door"; do
    read -r x y before after <<< "$row"
    shut=$(probe "$work/walk/shot330.tga" "$x" "$y")
    apart=$(probe "$work/walk/shot372.tga" "$x" "$y")
    check "at $x $y: $before while the doors are shut ($shut), $after once apart ($apart)" \
        bash -c "$(declare -f door wall); $before '$shut' && $after '$apart'"
done

check "the pedestal at the end of the lane is used" \
    grep -q -E '^dumkin: frame [0-9]+: save pedestal "SavePedestal Treasury" used$' "$out"
saves="$work/walk/share/The Dumkin Demo"
check "the quick save is written" test -f "$saves/Cinder Crag - 1.dumkin"

# Continue from the main menu: the newest save (the only one) loads.
mkdir -p "$work/load"
cp -r "$work/walk/share" "$work/load/"
run_rows "load|/keys 0:/30:KBD_UP/32:/40:KBD_RETURN/42: /frames 40"
loaded="$work/load/out.txt"
grep -E '^dumkin: (program frame [0-9]+: save loaded|frame [0-9]+: cindercrag|cinema "[^"]*" begin)' "$loaded"
check "load: the run exits 0 (status $(cat "$work/load/status"))" test "$(cat "$work/load/status")" -eq 0
check "load: Continue loads the save" grep -q -E '^dumkin: program frame [0-9]+: save loaded' "$loaded"
check_data_log "$work/load/err.txt"
check "load: pillar stage 4, door stage 2 and the flowing canal come back" grep -q -E \
    '^dumkin: frame 1: cindercrag hall doors 1, throne 1, chain 1, arms 1111, pillar stage 4, key 1, treasury canal 1, door stage 2$' \
    "$loaded"
check "load: no view plays again" bash -c "! grep -q -E '^dumkin: cinema \"[^\"]*\" begin' '$loaded'"
finish "$out" "$work/walk/err.txt" "$loaded"
