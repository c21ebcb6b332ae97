#!/usr/bin/env bash
# Runs the real program headless on the sample's dragon lair with a recorded
# run: the player runs from the start across the gold ahead of him, where
# every step rings; the sleeping dragon's awareness meter fills and at 50 it
# half wakes ("sleep_wake50"). He runs on into the hall, whose AI link wakes
# the dragon to fight; he runs back to the hiding place behind the stone
# blocker that one strike crumbles and lives through the breath that strikes
# it; the blocker crumbles away and, in the open at the next breath, he dies. Checks the program's report; the checks do not
# depend on exact frames. Then the lair's NPC records through the game's import.
# Usage: dumkin_lair_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
cd "$work/data"

# The player starts at (420, 1, -400) facing +z, the gold 550 ahead, the
# hall beyond it. He runs forward across the gold (the meter climbs while he
# is on it) into the hall; there he turns back (the stick held back) and runs
# toward the hiding place south-east of the dragon's mouth, where he stops
# behind the blocker and waits out the first breath; once the blocker has
# crumbled he steps back into the open.
run="0:0,1/125:0,-1/243:0,0/400:0,-1/420:0,0"
play out Lair 540 "$run" /cues "$work/cues.txt" /capture "$work/end.tga"
check_arrival Lair "$out" "$work/out.err" "Quiet now"

dragon="LairVarnox"
# The gold's noise: the meter shows and climbs past 50; the dragon half wakes.
shown=$(frame_of "hud awareness meter [0-9]")
half=$(frame_of "hud awareness meter (5[0-9]|6[0-9]|7[0-9]|8[0-9]|9[0-9])$")
check "the awareness meter shows (frame ${shown:-none}) and passes 50 (frame ${half:-none})" \
    test -n "$shown" -a -n "$half"
check "the meter never reaches 100: no death cinema" bash -c "! grep -q -E 'hud awareness meter 1[0-9][0-9]$' '$out'"
check "the dragon half woke (sleep_wake50)" \
    grep -q -E '^dumkin: animations by name from "varnoxanims":( [A-Za-z_0-9]+)* sleep_wake50( |$)' "$out"
# The hall's link wakes it to fight.
link=$(frame_of 'AI link 0 fired')
woke=$(frame_of "npc \"$dragon\" state VarnoxIdle -> VarnoxAttack")
check "the hall's link fired (frame ${link:-none}) after the meter passed 50" \
    test -n "$link" -a "${link:-0}" -gt "${half:-999999}"
check "the dragon went from its sleep to its fight (frame ${woke:-none})" test -n "$woke"
check "it breathed fire" \
    grep -q -E '^dumkin: animations by name from "varnoxanims":( [A-Za-z_0-9]+)* attack_base( |$)' "$out"
breath=$(sed -n -E 's/^([0-9]+) Play Varnox_FireBreath_Loop$/\1/p' "$work/cues.txt" | head -1)
check "its fire roared (the breath's loop sound at frame ${breath:-none})" test -n "$breath" -a "${breath:-0}" -gt "${woke:-999999}"
# Behind the blocker he lives through the breath, and the blocker crumbles.
crumbled=$(frame_of '"LairBlocker0" hidden')
died=$(frame_of 'player dies ')
check "the struck blocker crumbled away (frame ${crumbled:-none})" test -n "$crumbled"
check "he lived through the breath behind it: he dies only after it crumbled (died ${died:-none})" \
    test -n "$died" -a "${died:-0}" -gt "${crumbled:-999999}" -a "${crumbled:-0}" -gt "${breath:-999999}"
check "the other blockers stand" bash -c "! grep -q -E '\"LairBlocker[12]\" hidden' '$out'"
check "in the open the fire killed him" grep -q -E "^dumkin: frame ${died:-x}: player dies " "$out"

# The lair's NPC records through the game's import: the dragon's three states.
npc_check Lair "$dragon" "VarnoxIdle VarnoxAlert VarnoxAttack" VarnoxSleeping
finish "$out" "$work/out.err"
