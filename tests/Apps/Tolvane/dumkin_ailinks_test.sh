#!/usr/bin/env bash
# Runs the real program headless on the sample level with a recorded walk to
# the lever's gate: stepping into the volume in front of it fires the level's
# AI link once; a second later its action flips the lever (the gate slides
# up), and the lever's hit fires the second link, whose action activates the
# gate trigger by the back wall (its gate opens). The player steps out and in
# again: the first link, fired once, stays quiet. Then the run is saved and
# loaded back (/savetest): the player stands in the volume again, and the
# first link, restored as disabled, still stays quiet. The run's report prints
# the links fired and the actions executed.
# Usage: dumkin_ailinks_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
cd "$work/data"

# Frames 10-21 turn right (slot 46) to face the gate, 25-69 run to it (slot
# 47); 100-118 turn about, 121-136 run out of the volume, 140-158 turn about,
# 161-175 run back in.
walk="0:0,0/10:0,0,46/22:0,0/25:0,0,47/70:0,0/100:0,0,46/119:0,0/121:0,0,47/137:0,0/140:0,0,46/159:0,0/161:0,0,47/176:0,0"
timeout 240 "$game" /frames 200 /savetest /input "$(opening_skip "$walk")" > "$work/out.txt" 2> "$work/err.txt"
status=$?
grep -E '^dumkin: (frame [0-9]+: AI |reloaded run|save|thumbnail|saved state)' "$work/out.txt"
check "the run exits 0 (status $status)" test "$status" -eq 0

frame_of() { grep -m1 -F "$1" "$work/out.txt" | sed -E 's/^dumkin: frame ([0-9]+):.*/\1/'; }
fired=$(frame_of 'AI link 0 fired: "TRIGGERS: NearLeverGate/  ACTIONS: FlipGateLever/ "')
flipped=$(frame_of 'AI action 0 "FlipGateLever" (Trigger_Switch) executed')
hit=$(frame_of 'AI link 1 fired: "TRIGGERS: GateLeverHit/  ACTIONS: OpenBackGate/ "')
opened=$(frame_of 'AI action 1 "OpenBackGate" (Activate_Trigger) executed')
check "walking up to the gate fired the link" test -n "$fired"
check "the link fired once, though the player walked in again and stood in it after the reload" \
    test "$(grep -c -F 'AI link 0 fired' "$work/out.txt")" -eq 1
check "the lever flipped about a second later (fired $fired, flipped $flipped)" \
    test -n "$flipped" -a "${flipped:-0}" -ge $(( ${fired:-0} + 27 )) -a "${flipped:-0}" -le $(( ${fired:-0} + 32 ))
check "the lever's hit fired the second link" test -n "$hit" -a -n "$opened"
check "the gate trigger sent its gate the activate message" grep -q -F 'SelsetSendMessage found target object Gate' "$work/err.txt"
# The volume spans x -540..-420, z -360..-280: out of it after the first
# stop, in it at the end.
out_x=$(grep -E '^dumkin: frame 1[2-5][0-9]: player stands at' "$work/out.txt" | head -1 | awk '{print $7}')
check "the player stepped out of the volume (x $out_x)" awk -v x="${out_x:-0}" 'BEGIN { exit !(x > -420) }'
in_volume='function inside(x, z) { return x > -540 && x < -420 && z > -360 && z < -280 }'
check "the player walked in again" awk "$in_volume"' /^dumkin: save written/ { saved = 1 }
    !saved && /^dumkin: frame [0-9]+: player stands at/ { found = inside($7, $9) } END { exit !found }' "$work/out.txt"
check "each trigger's line is reported once" test \
    "$(grep -c -E '^dumkin: frame [0-9]+: AITrigger: (NearLeverGate triggered \(Link#0\)|GateLeverHit triggered \(Link#1\))$' "$work/out.txt")" -eq 2 \
    -a "$(grep -c -F 'AITrigger: NearLeverGate triggered (Link#0)' "$work/out.txt")" -eq 1
check "the lever flipped once" test "$(grep -c -F 'AI action 0 "FlipGateLever"' "$work/out.txt")" -eq 1
# After the reload the player stands in the volume for the whole run.
check "the saved state was restored" grep -q "save test: save yes, thumbnail yes, reloaded yes, restored yes" "$work/out.txt"
check "the reloaded player stands in the volume" awk "$in_volume"' /^dumkin: reloaded run: player at/ { found = inside($6, $8) }
    END { exit !found }' "$work/out.txt"

if [ "$fail" -ne 0 ]; then
    echo "--- output (last lines)"
    tail -30 "$work/out.txt"
    tail -20 "$work/err.txt"
fi
exit $fail
