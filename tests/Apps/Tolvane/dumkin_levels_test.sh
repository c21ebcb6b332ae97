#!/usr/bin/env bash
# Runs the real program headless on the chapters' set pieces with recorded
# input. Glintfall: the player walks into the ride trigger and sits in the
# waiting cart, starts it (use) and rides the start switches' loop; a second
# ride swings the sword as the flipper comes over switch 0's lever (the frame
# computed from the first ride's arrival at the fork), which sends the cart
# down 6F, back through 5B, 2B and 1B to a stop at the start of 1F.
# Usage: dumkin_levels_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
cd "$work/data"

# mine_cart_sections FILE: the sections the report shows the cart enter, in order.
mine_cart_sections() { sed -n -E 's/^dumkin: frame [0-9]+: mine cart in ([0-9]+[FB]) .*/\1/p' "$1" | tr '\n' ' '; }

# Walk ahead into the ride trigger (frames 0-19), press use at frame 60 to start.
ride="0:0,1/20:0,0/60:0,0,3/62:0,0"
play glintfall Ch05_Glintfall 350 "$ride"
check "Glintfall: the player sits in the cart" grep -q -E '^dumkin: frame [0-9]+: player rides the mine cart$' "$out"
check "Glintfall: the cart waits at the start of 1F" grep -q -E '^dumkin: frame [0-9]+: mine cart in 1F \(waiting\)' "$out"
started=$(frame_of "music trigger 'Set_TRKMineCartLp1=MineCartLvl1' runs RedToGreen")
check "Glintfall: use starts the cart (its first music trigger on frame ${started:-none})" test "${started:-0}" -eq 61
sections=$(mine_cart_sections "$out")
check "Glintfall: the start switches ride 1F 2F 5F 4F (got: $sections)" test "$sections" = "1F 2F 5F 4F "
check "Glintfall: the ride's log names the sections" grep -q -x 'Increment from 2F to 5F' "$work/glintfall.err"
fork=$(frame_of 'mine cart in 2F')
check "Glintfall: the cart reaches the fork after switch 0 (frame ${fork:-none})" test -n "$fork"

# The flipper rides 400 cm ahead of the cart and crosses switch 0's lever
# about 600 cm before the fork: 0.4 s (12 frames) at 1F's 1.3 x 1200 cm/s.
# A swing pressed 20 frames before the fork opens its window (0.1 to 0.8 s
# after the swing starts) while the flipper comes over the lever.
swing=$(( ${fork:-200} - 20 ))
play glintfall-swing Ch05_Glintfall 520 "$ride/$swing:0,0,3/$((swing + 2)):0,0"
check "Glintfall: the swing at frame $swing is the rider's" \
    grep -q -E "^dumkin: frame $((swing + 1)): player swings his sword from the mine cart$" "$out"
flip=$(frame_of 'mine cart switch 0 flipped to 0')
check "Glintfall: the swing flips switch 0 before the fork (frame ${flip:-none})" \
    test -n "$flip" -a "${flip:-999}" -lt "${fork:-0}"
sections=$(mine_cart_sections "$out")
check "Glintfall: the flipped switch takes 6F back to the start (got: $sections)" \
    test "$sections" = "1F 6F 5B 2B 1B 1F "
check "Glintfall: the ride's log shows the 6F branch" \
    grep -q -x 'Increment from 1F to 6F' "$work/glintfall-swing.err"
check "Glintfall: 6F plays the second music trigger" \
    test "$(frame_of "music trigger 'Set_TRKMineCartLp2=MineCartLvl2' runs RedToGreen")" = "$(frame_of 'mine cart in 6F')"
stop=$(frame_of "music trigger 'Set_TRKMineCartLp2=MineCartStop' runs RedToGreen")
check "Glintfall: the end of 1B stops the cart at the start of 1F (frame ${stop:-none})" \
    grep -q -E "^dumkin: frame ${stop:-x}: mine cart in 1F \(waiting\)" "$out"

finish "$work/glintfall.txt" "$work/glintfall-swing.txt"
