#!/usr/bin/env bash
# Runs the real program headless on the harbour chapter's stand-in with a
# recorded pad: the player starts on plate 0 while barrels stand on plates 3
# and 5, so the three pressed in one frame open doors 0 and 1 fully and light
# the three plates. The level opens in the room; the player steps left to
# the floating-block puzzle's switch and uses it, so the camera goes to the
# puzzle and the cursor shows. Two recorded swaps (cells 1 and 4, then cells
# 0 and 2) reach a chosen arrangement of the block table; Back leaves the
# puzzle and gives the control back, and the player steps back onto plate 0
# and walks forward off it onto heavy plate 4: the order list follows, and
# the door table's no-change rows leave the doors as they are.
# Three more runs stop at 0, 3 and 6 seconds into the first swap: the two
# swapped blocks stand in place, are sunk out of sight, and stand again, and
# the cursors' frames show round them, and the prompt reads against the
# puzzle's dark basin. By keys, Escape (the pause key,
# the puzzle's Back) leaves the puzzle without pausing the game.
# On the home village's stand-in the player walks over lily pads 1 and 2
# (each opens when landed on, and takes an impact when left) past the first
# apple's trigger, and the apple falls and lands. On the mountain pass's
# stand-in a step forward into the medium rock-fall trigger sets the medium
# rock fall, and the first rocks crash on the path with their sound (every
# sound the run asks for is in the sample); on the dragon chapter's a step forward onto the phase-3 spot
# plays the page turn, once; in the troll cave the player picks up the troll
# key on his way to the lock, uses the lock and the ending starts; in the
# troll camp he walks into the wet trigger (the strike) on his way to the
# trolls' wallet, uses it and the ending starts (both runs stop before the
# level ends). In the dream the player runs ahead into the way out: its
# quest, "Wake Up", is finished as he wakes (nothing finished it), and the
# level ends. No run asks for a sound, effect or animation the sample lacks
# (a MISSING line of its report).
# Usage: dumkin_storylevels_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
cd "$work/data"

# Slots: 3 use, 8 accept, 49 left, 50 right, 63 back (the puzzle's Back
# shares its group); the stick forward walks. The player steps left off
# plate 0 to the puzzle's switch and uses it (the switch takes a use a
# second into the level); back out of the puzzle he steps right onto plate
# 0 again and walks on.
enter="0:0,0/3:0,0,49/12:0,0/40:0,0,3/42:0,0"
swap1="140:0,0,8/142:0,0/150:0,0,8/152:0,0"
seq="$enter/$swap1/350:0,0,49/352:0,0/360:0,0,8/362:0,0/370:0,0,50/372:0,0/380:0,0,8/382:0,0"
leave="590:0,0,63/592:0,0/600:0,0,50/609:0,0/630:0,1/645:0,0"

run_level full Ch08_Fennport /frames 690 /input "$enter/$swap1/$leave" /camera "$work/full-camera.txt"
run_level swaps Ch08_Fennport /frames 690 /input "$seq/$leave" /camera "$work/swaps-camera.txt"
# The first swap starts on frame 151 (accept went down on frame 150).
for f in 151 241 331; do
    run_level "shot$f" Ch08_Fennport /frames "$f" /input "$enter/$swap1" /capture "$work/shot$f.tga"
done
# By keys: A steps left to the switch, Return uses it; in the puzzle Escape
# (its Back) leaves it at once instead of pausing; the next Escape pauses.
run_level keys Ch08_Fennport /frames 200 /keys "0:/3:KBD_A/12:/40:KBD_RETURN/42:/120:KBD_ESCAPE/122:/160:KBD_ESCAPE/162:" \
    /camera "$work/keys-camera.txt"
run_level village Ch01_Quillstead /frames 120 /input "0:0,0/20:0,1/50:0,0"
run_level pass Ch4_Upcliff /frames 130 /input "0:0,0/20:0,1/32:0,0" /cues "$work/pass-cues.txt"
run_level dragon Ch09_Varnox /frames 60 /input "0:0,0/20:0,1/32:0,0"
run_level cave Ch02a_Cragpit /frames 62 /input "0:0,0/20:0,1/50:0,0/60:0,0,3/62:0,0"
run_level camp Ch02_SpitSupper /frames 62 /input "0:0,0/20:0,1/50:0,0/60:0,0,3/62:0,0"
run_level dream Ch00_SlumberField /frames 200 /input "0:0,0/10:0,0,47/150:0,0"
wait

out="$work/swaps/out.txt"
grep -E '^dumkin: frame [0-9]+: fennport' "$out"
for name in full swaps shot151 shot241 shot331 keys village pass dragon cave camp dream; do
    check "$name: the run exits 0 (status $(cat "$work/$name/status"))" test "$(cat "$work/$name/status")" -eq 0
    check "$name: the level loaded" grep -q -E '^dumkin: level "(Ch08_Fennport|Ch01_Quillstead|Ch4_Upcliff|Ch09_Varnox|Ch02a_Cragpit|Ch02_SpitSupper|Ch00_SlumberField)" loaded' \
        "$work/$name/out.txt"
    check_data_log "$work/$name/err.txt"
    check_nothing_missing "$work/$name/out.txt"
