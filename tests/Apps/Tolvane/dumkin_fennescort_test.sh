#!/usr/bin/env bash
# Runs the real program headless on the harbour chapter's stand-in with a
# recorded pad. Mossik (a villager holding a staff, with his torch) waits in
# the escort's start volume in the room's east half and walks north to the
# end volume.
# - close: plates 0, 3 and 5, pressed at the start, open doors 0 and 1 fully
#   and light their torches. The player turns east, walks to Mossik's side,
#   waits, then follows him north along the east wall: the lag stays low, no
#   warning plays, and the escort ends when the player reaches the end
#   volume, the meter hidden.
# - behind: the player stays at the start; Mossik ends his walk just far
#   enough away for the first warning ("Wemble_08_33", lag 25), and no other.
#   The run is saved and loaded back (/savetest): the escort is on again, the
#   played warning stays played, and a new torch is made for Mossik.
# - countdown: the player uses wall switch 1 beside his start: countdown 1
#   starts its cinema (the look at its doors), opens doors 3 and 4, its clock
#   ticks from 3 s on (under 10 s left), and after 13 s the doors shut again.
#   Frames of its cinema show the doors shut as it begins and open a second
#   later.
# - torch: a frame of the close run shows Mossik with the staff in his hand.
# - gas: where the player waits for Mossik he uses the gas trap's switch: the
#   trap turns on, the vent under him bursts after its first delay for its
#   burst time and a second, again after its period, and each burst hurts
#   him 8 at a time, never twice within 0.25 s.
# Usage: dumkin_fennescort_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
cd "$work/data"

# Slots: 3 use, 45 and 46 turn left and right, 47 forward: keys
# that steer by the player's own facing, so the camera's moves do not change
# his way. Five steps of the left turn (10 degrees each) face him north-east, and
# he walks to Mossik's start (frames 46-111); he waits, then the right turn
# (its first step only records the turn, then 8 degrees a step) faces him
# north-north-east and he walks up to the east wall (256-307), turns a little
# further right and walks north along it into the end volume (315-371).
close="0:0,0/40:0,0,45/45:0,0/46:0,0,47/112:0,0/250:0,0,46/254:0,0/256:0,0,47/308:0,0"
close="$close/310:0,0,46/313:0,0/315:0,0,47/372:0,0"

one() { # NAME SWITCHES...: a run of the stand-in in its own folder, in the background
    local name=$1 dir="$work/$1"
    shift
    mkdir -p "$dir/cfg" "$dir/share" "$dir/run"
    chmod 700 "$dir/run"
    (XDG_CONFIG_HOME="$dir/cfg" XDG_DATA_HOME="$dir/share" XDG_RUNTIME_DIR="$dir/run" \
        timeout 300 "$game" /level Ch08_Fennport "$@" > "$dir/out.txt" 2> "$dir/err.txt"
     echo $? > "$dir/status") &
}
one close /frames 420 /input "$close"
one behind /frames 340 /savetest /input "0:0,0"
countdown="0:0,0/45:0,0,3/46:0,0"
one countdown /frames 480 /input "$countdown"
# The cinema's camera on countdown 1's doors: shut as it begins, open a second later.
one doorshut /frames 50 /input "$countdown" /capture "$work/doorshut.tga"
one dooropen /frames 80 /input "$countdown" /capture "$work/dooropen.tga"
one torch /frames 330 /input "$close" /capture "$work/torch.tga"
# The close run's first leg, then use (frame 125) of the gas trap's switch by the spot.
one gas /frames 260 /input "0:0,0/40:0,0,45/45:0,0/46:0,0,47/112:0,0/125:0,0,3/126:0,0"
wait

for name in close behind countdown doorshut dooropen torch gas; do
    check "$name: the run exits 0 (status $(cat "$work/$name/status"))" test "$(cat "$work/$name/status")" -eq 0
    check "$name: the level loaded" grep -q -E '^dumkin: level "Ch08_Fennport" loaded' "$work/$name/out.txt"
    check_data_log "$work/$name/err.txt"
done

pieces='^dumkin: (frame [0-9]+: fennport (escort|mossik|countdown|cinema)|cinema |save |thumbnail|  save test)'
line() { sed -n -E "s/^dumkin: frame ([0-9]+): fennport $1\$/\1/p" "$2" | head -1; }

out="$work/close/out.txt"
echo "--- close"
grep -E "$pieces" "$out"
check "close: the escort starts at once, Mossik in the start volume" \
    test "$(line 'escort on, meter -1, mossik at 600 1 -300, player at 0 1 -650' "$out")" = 1
