#!/bin/bash
# The creatures' level "Wilds" as the program plays it: it loads from the
# level list's second entry with every file it names, and a recorded run
# shows its creatures at work. The player takes the staff, turns right toward
# the training scarecrow (100 ahead, 250 to his right), runs up to it, locks
# on and swings three times: two flinches and a strong one, the scarecrow's
# health unchanged, and its two crows hop back and fly off, switched off. He
# then turns back, runs past the chickens (they run from him) and stands by
# the eels' holes, where the rock badger, the water leapers and the eels come
# at him; the badger and the eels hit him. The checks do not depend on exact frames.
# Usage: dumkin_wilds_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
cd "$work/data"

check "the level list names the Wilds after the hamlet" grep -q -i '"Wilds"' LevelList.txt
# Control-map slots: 25 takes the staff, 46 and 45 turn right and left by 10
# degrees a frame, 16 locks on (and off), 4 swings.
run="0:0,0,25/3:0,0,46/10:0,1/27:0,0/30:0,0,16/32:0,0/33:0,0,4/35:0,0/55:0,0,4/57:0,0/77:0,0,4/79:0,0"
run="$run/100:0,0,16/102:0,0/104:0,0,45/122:0,0/125:0,1/160:0,0/162:0,0,46/169:0,0/172:0,1/210:0,0"
timeout 280 "$game" /level Wilds /frames 750 /input "$run" /capture "$work/wilds.tga" > "$work/out.txt" 2> "$work/err.txt"
check "the run ended well" grep -q "^dumkin: frame 750 captured to" "$work/out.txt"
check "the Wilds was played" grep -q -E '^dumkin: +level load 1 of "Wilds"' "$work/out.txt"
check_data_log "$work/err.txt"
check "no animation a state asked for is missing" grep -q "^dumkin: animations requested: [0-9]*, missing: 0$" "$work/out.txt"

# The scarecrow: three hits, two flinches and a strong one, no damage.
check "the scarecrow flinched, backward or forward, and strongly" \
    grep -q -E '^dumkin: animations by type from "WildsScarecrow": .*FLINCH_(BACK|FORWARD).*STRONG_FLINCH|STRONG_FLINCH.*FLINCH_(BACK|FORWARD)' "$work/out.txt"
check "the scarecrow's health is unchanged" grep -q -E '^dumkin: npc "WildsScarecrow" at .* health 100, alive$' "$work/out.txt"
for crow in WildsCrow1 WildsCrow2; do
    check "$crow flew off and is switched off" grep -q -E "^dumkin: npc \"$crow\" at .* switched off$" "$work/out.txt"
done
check "the crows hopped back and flew" grep -q -E '^dumkin: animations by type from "WildsCrow": .*EVADE_BACK.*FLY|FLY.*EVADE_BACK' "$work/out.txt"

# The fighters that reached him hit him: the rock badger, which comes first,
# and the eels by their holes (the leapers, in the crowd, do not always land one).
for npc in WildsBadger "WildsEel[024]"; do
    check "$npc hit the player" grep -q -E "^dumkin: npc \"$npc\" hit the player [1-9][0-9]* times$" "$work/out.txt"
done
check "the player was hurt and lives" grep -q -E '^dumkin: player health ([1-9][0-9]?|1[01][0-9]) of 120' "$work/out.txt"
check "the eels went after him" grep -q -E '^dumkin: frame [0-9]+: npc "WildsEel[024]" state EelIdle -> EelAttack$' "$work/out.txt"

# A chicken ran: only the run from the player asks a chicken for a RUN (its patrol walks).
check "a chicken ran from the player" grep -q -E '^dumkin: animations by type from "WildsChicken": .*RUN' "$work/out.txt"
# The level's NPC records through the game's import with the generic and the
# creatures' states: every animation a state plays or names is there, every
# reference is to an object of the level.
"$tool" npc check Levels/Wilds/Wilds.export > "$work/npc-check.txt" 2>&1
status=$?
check "npc check: accepted (status $status)" test "$status" -eq 0
check "npc check: the 21 creatures, nothing lacking, nothing held back" \
    bash -c "grep -q '21 npc records, 0 refused' '$work/npc-check.txt' && ! grep -q -E 'lacks|does not hold|held back' '$work/npc-check.txt'"
[ $fail = 0 ] || { echo "--- output:"; grep -v "sound output" "$work/out.txt" | tail -60; }
exit $fail
