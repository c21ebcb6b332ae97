#!/usr/bin/env bash
# Runs the real program headless on the sample level: the player stands by
# his start, a few steps from the mayor, and presses use. "Mayor Asks"
# begins (the mayor and the player take part), the player is put on his
# mark facing the mayor and listens; the mayor, the player and the mayor say
# their three lines (played, and heard in the recorded sound); at its end the
# globals object hears of it, whose AI link gives the hammer quest, and the
# player is his own again (back in his idle state, able to walk away).
# Usage: dumkin_conversation_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
cd "$work/data"

# Use (slot 3) at frames 10-11; from frame 330 the player runs back (away
# from the mayor he faces) for half a second.
walk="0:0,0/10:0,0,3/12:0,0/330:0,-1/345:0,0"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" \
    timeout 240 "$game" /frames 360 /input "$walk" /cues "$work/cues.txt" /camera "$work/camera.txt" \
    > "$work/out.txt" 2> "$work/err.txt"
status=$?
grep -E '^dumkin: (conversation |frame [0-9]+: (AI |AITrigger|the globals|quest))' "$work/out.txt"
check "the run exits 0 (status $status)" test "$status" -eq 0
check_data_log "$work/err.txt"

at() { sed -n -E "s/^dumkin: conversation \"Mayor Asks\" $1 at level frame ([0-9]+).*/\1/p" "$work/out.txt" | head -1; }
frame_of() { grep -m1 -F "$1" "$work/out.txt" | sed -E 's/^dumkin: frame ([0-9]+):.*/\1/'; }
begin=$(at begins)
line0=$(sed -n -E 's/^dumkin: conversation "Mayor Asks" line 0 "MAYOR_ASKS_HAMMER" by Mayor \(voice playing\) at level frame ([0-9]+)$/\1/p' "$work/out.txt")
line1=$(sed -n -E 's/^dumkin: conversation "Mayor Asks" line 1 "WEMBLE_ANSWERS_MAYOR" by [A-Za-z]+ \(voice playing\) at level frame ([0-9]+)$/\1/p' "$work/out.txt")
line2=$(sed -n -E 's/^dumkin: conversation "Mayor Asks" line 2 "MAYOR_POINTS_NORTH" by Mayor \(voice playing\) at level frame ([0-9]+)$/\1/p' "$work/out.txt")
end=$(at end)
check "use by the mayor begins the conversation (frame ${begin:-none})" test -n "$begin" -a "${begin:-99}" -le 14
check "the mayor and the player take part" grep -q -E '^dumkin: conversation "Mayor Asks" begins at level frame [0-9]+, participants: Mayor, [A-Za-z]+$' "$work/out.txt"
check "three lines in order, each playing (frames ${line0:-?}, ${line1:-?}, ${line2:-?})" \
    test -n "$line0" -a -n "$line1" -a -n "$line2" -a "${line0:-0}" = "${begin:-x}" \
    -a "${line1:-0}" -gt $(( ${line0:-0} + 5 )) -a "${line2:-0}" -gt $(( ${line1:-0} + 5 ))
check "it ends after the last line (frame ${end:-none})" test -n "$end" -a "${end:-0}" -gt "${line2:-0}"
for id in MAYOR_ASKS_HAMMER WEMBLE_ANSWERS_MAYOR MAYOR_POINTS_NORTH; do
    check "$id is played" grep -q -E " Play $id$" "$work/cues.txt"
done
# The report lists the globals' messages at the next frame's watch.
heard_begin=$(frame_of 'the globals got "Conversation Begins" "Mayor Asks"')
heard_end=$(frame_of 'the globals got "Conversation Completed" "Mayor Asks"')
check "the globals hear it begin (frame ${heard_begin:-none})" test "${heard_begin:-0}" -ge "${begin:-1}" -a "${heard_begin:-0}" -le $(( ${begin:-0} + 1 ))
check "the globals hear it end (frame ${heard_end:-none})" test "${heard_end:-0}" -ge "${end:-1}" -a "${heard_end:-0}" -le $(( ${end:-0} + 1 ))
check "its end fires the mayor's link" test -n "$(frame_of 'AITrigger: MayorAsked triggered')"
check "the link gives the hammer quest" test -n "$(frame_of 'AI action 12 "FindTheHammer"')"

# The camera log (frame, mode, state, eye x y z, ...; player x y z in columns
# 12-14): while it runs the player listens or talks on his mark (x 65, z -240);
# after it he idles, then runs back under his own control.
check "the player is on his mark, in his conversation states, while it runs" awk -v b="${begin:-0}" -v e="${end:-0}" '
    $1 > b + 1 && $1 < e { n++; if ($3 != "STATE_CONVERSATION_LISTEN" && $3 != "STATE_CONVERSATION_TALK") bad++;
        if ($12 < 55 || $12 > 75 || $14 < -250 || $14 > -230) off++; if ($3 == "STATE_CONVERSATION_TALK") talk++ }
    END { exit !(n > 30 && !bad && !off && talk > 5) }' "$work/camera.txt"
check "the player idles after it and walks away under his own control" awk -v e="${end:-999}" '
    $1 > e + 2 && $1 < 330 && $3 == "STATE_IDLE" { idle++ } $1 == 330 { x0 = $12; z0 = $14 } $1 == 345 { x1 = $12; z1 = $14 }
    END { exit !(idle > 5 && (x1 - x0) ^ 2 + (z1 - z0) ^ 2 > 60 ^ 2 && x1 < x0) }' "$work/camera.txt"

# The recording (the mixer's position at each level frame maps frames to it):
# the mayor's first line in the second after it starts against the second
# before the use, at the voice's 150 Hz.
read -r before during < <(python3 "$(dirname "${BASH_SOURCE[0]}")/tone_levels.py" "$work" \
    "1:$(( ${line0:-30} - 1 )):150" "$(( ${line0:-30} + 2 )):$(( ${line0:-30} + 32 )):150")
check "the mayor's line is heard (150 Hz: ${before:-?} before, ${during:-?} while he speaks)" \
    python3 -c "import sys; sys.exit(not ${during:-0} >= 4 * max(${before:-1}, 1))"

if [ "$fail" -ne 0 ]; then
    echo "--- output (last lines)"
    tail -30 "$work/out.txt"
    tail -20 "$work/err.txt"
fi
rm -f "$work/sound.raw"
exit $fail