done
check "the level class runs" grep -q '^dumkin: level script "CH08_Fennport"' "$out"

line() { sed -n -E "s/^dumkin: frame ([0-9]+): fennport $1\$/\1/p" "$2" | head -1; }
check "plates 0 (the player), 3 and 5 (barrels) pressed together open doors 0 and 1 fully and light 0, 3, 5 (frame 1)" \
    test "$(line 'plates pressed 0x29, order 0 3 5, lit 0x29, doors 220000' "$out")" = 1
check "the level opens in the room, the puzzle idle" bash -c "! grep -q -E '^dumkin: frame ([0-9]|[1-3][0-9]): fennport platform puzzle state' '$out'"
check "the switch used, the puzzle takes the camera at once" test "$(line 'platform puzzle state 2' "$out")" = 41
cursor=$(line 'platform puzzle state 3' "$out")
check "the cursor shows after the camera settled (frame ${cursor:-none})" test "${cursor:-0}" -ge 49 -a "${cursor:-0}" -lt 140
check "two swaps start and end" test "$(grep -c -E 'fennport swap (started|ended)$' "$out")" -eq 4
first=$(line 'swap started' "$out")
ended=$(line 'swap ended' "$out")
check "the first swap starts on frame 151 and lasts 6 s (${first:-?} to ${ended:-?})" \
    test "${first:-0}" -eq 151 -a $(( ${ended:-0} - ${first:-0} )) -ge 180 -a $(( ${ended:-0} - ${first:-0} )) -le 184
arranged="Inst_WH2_T_Block_004 Inst_WH2_T_Block_002 Inst_WH2_T_Block_001 Inst_WH2_L_Block_004 Inst_WH2_L_Block_001"
arranged="$arranged Inst_WH2_Long_Block_001 Inst_WH2_L_Block_002 Inst_WH2_T_Block_003 Inst_WH2_L_Block_003"
check "the recorded swaps reach the chosen block table" \
    test "$(grep -E '^dumkin: frame [0-9]+: fennport blocks ' "$out" | tail -1 | sed -E 's/^.*fennport blocks //')" = "$arranged"

keys="$work/keys/out.txt"
check "keys: Return at the switch opens the puzzle" test "$(line 'platform puzzle state 3' "$keys")" -lt 120
check "keys: Escape in the puzzle leaves it (frame $(line 'platform puzzle state 4' "$keys"))" \
    test "$(line 'platform puzzle state 4' "$keys")" = 120
check "keys: ... without pausing the game" bash -c "! grep -q '^dumkin: paused at frame 1[23][0-9],' '$keys'"
check "keys: the next Escape, in the room, pauses" grep -q '^dumkin: paused at frame 160, ' "$keys"
full="$work/full/out.txt"
back=$(line 'platform puzzle state 0' "$full")
check "Back leaves the puzzle and the control comes back (frame ${back:-none})" test "${back:-0}" -gt 590 -a "${back:-0}" -lt 600
# The story levels keep the hamlet's camera distance too: from the start
# against the wall behind him, into the puzzle's camera and back the camera
# never comes near enough to draw him see-through.
for name in full swaps keys; do
    check "$name: the camera never comes near enough to fade him ($(camera_summary "$work/$name/out.txt"))" \
        camera_not_near "$work/$name/out.txt" 150
done
check "walking from plate 0 onto plate 4 changes the order, the doors keep their commands (no-change rows)" \
    grep -q -E '^dumkin: frame (6[3-8][0-9]): fennport plates pressed 0x38, order 3 5 4, lit 0x00, doors 220000$' "$full"

# The captured frames (640x480; the camera looks along the rows from beyond
# row 0): the middle of the two swapped blocks, row 0's at (320, 306) and row
# 1's at (320, 198), is crate brown (red above blue) at 0 and 6 s and water
# (blue above red) at 3 s; an unswapped block at (180, 307) stays. The
# cursors' frames round them: the first yellow, the second red.
brown() { read -r r g b <<< "$1"; test "${r:-0}" -gt $(( ${b:-0} + 40 )); }
water() { read -r r g b <<< "$1"; test "${b:-0}" -gt "${r:-0}"; }
for xy in "320 306" "320 198"; do
    at0=$(probe "$work/shot151.tga" $xy)
    at3=$(probe "$work/shot241.tga" $xy)
    at6=$(probe "$work/shot331.tga" $xy)
    check "swapped block at $xy: in place at 0 s ($at0)" brown "$at0"
    check "swapped block at $xy: sunk at 3 s ($at3)" water "$at3"
    check "swapped block at $xy: risen at 6 s ($at6)" brown "$at6"
done
for f in 151 241 331; do
    still=$(probe "$work/shot$f.tga" 180 307)
    check "the unswapped block at 180 307 stands in frame $f ($still)" brown "$still"
