#!/usr/bin/env bash
# Runs the real program headless on the chapters' set pieces with recorded
# input. Glintfall: the player walks into the ride trigger and sits in the
# waiting cart, starts it (use) and rides the start switches' loop; a second
# ride swings the sword as the flipper comes over switch 0's lever (the frame
# computed from the first ride's arrival at the fork), which sends the cart
# down 6F, back through 5B, 2B and 1B to a stop at the start of 1F.
# Storm Break: the player stands at his start inside both catapults' first
# target; their slaves live, so both turn to him, throw, and the barrels land
# where he stands and hurt him; frames captured at the launch and as the
# barrels come down show them far off, then at his feet.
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

# Storm Break. The report gives each barrel's frame and place when it is
# thrown (shown) and when it lands (hidden).
play stormbreak Ch11_StormBreak 120 "0:0,0"
launch=$(frame_of '"Catapult 002 Projectile" shown at')
landing=$(frame_of '"Catapult 002 Projectile" hidden at')
check "Storm Break: both catapults throw at once (frame ${launch:-none})" \
    test -n "$launch" -a "$(frame_of '"Catapult 001 Projectile" shown at')" = "${launch:-x}"
check "Storm Break: the barrels fly 2.5 s and more (launch ${launch:-?}, landing ${landing:-?})" \
    test -n "$landing" -a "${landing:-0}" -ge $(( ${launch:-0} + 75 )) -a "${landing:-0}" -le $(( ${launch:-0} + 150 ))
for c in 001 002; do
    check "Storm Break: barrel $c lands where the player stands (0, -650)" awk -v c="$c" '
        $0 ~ "\"Catapult " c " Projectile\" hidden at" { x = $(NF - 2); z = $NF; found = sqrt(x * x + (z + 650) ^ 2) < 60 }
        END { exit !found }' "$out"
done
check "Storm Break: the landing hurts the player" grep -q -E "^dumkin: frame ${landing:-x}: player hit, health (90|60)$" "$out"
check "Storm Break: the barrels' pain is in the table" grep -q -x 'dumkin: pain: [1-9][0-9]* rows dealt, 0 pain-volume steps, missing keys 0' "$out"
# The frames: at the launch no barrel near the player; the frame before they
# land, the barrels' crate-wood boxes fill the bottom of the picture at his feet.
wood() { # wood TGA: the orange-brown pixels in the picture's bottom middle (every second one)
    tga_pixels "$1" | awk '$2 >= 400 && $1 >= 140 && $1 < 500 && $1 % 2 == 0 && $2 % 2 == 0 &&
        $3 >= 140 && $4 >= 80 && $4 <= 190 && $5 <= 100 && $3 - $4 >= 30 { n++ } END { print n + 0 }'
}
for shot in "launch ${launch:-28}" "landing $(( ${landing:-105} - 1 ))"; do
    read -r name frame <<< "$shot"
    timeout 240 "$game" /level Ch11_StormBreak /frames "$frame" /input "0:0,0" /capture "$work/sb-$name.tga" \
        > "$work/sb-$name.txt" 2> "$work/sb-$name.err"
    check "Storm Break: the run to the $name (frame $frame) exits 0" test $? -eq 0
done
at_launch=$(wood "$work/sb-launch.tga")
at_landing=$(wood "$work/sb-landing.tga")
check "Storm Break: no barrel at the player's feet at the launch ($at_launch wood pixels)" test "$at_launch" -lt 100
check "Storm Break: the barrels at his feet as they land ($at_landing wood pixels)" test "$at_landing" -ge 1500

finish "$work/glintfall.txt" "$work/glintfall-swing.txt" "$work/stormbreak.txt"
