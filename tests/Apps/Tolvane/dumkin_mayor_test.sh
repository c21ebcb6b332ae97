#!/usr/bin/env bash
# Runs the real program headless on the sample level: the player, back at
# his start after the opening cinema, presses use by the mayor south-west of
# it. "Mayor Asks" begins (the mayor and the player take part), the player is
# put on his mark facing the mayor and the three lines are said (mayor,
# player, mayor), each with its voice playing and the player's mouth moving;
# at its end the globals object hears of it, whose AI link gives the hammer
# quest, the camera is set back on the player and he is his own again. He
# turns to the north-east, runs over the smith's hammer (its link makes "Mayor Thanks"
# the mayor's next conversation, hides the breakable crate and shortens a
# vine), comes back and presses use by the mayor again: "Mayor Thanks" is
# said, and its end finishes the hammer quest; use by him once more starts no
# talk: he has said all he has to say. Each link fires once. A run that picks
# the hammer up before he has met the mayor hears "Mayor Asks", which gives
# the quest, not the thanks (which finished a quest never given), and the
# thanks become the mayor's next talk as it ends. A second
# run talks to the mayor soon after the opening, when the player's own line
# answering the opening comes due: that line is not said over the talk,
# whose lines play whole, and the talk's end gives him back. A third run
# fells the guard and talks to the mayor while the short cinema that follows
# plays: the cinema's end leaves him in the talk (forward held, he stays on
# his mark) until the talk's end gives him back; then, the mayor met, the
# shrine brings the guard back without its line sending him to the mayor,
# and gives no quest.
# Usage: dumkin_mayor_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
cd "$work/data"

# Use (slot 3) at frame 200, once the player's answer to the opening has been
# said; from frame 560 (the talk over, whatever its lines' lengths) he turns (slot 45) from the mayor to
# the north-east, runs (slot 47) to the hammer at (140, -118), turns about
# (slot 46), runs back to his mark and presses use again at frame 680.
walk="0:0,0/200:0,0,3/202:0,0/560:0,0,45/579:0,0/581:0,0,47/613:0,0/615:0,0,46/638:0,0/640:0,0,47/672:0,0"
walk="$walk/680:0,0,3/682:0,0/820:0,0,3/822:0,0"
# A second run, at the same time: use by the mayor at frame 8, just after
# the skip, so that the talk overlaps the player's own answer to the opening
# (its AI link's line, half a second after the cinema ends at frame 4); after
# the talk he turns about (slot 45, frames 450-467) and runs away from the
# mayor (slot 47, frames 470-500).
early="0:0,0/8:0,0,3/10:0,0/450:0,0,45/468:0,0/470:0,0,47/500:0,0"
run_level early Hamlet /frames 520 /input "$(opening_skip "$early")" /camera "$work/early/camera.txt" \
    /cues "$work/early/cues.txt"
# The third run: the combat test's fight (the staff, lock on, swings every
# ten frames from frame 181) fells the guard; "Guard Down" plays from about
# frame 324 to 416. He turns about (slot 45), runs south (slot 47) to the
# mayor and presses use at frame 338, during the cinema; forward is held
# from 420 to 460, after the cinema, in the talk. After the talk (about
# frame 640) he turns to the north (slot 45) and runs into the shrine.
during="0:0,0/5:0,1/10:0,1,25/12:0,1/66:0,0/71:0,0,16/73:0,0"
for f in $(seq 181 10 251); do
    during="$during/$f:0,0,5/$((f + 1)):0,0"
done
during="$during/254:0,0,45/272:0,0/273:0,0,47/330:0,0/331:0,0,45/336:0,0/338:0,0,3/340:0,0/420:0,0,47/460:0,0"
during="$during/650:0,0,45/665:0,0/670:0,0,47/760:0,0"
run_level during Hamlet /frames 800 /input "$(opening_skip "$during")" /camera "$work/during/camera.txt"
# The hammer first: from his start he turns to the north-east (slot 45,
# frames 10-13) and runs (slot 47) over the hammer, turns about, runs back
# and presses use by the mayor at frame 110, whose talk ends near frame 410.
first="0:0,0/10:0,0,45/14:0,0/15:0,0,47/40:0,0/60:0,0,45/78:0,0/80:0,0,47/105:0,0/110:0,0,3/112:0,0"
run_level first Hamlet /frames 440 /input "$(opening_skip "$first")"
timeout 300 "$game" /frames 860 /input "$(opening_skip "$walk")" /cues "$work/cues.txt" /camera "$work/camera.txt" \
    > "$work/out.txt" 2> "$work/err.txt"