check "close: Mossik's torch is made" test "$(line "mossik's torch made" "$out")" = 1
check "close: kept close, no warning plays" bash -c "! grep -q 'fennport escort warning' '$out'"
lags=$(sed -n -E 's/^dumkin: frame [0-9]+: fennport escort lag (-?[0-9]+)$/\1/p' "$out" | tr '\n' ' ')
check "close: the lag stays under 25 ($lags)" awk -v l="$lags" 'BEGIN { n = split(l, a, " "); for (i = 1; i <= n; i++) if (a[i] >= 25) exit 1 }'
# The end volume: x 520 to 760, z 480 to 720 (the player's box reaches 40 round him).
ended=$(sed -n -E 's/^dumkin: frame ([0-9]+): fennport escort off, meter -1, mossik at [0-9]+ 1 ([0-9]+), player at ([0-9]+) 1 ([0-9]+)$/\1 \2 \3 \4/p' "$out" | head -1)
read -r end_frame mossik_z player_x player_z <<< "${ended:-0 0 0 0}"
check "close: the escort ends (frame $end_frame) with the meter hidden as the player reaches the end volume ($player_x, $player_z) behind Mossik (z $mossik_z)" \
    test "$end_frame" -gt 300 -a "$player_x" -ge 480 -a "$player_z" -ge 440 -a "$player_z" -le 760 -a "$mossik_z" -gt "$player_z"
check "close: the escort stays off" test "$(grep -c 'fennport escort o[nf]' "$out")" -eq 2
# The player starts on plate 0 while barrels stand on plates 3 and 5.
grep -E '^dumkin: frame [0-9]+: fennport door ' "$out"
for d in 0 1; do
    opened=$(line "door $d opening at its end, torch lit" "$out")
    check "close: plates 0, 3 and 5 pressed together open door $d fully within a second, its torch lit (frame ${opened:-none})" \
        test "${opened:-99}" -le 31
done
check "close: doors 2 to 5 stay shut, their torches out" \
    bash -c "! grep -q -E 'fennport door [2-5] .*(playing|at its end|torch lit)' \"\$1\"" _ "$out"

out="$work/behind/out.txt"
echo "--- behind"
grep -E "$pieces" "$out"
first="$work/behind/first.txt"
reloaded="$work/behind/reloaded.txt"
sed '/loading the save started/q' "$out" > "$first"
sed -n '/loading the save started/,$p' "$out" > "$reloaded"
warned=$(line 'escort warning 1 played' "$first")
# 13.8 m away at the end of his walk: lag 27.
check "behind: Mossik walks out of reach, the first warning plays (frame ${warned:-none})" \
    test "${warned:-0}" -gt 250 -a "${warned:-0}" -le 340
check "behind: no second warning, no death, the escort stays on" \
    bash -c "! grep -q -E 'fennport escort (warning [23]|off)|player dies' \"\$1\"" _ "$first"
check "behind: saved and loaded back" grep -q -E '^dumkin:   save test: save yes, thumbnail yes, reloaded yes, restored yes$' "$out"
check "behind: after the load the escort is on again and the first warning stays played" \
    bash -c "grep -q -E '^dumkin: frame 1: fennport escort on, ' \"\$1\" &&
             grep -q -E '^dumkin: frame 1: fennport escort warning 1 played$' \"\$1\" &&
             ! grep -q -E 'fennport escort (warning [23]|off)' \"\$1\"" _ "$reloaded"
check "behind: a new torch is made for Mossik after the load" \
    grep -q -E "^dumkin: frame 1: fennport mossik's torch made$" "$reloaded"

out="$work/countdown/out.txt"
echo "--- countdown"
grep -E "$pieces" "$out"
start=$(line 'countdown 1 counting' "$out")
clock=$(line 'countdown 1 clock ticking at 10.0 s' "$out")
idle=$(line 'countdown 1 idle' "$out")
check "countdown: using wall switch 1 starts countdown 1 (frame ${start:-none}) with its cinema" \
    bash -c "test -n '$start' && grep -q -E '^dumkin: cinema \"Q05 WH2 Door Cam 002\" begin at level frame (45|46)$' '$out' &&
             grep -q -E '^dumkin: frame $start: fennport cinema \"Q05 WH2 Door Cam 002\"$' '$out'"
check "countdown: the cinema looks at the doors for two seconds" \
    grep -q -E '^dumkin: cinema "Q05 WH2 Door Cam 002" end at level frame 1(0[5-9]|1[0-5])$' "$out"
for d in 3 4; do
    opened=$(line "countdown door $d open" "$out")
    shut=$(sed -n -E "s/^dumkin: frame ([0-9]+): fennport countdown door $d shut\$/\1/p" "$out" | tail -1)
    check "countdown: door $d opens within a second (frame ${opened:-none}) and shuts once the time ran out (${shut:-none})" \
        test "${opened:-0}" -gt "${start:-0}" -a "${opened:-0}" -le $(( ${start:-0} + 31 )) -a "${shut:-0}" -gt "${idle:-999}"
done
check "countdown: the clock ticks once under 10 s are left, 3 s in (frame ${clock:-none})" \
    test $(( ${clock:-0} - ${start:-0} )) -ge 89 -a $(( ${clock:-0} - ${start:-0} )) -le 91
