#!/bin/bash
# The creatures' level "Wilds" as the program plays it: it loads from the
# level list's second entry with every file it names, and two recorded runs
# show its creatures at work. In the first the player takes the staff, turns
# right toward the training scarecrow (100 ahead, 250 to his right), runs up to
# it, locks on and swings three times: two flinches and a strong one, the
# scarecrow's health unchanged, and its two crows hop back and fly off,
# switched off. He stays there, where the bats and the wolf spider that roost
# to the west come for him and hit him. In the second he runs from the start
# past the chickens (they run from him) and the wisp (it follows him) and
# stands by the eels' holes, where the rock badger, the water leapers and the
# eels come at him and hit him.
# Each band holds at most three melee attackers, so that every fighter gets
# its turn. The checks do not depend on exact frames.
# Usage: dumkin_wilds_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
cd "$work/data"

check "the level list names the Wilds after the hamlet" grep -q -i '"Wilds"' LevelList.txt
# Control-map slots: 25 takes the staff, 46 and 45 turn right and left by 10
# degrees a frame, 16 locks on (and off), 4 swings.
west="0:0,0,25/3:0,0,46/10:0,1/27:0,0/30:0,0,16/32:0,0/33:0,0,4/35:0,0/55:0,0,4/57:0,0/77:0,0,4/79:0,0"
west="$west/100:0,0,16/102:0,0"
east="0:0,0,45/2:0,0/3:0,1/75:0,0"
for run in west east; do
    timeout 400 "$game" /level Wilds /frames 450 /input "${!run}" /capture "$work/$run.tga" > "$work/$run.txt" \
        2> "$work/$run-err.txt"
    check "the $run run ended well" grep -q "^dumkin: frame 450 captured to" "$work/$run.txt"
    check "the Wilds was played" grep -q -E '^dumkin: +level load 1 of "Wilds"' "$work/$run.txt"
    check_data_log "$work/$run-err.txt"
    check "no animation a state asked for is missing" grep -q "^dumkin: animations requested: [0-9]*, missing: 0$" "$work/$run.txt"
    check "the player was hurt and lives" grep -q -E '^dumkin: player health ([1-9][0-9]?|1[01][0-9]) of 120' "$work/$run.txt"
done
# hit CREATURE_PATTERN RUN: that creature's attack landed on the player.
hit() {
    check "$1 hit the player in the $2 run" grep -q -E "^dumkin: npc \"$1\" hit the player [1-9][0-9]* times$" "$work/$2.txt"
}

# The scarecrow: three hits, two flinches and a strong one, no damage.
check "the scarecrow flinched, backward or forward, and strongly" \
    grep -q -E '^dumkin: animations by type from "WildsScarecrow": .*FLINCH_(BACK|FORWARD).*STRONG_FLINCH|STRONG_FLINCH.*FLINCH_(BACK|FORWARD)' "$work/west.txt"
check "the scarecrow's health is unchanged" grep -q -E '^dumkin: npc "WildsScarecrow" at .* health 100, alive$' "$work/west.txt"
for crow in WildsCrow1 WildsCrow2; do
    check "$crow flew off and is switched off" grep -q -E "^dumkin: npc \"$crow\" at .* switched off$" "$work/west.txt"
done
check "the crows hopped back and flew" grep -q -E '^dumkin: animations by type from "WildsCrow": .*EVADE_BACK.*FLY|FLY.*EVADE_BACK' "$work/west.txt"
# The bats swoop and the spider strikes.
hit "WildsBat[12]" west
hit WildsSpider west
check "the bats went after him" grep -q -E '^dumkin: frame [0-9]+: npc "WildsBat[12]" state BatIdle -> BatAttack$' "$work/west.txt"
# Told by the player that its swoop landed, a bat recovers from the hit; the
# bats alone play these clips.
check "a bat recovered from a hit and from a miss" \
    grep -q -E '^dumkin: animations by name from "wildbatanims": (.* )?(attack_recover .*miss_recover|miss_recover .*attack_recover)( |$)' "$work/west.txt"

# By the holes: a chicken ran on the way (only the run from the player asks a
# chicken for a RUN; its patrol walks), then the badger, a leaper and an eel hit him.
check "a chicken ran from the player" grep -q -E '^dumkin: animations by type from "WildsChicken": .*RUN' "$work/east.txt"
hit WildsBadger east
hit "WildsLeaper[12]" east
hit "WildsEel[024]" east
check "the eels went after him" grep -q -E '^dumkin: frame [0-9]+: npc "WildsEel[024]" state EelIdle -> EelAttack$' "$work/east.txt"
# The wisp, hovering beside his way, notices him and flies after him.
check "the wisp followed him" grep -q -E '^dumkin: frame [0-9]+: npc "WildsWisp" state WispIdle -> WispFollow$' "$work/east.txt"
check "the wisp flew" grep -q -E '^dumkin: animations by type from "WildsWisp": .*FLY' "$work/east.txt"
# The level's NPC records through the game's import with the generic and the
# creatures' states: every animation a state plays or names is there, every
# reference is to an object of the level.
"$tool" npc check Levels/Wilds/Wilds.export > "$work/npc-check.txt" 2>&1
status=$?
check "npc check: accepted (status $status)" test "$status" -eq 0
check "npc check: the 21 creatures, nothing lacking, nothing held back" \
    bash -c "grep -q '21 npc records, 0 refused' '$work/npc-check.txt' && ! grep -q -E 'lacks|does not hold|held back' '$work/npc-check.txt'"
[ $fail = 0 ] || for run in west east; do echo "--- $run output:"; grep -v "sound output" "$work/$run.txt" | tail -40; done
exit $fail