status=$?
wait
grep -E '^dumkin: (conversation |frame [0-9]+: (AI |AITrigger|AIAction: action|the globals|quest|collected))' "$work/out.txt"
check "the run exits 0 (status $status)" test "$status" -eq 0
check_data_log "$work/err.txt"

at() { # CONVERSATION EVENT [REPORT]: the level frame of its first EVENT ("begins", "end", "line 0 ...") in the report
    sed -n -E "s/^dumkin: conversation \"$1\" $2 .*at level frame ([0-9]+).*/\1/p" "${3:-$work/out.txt}" | head -1
}
frame_of() { grep -m1 -F "$1" "$work/out.txt" | sed -E 's/^dumkin: frame ([0-9]+):.*/\1/'; }
line_at() { # CONVERSATION INDEX ID SPEAKER: the level frame the line began with its voice playing
    sed -n -E "s/^dumkin: conversation \"$1\" line $2 \"$3\" by $4 \\(voice playing\\) at level frame ([0-9]+)$/\\1/p" "$work/out.txt"
}
begin=$(at "Mayor Asks" begins)
line0=$(line_at "Mayor Asks" 0 MAYOR_ASKS_HAMMER Mayor)
line1=$(line_at "Mayor Asks" 1 WEMBLE_ANSWERS_MAYOR '[A-Za-z]+')
line2=$(line_at "Mayor Asks" 2 MAYOR_POINTS_NORTH Mayor)
end=$(at "Mayor Asks" end)
check "use by the mayor begins \"Mayor Asks\" (frame ${begin:-none})" test -n "$begin" -a "${begin:-0}" -ge 200 -a "${begin:-999}" -le 204
check "the mayor and the player take part" \
    grep -q -E '^dumkin: conversation "Mayor Asks" begins at level frame [0-9]+, participants: Mayor, [A-Za-z]+$' "$work/out.txt"
check "three lines in order, each with its voice playing (frames ${line0:-?}, ${line1:-?}, ${line2:-?})" \
    test -n "$line0" -a -n "$line1" -a -n "$line2" -a "${line0:-0}" = "${begin:-x}" \
    -a "${line1:-0}" -gt $(( ${line0:-0} + 5 )) -a "${line2:-0}" -gt $(( ${line1:-0} + 5 ))
check "it ends after the last line, before the walk (frame ${end:-none})" \
    test -n "$end" -a "${end:-0}" -gt "${line2:-0}" -a "${end:-999}" -lt 550
for id in MAYOR_ASKS_HAMMER WEMBLE_ANSWERS_MAYOR MAYOR_POINTS_NORTH MAYOR_THANKS; do
    check "$id is played" grep -q -E " Play $id$" "$work/cues.txt"
done
check "the player's mouth moves with his line" \
    grep -q -E '^dumkin: animations by name from "wemblepcanims":.* MOUTH_LAYER( |$)' "$work/out.txt"
# The report lists the globals' messages at the next frame's watch.
heard_begin=$(frame_of 'the globals got "Conversation Begins" "Mayor Asks"')
heard_end=$(frame_of 'the globals got "Conversation Completed" "Mayor Asks"')
check "the globals hear it begin (frame ${heard_begin:-none})" \
    test -n "$heard_begin" -a "${heard_begin:-0}" -ge "${begin:-1}" -a "${heard_begin:-0}" -le $(( ${begin:-0} + 1 ))
check "the globals hear it end (frame ${heard_end:-none})" \
    test -n "$heard_end" -a "${heard_end:-0}" -ge "${end:-1}" -a "${heard_end:-0}" -le $(( ${end:-0} + 1 ))
given=$(frame_of 'AI action 12 "FindTheHammer" (Give_Wemble_Quest) executed')
check "its end gives the hammer quest (frame ${given:-none})" \
    test -n "$given" -a "${given:-0}" -ge "${end:-1}" -a "${given:-0}" -le $(( ${end:-0} + 3 ))

