#!/usr/bin/env bash
# Runs the real program headless on the chapters' set pieces with recorded
# input. Glintfall: the player walks into the ride trigger and sits in the
# waiting cart, starts it (use) and rides the start switches' loop through
# the mine (captured: the cart, the rails, the rock, the prompt); a second
# ride swings the sword as the flipper comes over switch 0's lever (the frame
# computed from the first ride's arrival at the fork), which sends the cart
# down 6F, back through 5B, 2B and 1B to a stop at the start of 1F; a rider
# who jumps off the waiting cart is caught under the track and put back at
# the room's start unhurt.
# Storm Break: the player stands at his start inside both catapults' first
# target; their slaves live, so both turn to him, throw, and the barrels land
# where he stands and hurt him; frames captured at the launch and as the
# barrels come down show them far off, then at his feet. Walking on ahead
# leads past the catapults to the chapter's end; cutting down a catapult's
# goblin and using its lever turns the catapult on the wall.
# Usage: dumkin_levels_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
cd "$work/data"

# mine_cart_sections FILE: the sections the report shows the cart enter, in order.
mine_cart_sections() { sed -n -E 's/^dumkin: frame [0-9]+: mine cart in ([0-9]+[FB]) .*/\1/p' "$1" | tr '\n' ' '; }

# Walk ahead into the ride trigger (frames 0-19), press use at frame 60 to start.
ride="0:0,1/20:0,0/60:0,0,3/62:0,0"
play glintfall Ch05_Glintfall 350 "$ride" /shots 120 /capture "$work/glintfall-"
check "Glintfall: the player sits in the cart" grep -q -E '^dumkin: frame [0-9]+: player rides the mine cart$' "$out"
check "Glintfall: the cart waits at the start of 1F" grep -q -E '^dumkin: frame [0-9]+: mine cart in 1F \(waiting\)' "$out"
started=$(frame_of "music trigger 'Set_TRKMineCartLp1=MineCartLvl1' runs RedToGreen")
check "Glintfall: use starts the cart (its first music trigger on frame ${started:-none})" test "${started:-0}" -eq 61
sections=$(mine_cart_sections "$out")
check "Glintfall: the start switches ride 1F 2F 5F 4F (got: $sections)" test "$sections" = "1F 2F 5F 4F "
check "Glintfall: the ride's log names the sections" grep -q -x 'Increment from 2F to 5F' "$work/glintfall.err"
# Two seconds into the ride (2F's straight): the cart the rider stands in
# (its wood round the middle), the rails under it (steel at the picture's
# foot), the mine's rock all round and not the haze's blue; the rider's
# prompt names the key that swings (use, its name in green).
read -r rails haze cart prompt < <(tga_pixels "$work/glintfall-120.tga" | awk '
    $2 >= 400 && $3 >= 90 && $3 <= 150 && $5 - $3 >= 15 && $5 - $3 <= 45 && $4 >= $3 { rails++ }
    $2 >= 60 && $5 > $3 + 50 { haze++ }
    $1 >= 240 && $1 < 400 && $2 >= 200 && $2 < 340 && $3 > $5 + 40 && $3 > 90 { cart++ }
    $1 < 200 && $2 < 130 && $3 < 60 && $4 > 200 && $5 < 60 { prompt++ }
    END { print rails + 0, haze + 0, cart + 0, prompt + 0 }')
check "Glintfall: the rails run under the cart ($rails steel pixels)" test "$rails" -ge 800
check "Glintfall: the cart is the size of a cart ($cart wood pixels)" test "$cart" -ge 2500
check "Glintfall: the mine's rock all round, no open haze ($haze blue pixels)" test "$haze" -lt 5000
check "Glintfall: the prompt names the swing's key ($prompt green pixels)" test "$prompt" -ge 40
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

# Jumping off the waiting cart: the mine's rock stops nothing, so he falls
# under the track, where a volume catches him and puts him back at the
# room's start, the screen going to black and back; the fall does not hurt
# him once he is put down there.
play glintfall-off Ch05_Glintfall 200 "0:0,1/20:0,0/80:0,0,0/82:0,0"
caught=$(frame_of 'AITrigger: OffTheCart triggered')
check "Glintfall: off the cart he falls into the catch under the track (frame ${caught:-none})" test -n "$caught"
check "Glintfall: put back at the room's start, unhurt" \
    grep -q -E '^dumkin: player at 0\.0 1\.1 -650\.0 in STATE_IDLE after' "$out"
check "Glintfall: the fall off the cart costs him nothing" \
    bash -c "! grep -q -E '^dumkin: frame [0-9]+: player (health|dies)' '$out'"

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

# Walking on ahead (the stand-in's hint) takes the player between the
# catapults, which throw at his start behind him, and on to the chapter's end
# by the north wall.
# (The level ends itself, so its report lacks the end-of-run lines `play` asks for.)
timeout 240 "$game" /level Ch11_StormBreak /frames 300 /input "0:0,0/5:0,1,25/7:0,1" \
    > "$work/stormbreak-walk.txt" 2> "$work/stormbreak-walk.err"
status=$?
check "Storm Break: the walk exits 0 (status $status)" test "$status" -eq 0
out="$work/stormbreak-walk.txt"
check_data_log "$work/stormbreak-walk.err"
thrown=$(frame_of '"Catapult 001 Projectile" shown at')
ended=$(frame_of 'level end requested')
check "Storm Break: the catapults throw (frame ${thrown:-none}) before the walk ends the chapter (${ended:-none})" \
    test -n "$thrown" -a "${ended:-0}" -gt "${thrown:-999}"
check "Storm Break: the chapter ends past the catapults, by the north wall" \
    awk -v f="${ended:-x}" '$0 ~ "^dumkin: frame " f + 1 ": player stands at" { found = $(NF) >= 550 } END { exit !found }' "$out"
# The set piece: he walks up to the first catapult's goblin and cuts him
# down with the staff, walks on to the lever behind him and, once the last
# barrel has landed, uses it: the catapult's cinema begins and the catapult
# turns on its second target, the wall with the war goblins by it. The
# stick steers by the camera, which keeps its distance from him: the stick
# a touch off straight takes him to the goblin, and held well over the other
# way, on to the lever.
fight="0:0,0/5:0.035,1,25/7:0.035,1/110:0,0/112:0,0,16/114:0,0,16"
for f in $(seq 120 10 170); do
    fight="$fight/$f:0,0,16,4/$((f + 2)):0,0,16"
done
play stormbreak-lever Ch11_StormBreak 360 "$fight/180:-0.7,1/200:0,0/230:0,0,3/232:0,0"
down=$(frame_of 'npc "Gob_Slave_Cat 001" removed')
check "Storm Break: the first catapult's goblin falls to the staff (frame ${down:-none})" test -n "$down"
check "Storm Break: the lever, used once the barrel is down, starts \"CatCinema\"" \
    grep -q -E '^dumkin: cinema "CatCinema" begin at level frame 23[0-9]$' "$out"
check "Storm Break: the first catapult throws at the wall, its barrel landing by it" awk '
    /"Catapult 001 Projectile" hidden at/ && $(NF - 2) < -350 && $NF > -450 && $NF < 250 { found = 1 }
    END { exit !found }' "$out"
check "Storm Break: the war goblins by the wall are hit" \
    grep -q -E '^dumkin: frame [0-9]+: npc "Gob_War 03[2-4]" health 20 -> ' "$out"

finish "$work/glintfall.txt" "$work/glintfall-swing.txt" "$work/stormbreak.txt" "$work/stormbreak-walk.txt" \
    "$work/stormbreak-lever.txt"