check "countdown: it runs out after 13 s (frame ${idle:-none}), the clock stopped" \
    bash -c "test $(( ${idle:-0} - ${start:-0} )) -ge 389 -a $(( ${idle:-0} - ${start:-0} )) -le 391 &&
             grep -q -E '^dumkin: frame ${idle:-0}: fennport countdown 1 clock stopped' '$out'"
check "countdown: countdown 2 and its doors stay as they are" \
    bash -c "! grep -q -E 'fennport countdown (2 |door [12] (open|moving))' '$out'"

out="$work/gas/out.txt"
echo "--- gas"
grep -E '^dumkin: frame [0-9]+: (fennport gas|player health)' "$out"
on=$(line 'gas puzzle on, gas running' "$out")
bursts=$(sed -n -E 's/^dumkin: frame ([0-9]+): fennport gas emitter 0 "Gas Vent 001" bursts$/\1/p' "$out" | tr '\n' ' ')
quiet=$(line 'gas emitter 0 "Gas Vent 001" quiet' "$out")
read -r burst1 burst2 <<< "$bursts"
check "gas: using the switch turns the trap on (frame ${on:-none})" test "${on:-0}" -ge 125 -a "${on:-0}" -le 127
# First delay 0.5 s, burst time 1 s (a burst lasts 2 s), period 3 s.
check "gas: the vent bursts 0.5 s later (${burst1:-none}), for 2 s (${quiet:-none}), again 3 s after (${burst2:-none})" \
    test $(( ${burst1:-0} - ${on:-0} )) -ge 14 -a $(( ${burst1:-0} - ${on:-0} )) -le 16 \
    -a $(( ${quiet:-0} - ${burst1:-0} )) -ge 59 -a $(( ${quiet:-0} - ${burst1:-0} )) -le 61 \
    -a $(( ${burst2:-0} - ${burst1:-0} )) -ge 89 -a $(( ${burst2:-0} - ${burst1:-0} )) -le 91
hits=$(sed -n -E 's/^dumkin: frame ([0-9]+): player health ([0-9]+) -> ([0-9]+)$/\1 \2 \3/p' "$out")
check "gas: each burst hurts the player 8 at a time, the first hit within 0.3 s of the burst" \
    awk -v b1="${burst1:-0}" -v b2="${burst2:-0}" 'BEGIN { first1 = 0; first2 = 0 }
        $2 - $3 != 8 { exit 1 } $1 < b1 { exit 1 }
        $1 >= b1 && !first1 { first1 = $1 } $1 >= b2 && !first2 { first2 = $1 }
        END { exit !(first1 && first1 - b1 <= 9 && first2 && first2 - b2 <= 9) }' <<< "$hits"
# At 30 steps a second 0.25 s is 7.5 steps: hits are 8 steps apart at the least.
check "gas: never hurt twice within 0.25 s ($(awk '{ printf "%s ", $1 }' <<< "$hits"))" \
    awk 'NR > 1 && $1 - last < 8 { exit 1 } { last = $1 } END { exit NR < 7 }' <<< "$hits"

# The cinema's frames (640x480): the two door leaves side by side, face on,
# fill the middle while shut (crate brown); open, they stand edge on and the
# wall (dark teal) shows between them.
probe() { # FILE X0 X1 Y0 Y1: the mean colour "R G B" of the pixels in the box and the count of brown ones
    tga_pixels "$1" | awk -v x0="$2" -v x1="$3" -v y0="$4" -v y1="$5" '
        $1 >= x0 && $1 <= x1 && $2 >= y0 && $2 <= y1 { r += $3; g += $4; b += $5; n++; if ($3 > $5 + 30) k++ }
        END { if (n) printf "%d %d %d %d\n", r / n, g / n, b / n, k }'
}
for x in 255 335; do
    read -r r g b k <<< "$(probe "$work/doorshut.tga" $x $((x + 50)) 160 320)"
    check "countdown: the door leaf at $x stands shut as the cinema begins ($r $g $b)" test "${r:-0}" -gt $(( ${b:-0} + 40 ))
    read -r r g b k <<< "$(probe "$work/dooropen.tga" $x $((x + 50)) 160 320)"
    check "countdown: a second later the wall shows where it stood ($r $g $b)" test "${b:-0}" -ge "${r:-0}"
done

# The captured frame (640x480) of the close run: Mossik's coat (blue) ahead
# of the player, a little right of the middle, the staff (brown) by his right
# hand, the torch's flame above it.
echo "--- torch"
grep -E "$pieces" "$work/torch/out.txt"
read -r r g b k <<< "$(probe "$work/torch.tga" 365 395 170 220)"
check "torch: Mossik in his blue coat stands right of the middle ($r $g $b)" test "${b:-0}" -gt $(( ${r:-0} + 40 ))
read -r r g b k <<< "$(probe "$work/torch.tga" 395 420 140 230)"
check "torch: the staff and the torch's flame show by his hand ($k brown pixels)" test "${k:-0}" -ge 20
finish "$work/close/out.txt" "$work/behind/out.txt" "$work/countdown/out.txt"