# The camera log (frame, mode, state, eye x y z, ...; player x y z in columns
# 12-14, yaw 15): while it runs the player listens or talks on his mark (x -70,
# z -340) facing the mayor at (-130, -430) (atan2(-60, -90) = -2.554); after
# it he idles there, and the camera, set back on him, follows him.
check "the player is on his mark facing the mayor, in his conversation states, while it runs" \
    awk -v b="${begin:-0}" -v e="${end:-0}" '
    $1 > b + 1 && $1 < e { n++; if ($3 != "STATE_CONVERSATION_LISTEN" && $3 != "STATE_CONVERSATION_TALK") bad++;
        if ($12 < -75 || $12 > -65 || $14 < -345 || $14 > -335 || $15 < -2.6 || $15 > -2.5) off++; if ($3 == "STATE_CONVERSATION_TALK") talk++ }
    END { exit !(n > 30 && !bad && !off && talk > 5) }' "$work/camera.txt"
check "the camera is set back on the player at its end" \
    grep -q -E '^CAMERAMGR: Camera reset, pop=(true|false)$' "$work/err.txt"
# Turning on his mark and running off by the mayor, the camera shows him
# readably: never from inside him nor near enough to fade him.
check "the camera shows him readably all the way ($(camera_summary "$work/out.txt"))" camera_readable "$work/out.txt" 800
check "the player idles after it, under his own control" awk -v e="${end:-999}" '
    $1 > e + 2 && $1 < 560 && $3 == "STATE_IDLE" { idle++ } $1 > e + 2 && $1 < 560 && $3 ~ /CONVERSATION/ { talk++ }
    END { exit !(idle > 5 && !talk) }' "$work/camera.txt"

# The hammer: taken on the walk, its link sets the mayor's next conversation,
# hides the crate and shortens the vine, at once and once.
taken=$(frame_of 'AITrigger: HammerTaken triggered (Link#6)')
check "reaching the hammer fires its link (frame ${taken:-none})" test -n "$taken" -a "${taken:-0}" -gt 581 -a "${taken:-999}" -lt 680
for action in 'AI action 13 "MayorThanksNext" (Set_Next_Conversation) executed' \
    'AI action 22 "CrateHidden" (Hide/Unhide Rigid Instance) executed' \
    'AI action 23 "VineShortened" (Set Rope Length) executed'; do
    check "with it: $action" test "$(frame_of "$action")" = "${taken:-x}"
done
check "the hammer is collected" grep -q -E '^dumkin: frame [0-9]+: collected Hammer 1$' "$work/out.txt"

# The mayor's next conversation: use by him begins "Mayor Thanks"; its end
# finishes the hammer quest (state 1, a sub-quest done).
thanks=$(at "Mayor Thanks" begins)
thanks_end=$(at "Mayor Thanks" end)
check "use by the mayor now begins \"Mayor Thanks\" (frame ${thanks:-none})" \
    test -n "$thanks" -a "${thanks:-0}" -ge 680 -a "${thanks:-999}" -le 684
check "the mayor says his thanks" test -n "$(line_at "Mayor Thanks" 0 MAYOR_THANKS Mayor)"
check "\"Mayor Asks\" is not begun again" test "$(grep -c -E '^dumkin: conversation "Mayor Asks" begins' "$work/out.txt")" -eq 1
done_at=$(frame_of 'AI action 21 "HammerQuestDone" (Finish_Sub_Quest) executed')
check "its end finishes the hammer quest (frames ${thanks_end:-none}, ${done_at:-none})" \
    test -n "$thanks_end" -a -n "$done_at" -a "${done_at:-0}" -ge "${thanks_end:-1}" -a "${done_at:-0}" -le $(( ${thanks_end:-0} + 3 ))
check "the quest log holds the hammer quest done" \
    grep -q -E '^dumkin: frame [0-9]+: AIAction: action 21 changed quest Q_01_FIND_THE_HAMMER to state 1$' "$work/out.txt"

