#!/usr/bin/env bash
# Runs the real program headless on the sample level with the combat test's
# recorded fight, to see the AI links that act on the world when the guard
# falls: the first steps from the start switch the hum by the guard's posts
# off; the
# guard's death fires "GuardDown", whose actions fade the screen to black
# and back, start the shock ring, switch the hum on, play the cinema "Guard
# Down" (once) three seconds on and hold the mayor still until the cinema
# has finished, whose end frees him again. Checks the run's
# report (each action executed with its type and what it changed), the
# sounds asked for (the hum only after the kill) and a frame captured while
# the screen is dark.
# Usage: dumkin_aicontrol_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
cd "$work/data"

# The combat test's fight: the staff, up to the guard, lock on, swings every
# ten frames from frame 176 until the guard is down.
fight="0:0,1/5:0,1,25/7:0,1/61:0,0/66:0,0,16/68:0,0"
for f in $(seq 176 10 246); do
    fight="$fight/$f:0,0,4/$((f + 2)):0,0"
done
timeout 240 "$game" /frames 420 /input "$(opening_skip "$fight")" /cues "$work/cues.txt" > "$work/out.txt" 2> "$work/err.txt"
status=$?
grep -E '^dumkin: frame [0-9]+: (AI |AIAction|AITrigger)' "$work/out.txt"
check "the run exits 0 (status $status)" test "$status" -eq 0

frame_of() { grep -m1 -F "$1" "$work/out.txt" | sed -E 's/^dumkin: frame ([0-9]+):.*/\1/'; }
off=$(frame_of 'AI action 24 "GateHumOff" (Disable Audio Emitter) executed')
down=$(frame_of 'AITrigger: GuardDown triggered')
dark=$(frame_of 'AI action 15 "FadeToBlack" (Camera_Fade) executed')
back=$(frame_of 'AI action 16 "FadeBack" (Camera_Fade) executed')
ring=$(frame_of 'AI action 17 "RingAtTheGate" (Start FXObject) executed')
hum=$(frame_of 'AI action 18 "GateHumOn" (Enable Audio Emitter) executed')
held=$(frame_of 'AI action 19 "MayorHoldsStill" (Set Run AI) executed')
freed=$(frame_of 'AI action 20 "MayorMovesAgain" (Set Run AI) executed')
cinema=$(frame_of 'AI action 25 "GuardDownCinema" (Start_Cinema) executed')
cinema_at() { sed -n -E "s/^dumkin: cinema \"Guard Down\" $1 at level frame ([0-9]+)$/\1/p" "$work/out.txt"; }
check "the first steps switched the hum off (frame ${off:-none})" test -n "$off" -a "${off:-99}" -le 40
check "the guard's death fired its link (frame ${down:-none})" test -n "$down"
check "at the death: the fade out, the ring, the hum and the mayor held (${dark:-?} ${ring:-?} ${hum:-?} ${held:-?})" \
    test -n "$dark" -a "$dark" = "${down:-x}" -a "${ring:-}" = "$dark" -a "${hum:-}" = "$dark" -a "${held:-}" = "$dark"
check "the cinema is started 3 s on (frame ${cinema:-none})" \
    test -n "$cinema" -a "${cinema:-0}" -ge $(( ${dark:-0} + 89 )) -a "${cinema:-0}" -le $(( ${dark:-0} + 91 ))
check "the fade back 1.5 s on (frame ${back:-none})" test -n "$back" -a "${back:-0}" -ge $(( ${dark:-0} + 44 )) -a "${back:-0}" -le $(( ${dark:-0} + 46 ))
begins=$(cinema_at begin | head -1)
ends=$(cinema_at end | head -1)
# The cinema's own report counts the level frame the link's step began in.
check "\"Guard Down\" plays once, from then (frames ${begins:-none} to ${ends:-none})" \
    test "$(cinema_at begin | wc -l)" -eq 1 -a "$(cinema_at end | wc -l)" -eq 1 -a "${begins:-0}" -ge $(( ${cinema:-0} - 1 )) \
    -a "${begins:-0}" -le "${cinema:-0}" \
    -a "${ends:-0}" -ge $(( ${begins:-0} + 85 )) -a "${ends:-0}" -le $(( ${begins:-0} + 95 ))
check "the mayor moves again when it has finished (frame ${freed:-none})" \
    test -n "$freed" -a "${freed:-0}" -ge "${ends:-1}" -a "${freed:-0}" -le $(( ${ends:-0} + 2 ))
check "the mayor's AI runs no state change while he is held" \
    awk -v a="${held:-0}" -v b="${freed:-0}" '/^dumkin: frame [0-9]+: npc "Mayor" state / { f = $3; sub(/:$/, "", f); if (f + 0 > a && f + 0 < b) bad++ } END { exit bad > 0 }' "$work/out.txt"
check "the ring, the hum and the mayor are named as changed" \
    test "$(grep -c -E '^dumkin: frame [0-9]+: AIAction: action (17 changed FXObject |18 changed AudioEmitter GateHum$|19 changed NPC Mayor$|20 changed NPC Mayor$)' "$work/out.txt")" -eq 4
check "each link's trigger line is reported once" \
    test "$(grep -c -F 'AITrigger: GuardDown triggered (Link#8)' "$work/out.txt")" -eq 1 \
    -a "$(grep -c -F 'AITrigger: GuardDownOver triggered (Link#11)' "$work/out.txt")" -eq 1
check "the fade is reported with its colour and time" \
    grep -q -E '^dumkin: frame [0-9]+: AIAction: action 15 faded the screen to 0 0 0 255 over 1.00 s$' "$work/out.txt"
# Switched off, the hum is not asked for again until the kill switches it on.
quiet=$(awk -v a="${off:-0}" -v b="${hum:-0}" '$2 == "Play3D" && $3 == "SFX_Gate_Hum" && $1 > a && $1 < b' "$work/cues.txt" | wc -l)
after=$(awk -v b="${hum:-999999}" '$2 == "Play3D" && $3 == "SFX_Gate_Hum" && $1 >= b { print $1; exit }' "$work/cues.txt")
check "the hum is silent from frame ${off:-?} until the kill ($quiet cues) and plays after it (frame ${after:-none})" \
    test "$quiet" -eq 0 -a -n "$after"

# A frame while the screen is dark: a second and a bit after the fade began.
if [ -n "$dark" ]; then
    timeout 240 "$game" /frames $(( dark + 38 )) /input "$(opening_skip "$fight")" /capture "$work/dark.tga" > "$work/dark.txt" 2> "$work/dark-err.txt"
    check "the dark run exits 0" test $? -eq 0
    dark_share=$(python3 - "$work/dark.tga" <<'PY'
import sys
d = open(sys.argv[1], 'rb').read()
w, h = d[12] | d[13] << 8, d[14] | d[15] << 8
bp = d[16] // 8
n = [max(d[18 + d[0] + (y * w + x) * bp: 18 + d[0] + (y * w + x) * bp + 3]) <= 12 for y in range(0, h, 4) for x in range(0, w, 4)]
print(100 * sum(n) // len(n))
PY
)
    check "the screen is black a second after the guard fell (${dark_share:-?}% dark)" test "${dark_share:-0}" -ge 90
fi
check_data_log "$work/err.txt"

if [ "$fail" -ne 0 ]; then
    echo "--- output (last lines)"
    tail -30 "$work/out.txt"
    tail -20 "$work/err.txt"
fi
exit $fail