done
read -r yellow red < <(tga_pixels "$work/shot151.tga" | awk '$2 > 130 && $3 > 200 && $4 > 180 && $5 < 90 { y++ }
    $2 > 130 && $3 > 200 && $4 < 110 && $5 < 90 { r++ } END { print y + 0, r + 0 }')
check "the cursors' frames show round their blocks ($yellow yellow, $red red pixels)" test "$yellow" -ge 300 -a "$red" -ge 150
# The prompt's three lines in the picture's top left read against what lies
# behind them, the puzzle's dark basin (4.5 to 1 at least; over the empty
# sky they stood at 2.3).
for y in 76 94 110; do
    c=$(contrast "$work/shot151.tga" 0 "$y" 200 $((y + 18)))
    check "the puzzle's prompt at y $y reads against its backdrop (contrast $((c / 10)).$((c % 10)) to 1)" test "$c" -ge 45
done
village="$work/village/out.txt"
grep -E '^dumkin: frame [0-9]+: quillstead' "$village"
check "the village's level class runs" grep -q '^dumkin: level script "Ch01_Quillstead"' "$village"
vline() { sed -n -E "s/^dumkin: frame ([0-9]+): quillstead $1\$/\1/p" "$village" | head -1; }
landed1=$(vline 'pads 1000000, open 0x00')
open1=$(vline 'pads 2000000, open 0x01')
check "pad 1 takes the landing (frame ${landed1:-none}) and stands open once its impact has played (${open1:-none})" \
    test -n "$landed1" -a "${open1:-0}" -gt "${landed1:-0}"
check "pad 2 opens too, pad 1 takes the leaving" test -n "$(vline 'pads 2200000, open 0x03')" -a -n "$(vline 'pads 3200000, open 0x03')"
fall=$(vline 'apple 0 falling')
land=$(vline 'apple 0 landed')
# 350 cm at 500 t^2: 0.84 s, 25 or 26 frames.
check "the first apple falls (frame ${fall:-none}) and lands 0.84 s later (${land:-none})" \
    test -n "$fall" -a $(( ${land:-0} - ${fall:-0} )) -ge 24 -a $(( ${land:-0} - ${fall:-0} )) -le 27
pass="$work/pass/out.txt"
grep -E '^dumkin: frame [0-9]+: upcliff' "$pass"
check "the pass's level class runs" grep -q '^dumkin: level script "Upcliff"' "$pass"
check "walking into the medium trigger sets the medium rock fall" \
    grep -q -E '^dumkin: frame (2[0-9]|3[0-2]): upcliff rock-fall mode 2$' "$pass"
check "a falling rock bursts on the path with its sound" grep -q -E '^[0-9]+ Play3D BoulderImpactPath$' "$work/pass-cues.txt"
check_sounds "$pass"
dragon="$work/dragon/out.txt"
check "the dragon chapter's level class runs" grep -q '^dumkin: level script "CH09_Varnox"' "$dragon"
check "stepping onto the phase-3 spot plays the page turn once" \
    test "$(grep -c -E '^dumkin: frame (2[0-9]|3[0-2]): varnox page turn played$' "$dragon")" -eq 1
cave="$work/cave/out.txt"
key=$(sed -n -E 's/^dumkin: frame ([0-9]+): collected Troll Key 1$/\1/p' "$cave" | head -1)
ending=$(sed -n -E 's/^dumkin: frame ([0-9]+): cragpit ending$/\1/p' "$cave" | head -1)
check "the troll key is picked up (frame ${key:-none}), then the lock used with it starts the ending (${ending:-none})" \
    test -n "$key" -a "${ending:-0}" -gt "${key:-0}" -a "${ending:-0}" -ge 60
camp="$work/camp/out.txt"
struck=$(sed -n -E 's/^dumkin: frame ([0-9]+): spitsupper struck$/\1/p' "$camp" | head -1)
wallet=$(sed -n -E 's/^dumkin: frame ([0-9]+): spitsupper ending$/\1/p' "$camp" | head -1)
check "the camp strikes once (frame ${struck:-none}), the wallet starts the ending later (${wallet:-none})" \
    test "$(grep -c 'spitsupper struck' "$camp")" -eq 1 -a -n "$struck" -a "${wallet:-0}" -gt "${struck:-0}"
dream="$work/dream/out.txt"
awake=$(sed -n -E 's/^dumkin: frame ([0-9]+): AIAction: action 1 changed quest Q_08_WAKE_UP to state 2$/\1/p' "$dream")
ended=$(sed -n -E 's/^dumkin: frame ([0-9]+): level end requested$/\1/p' "$dream")
check "the dream's way out finishes \"Wake Up\" (frame ${awake:-none}) as the level ends (${ended:-none})" \
    test -n "$awake" -a -n "$ended" -a "${awake:-999}" -le "${ended:-0}" -a $(( ${ended:-0} - ${awake:-0} )) -le 30 \
    -a "$(grep -c 'QUEST GIVEN' "$work/dream/err.txt")" -eq 1
finish "$work/swaps/out.txt" "$work/full/out.txt" "$village" "$pass" "$dragon" "$cave" "$camp" "$dream"