for trigger in 'MayorAsked triggered (Link#5)' 'HammerTaken triggered (Link#6)' 'MayorThanked triggered (Link#9)'; do
    check "the trigger line \"$trigger\" is reported once" test "$(grep -c -F "AITrigger: $trigger" "$work/out.txt")" -eq 1
done
# Thanked, the mayor offers no further talk: use by him at frame 820 begins
# nothing (his thanks were said again at every use).
check "after the thanks, use by the mayor starts no talk" \
    test "$(grep -c -E '^dumkin: conversation "[^"]*" begins' "$work/out.txt")" -eq 2

# The hammer first: taken before the mayor was met, it does not make the
# thanks his next talk; use by him asks for it and gives the quest, which
# stays open; as that talk ends, the hammer in hand makes the thanks next.
first_out="$work/first/out.txt"
check "first: the run exits 0 (status $(cat "$work/first/status"))" test "$(cat "$work/first/status")" -eq 0
first_taken=$(sed -n -E 's/^dumkin: frame ([0-9]+): collected Hammer 1$/\1/p' "$first_out")
first_asks=$(at "Mayor Asks" begins "$first_out")
first_asked=$(at "Mayor Asks" end "$first_out")
first_next=$(sed -n -E 's/^dumkin: frame ([0-9]+): AI action 13 "MayorThanksNext" \(Set_Next_Conversation\) executed$/\1/p' "$first_out")
check "first: the hammer is taken (frame ${first_taken:-none}), then use by the mayor begins \"Mayor Asks\" (frame ${first_asks:-none})" \
    test -n "$first_taken" -a "${first_asks:-0}" -ge 110 -a "${first_asks:-999}" -le 114 -a "${first_taken:-999}" -lt "${first_asks:-0}"
check "first: no thanks for a quest never given, and the quest not finished" \
    bash -c "! grep -q -E 'conversation \"Mayor Thanks\"|changed quest Q_01_FIND_THE_HAMMER' '$first_out'"
check "first: the asking gives the quest" \
    grep -q -E '^dumkin: frame [0-9]+: AI action 12 "FindTheHammer" \(Give_Wemble_Quest\) executed$' "$first_out"
check "first: the thanks become his next talk as the asking ends (frames ${first_asked:-none}, ${first_next:-none})" \
    test -n "$first_asked" -a -n "$first_next" -a "${first_next:-0}" -ge "${first_asked:-1}" -a "${first_next:-0}" -le $(( ${first_asked:-0} + 3 ))

# The early talk: whatever line overlaps it, its end gives him back. The
# talk begins at frame 8, his own answer to the opening is said while it
# runs, and once it has ended he idles, leaves his conversation states for
# good and runs off his mark when told to.
early_out="$work/early/out.txt"
check "early: the run exits 0 (status $(cat "$work/early/status"))" test "$(cat "$work/early/status")" -eq 0
early_begin=$(at "Mayor Asks" begins "$early_out")
early_end=$(at "Mayor Asks" end "$early_out")
reply=$(sed -n -E 's/^dumkin: frame ([0-9]+): AI action 14 "OpeningReply" \(Play_Dialog\) executed$/\1/p' "$early_out")
check "early: the talk begins at frame 8 and ends (frames ${early_begin:-none} to ${early_end:-none})" \
    test "${early_begin:-0}" -ge 8 -a "${early_begin:-999}" -le 10 -a -n "$early_end"
check "early: his answer to the opening comes due while the talk runs (frame ${reply:-none})" \
    test "${reply:-0}" -gt "${early_begin:-999}" -a "${reply:-999}" -lt "${early_end:-0}"
# One line of dialogue sounds at a time: said over the talk, his answer cut
# the mayor's first line short (to 20 frames from some 150).
check "early: his answer is not said over the talk" bash -c "! grep -q ' Play WEMBLE_OPENING_REPLY$' '$work/early/cues.txt'"
early_line0=$(at "Mayor Asks" "line 0" "$early_out")
early_line1=$(at "Mayor Asks" "line 1" "$early_out")
check "early: the mayor's first line plays whole (frames ${early_line0:-none} to ${early_line1:-none}; ${line0:-?} to ${line1:-?} in the first run)" \
    test -n "$early_line0" -a -n "$early_line1" -a $(( ${early_line1:-0} - ${early_line0:-0} )) -ge $(( ${line1:-0} - ${line0:-0} - 2 ))
check "early: after the talk he is idle, out of his conversation states, and runs off his mark" \
    awk -v e="${early_end:-999}" '
    $1 > e + 2 && $3 ~ /CONVERSATION/ { talk++ } $1 > e + 2 && $1 < 450 && $3 == "STATE_IDLE" { idle++ }
    $1 > 470 && $3 == "STATE_RUN" { run++ } $1 == 519 { dx = $12 + 70; dz = $14 + 340; moved = dx * dx + dz * dz }
    END { exit !(!talk && idle > 5 && run > 5 && moved > 150 * 150) }' "$work/early/camera.txt"
check "early: he ends the run out of his conversation states" \
    grep -q -E '^dumkin: player at .* in STATE_(IDLE|RUN) after 520 frames' "$early_out"

# The mayor, the second cinema and the gate's hum are objects of the level:
# its load names none of them missing, and neither do the tool's checks of
# the level's links, conversations and cinemas (which make the level's
# objects as the game does).
check "the level's load names nothing it lacks" bash -c "! grep -q 'which the level lacks' '$work/err.txt'"
for group in ai conversations cinema; do
    "$tool" "$group" check Levels/Hamlet/Town.export > "$work/$group-check.txt" 2>&1
    status=$?
    check "$group check of the sample's town accepts it, nothing lacking (status $status)" \
        bash -c "test $status -eq 0 && ! grep -q -E 'lacks|which the level' '$work/$group-check.txt'"
done

# The talk taken up during "Guard Down".
during_out="$work/during/out.txt"
check "during: the run exits 0 (status $(cat "$work/during/status"))" test "$(cat "$work/during/status")" -eq 0
cinema_end=$(sed -n -E 's/^dumkin: cinema "Guard Down" end at level frame ([0-9]+)$/\1/p' "$during_out")
talk_begin=$(at "Mayor Asks" begins "$during_out")
talk_end=$(at "Mayor Asks" end "$during_out")
check "during: the talk begins while \"Guard Down\" plays and ends after it (frames ${talk_begin:-none}, ${cinema_end:-none}, ${talk_end:-none})" \
    test -n "$talk_begin" -a -n "$cinema_end" -a -n "$talk_end" -a "${talk_begin:-999}" -lt "${cinema_end:-0}" \
    -a "${talk_end:-0}" -gt $(( ${cinema_end:-999} + 60 ))
# The cinema's end let him go: he walked off with forward held, then his
# line of the talk froze him where he stood, facing away.
check "during: from the cinema's end to the talk's he stays on his mark in the talk, forward held or not" \
    awk -v c="${cinema_end:-0}" -v e="${talk_end:-0}" '
    $1 > c && $1 < e { n++; if ($3 != "STATE_CONVERSATION_LISTEN" && $3 != "STATE_CONVERSATION_TALK") bad++;
        if ($12 < -75 || $12 > -65 || $14 < -345 || $14 > -335) off++ }
    END { exit !(n > 60 && !bad && !off) }' "$work/during/camera.txt"
check "during: after the talk he is his own again and runs off" awk -v e="${talk_end:-999}" '
    $1 > e + 2 && $3 ~ /CONVERSATION/ { talk++ } $1 > e + 2 && $3 == "STATE_RUN" { run++ }
    END { exit !(!talk && run > 20) }' "$work/during/camera.txt"
# The mayor met, the shrine's link brings the guard back but neither sends
# him to the mayor (its line) nor gives that quest.
back=$(sed -n -E 's/^dumkin: frame ([0-9]+): AI action 2 "GuardReturns" \(Spawn_NPC\) executed$/\1/p' "$during_out")
check "during: the shrine brings the guard back (frame ${back:-none})" test -n "$back" -a "${back:-0}" -gt "${talk_end:-999}"
check "during: the guard's line to see the mayor is not said, nor that quest given" \
    bash -c "! grep -q -E 'AI action (7|8) |subtitle \"GUARD_SHRINE_LINE\"' '$during_out'"

if [ "$fail" -ne 0 ]; then
    echo "--- output (last lines)"
    tail -30 "$work/out.txt"
    tail -20 "$work/err.txt"
fi
exit $fail
