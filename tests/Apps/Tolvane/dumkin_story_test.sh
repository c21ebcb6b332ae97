#!/usr/bin/env bash
# Runs the real program headless on the sample level with a recorded fight
# and walk: the player fells the guard, runs north through the cave mouth
# (the hamlet's folk come in) into the shrine beyond the guard's posts (its
# gold dais seen in a captured frame). The shrine's link brings the guard
# back at its spawn ahead of him, in the picture and never between the
# camera and him, revived and taunting, in
# Alert, while the villager flees, the shaman retreats and the archer takes
# cover; half a second on the guard says its line, whose text from the
# level's subtitle package (never its key) is shown in the subtitle box (the
# report and the captured frame), and comes for the player (brought back, it
# moves again); the player is given a quest and the shrine's courage, which
# he collects. Before the guard reaches him he runs west into the pit, which
# fades the screen to black, puts him back at the start in the dark, where
# he idles (he lets go of the keys as he lands) and the camera cuts to him at
# once, and fades back. Checks the run's report, camera log and frames.
# A third run goes on from there: at the start, by the mayor, he presses
# use; the talk with the mayor finishes the quest the shrine gave.
# Usage: dumkin_story_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
cd "$work/data"

# The fight of the combat test (staff, lock-on, swings from frame 176): the
# guard falls north of him, where his lock has turned him, so he faces north
# (yaw -0.07); the camera is set behind him when "Guard Down" ends and steers
# the stick's run north into the shrine (frames 420-451); then, after the
# guard's line, 470-493 west by north (the stick to the right and a little
# forward, the camera looking south) into the pit.
walk="0:0,1/5:0,1,25/7:0,1/61:0,0/66:0,0,16/68:0,0"
for f in $(seq 176 10 246); do
    walk="$walk/$f:0,0,4/$((f + 2)):0,0"
done
walk="$walk/420:0,1/452:0,0/470:1,0.4/494:0,0"
timeout 240 "$game" /frames 475 /input "$(opening_skip "$walk")" /capture "$work/line.tga" > "$work/line.txt" 2> "$work/line-err.txt"
check "the run to the line exits 0" test $? -eq 0
# The third run: use by the mayor at frame 560, his talk over by about 860.
run_level mayor Hamlet /frames 900 /input "$(opening_skip "$walk/560:0,0,3/562:0,0")"
timeout 240 "$game" /frames 560 /input "$(opening_skip "$walk")" /camera "$work/camera.txt" \
    /shots "455,$(seq -s, 497 2 511),540" /capture "$work/shot" > "$work/out.txt" 2> "$work/err.txt"
status=$?
wait
grep -E '^dumkin: (frame [0-9]+: (AI |npc|player stands|quest|subtitle)|courage )' "$work/out.txt"
check "the run exits 0 (status $status)" test "$status" -eq 0

frame_of() { grep -m1 -F "$1" "$work/out.txt" | sed -E 's/^dumkin: frame ([0-9]+):.*/\1/'; }
removed=$(frame_of 'npc "SampleGoblinGuard" removed')
shrine=$(frame_of 'AI link 2 fired: "TRIGGERS: AtTheShrine/')
check "the guard fell before the player reached the shrine" test -n "$removed" -a -n "$shrine" -a "${removed:-0}" -lt "${shrine:-0}"
for line in 'AI action 2 "GuardReturns" (Spawn_NPC) executed' 'npc "SampleGoblinGuard" back' \
    'npc "SampleGoblinGuard" state none -> Alert' 'npc "SampleVillager" state Idle -> Flee' \
    'npc "SampleGoblinShaman" state Idle -> Retreat' 'npc "SampleGoblinArcher" state PatrolIdleState -> TakeCover' \
    'quest notice on the HUD' 'AI action 9 "ShrineCourage" (Spawn_Courage_Points) executed'; do
    check "at the shrine: $line" test "$(frame_of "$line")" = "$shrine"
done
spoke=$(frame_of 'AI action 7 "GuardLine" (Play_Dialog) executed')
check "the line half a second later (shrine $shrine, line $spoke)" \
    test -n "$spoke" -a "${spoke:-0}" -ge $(( ${shrine:-0} + 14 )) -a "${spoke:-0}" -le $(( ${shrine:-0} + 16 ))
check "the line's subtitle shows its text with the line" \
    test "$(frame_of 'subtitle "GUARD_SHRINE_LINE" shows "Back off! The mayor wants a word with you.<3>"')" = "$spoke"
# Brought back at its spawn volume (x 170, z 640, north-east of the
# shrine), the guard attacks and leaves it: it does not stand there for good.
check "the guard, back, attacks" awk -v s="${shrine:-999999}" '
    /^dumkin: frame [0-9]+: npc "SampleGoblinGuard" state Alert -> Attack$/ && $3 + 0 > s { found = 1 }
    END { exit !found }' "$work/out.txt"
check "the guard, back, has left its spawn and is alive" awk '
    /^dumkin: npc "SampleGoblinGuard" at / { moved = ($5 - 170) ^ 2 + ($7 - 640) ^ 2 > 50 ^ 2 && $0 ~ /health 20, alive$/ }
    END { exit !moved }' "$work/out.txt"
# The player sees him come: from the shrine's frame on, for a second, no
# character stands between the eye and the player (camera log column 22;
# brought back between the posts, the guard stood before the camera), and
# five frames on (program frame 455, the shrine at 450) the guard's purple
# body is in the picture. The shrine is drawn: its gold dais lies at the
# player's feet, one wide flat patch of gold (the courage spread round it
# is in small gems).
check "no one between the camera and the player as the guard comes back (frames ${shrine:-?} on)" awk -v s="${shrine:-0}" '
    $1 >= s && $1 <= s + 30 { n++; if ($22 != 0) bad++ } END { exit !(n == 31 && !bad) }' "$work/camera.txt"
check "the shrine's link at program frame 450 (${shrine:-none})" test "${shrine:-0}" = 450
guard=$(tga_pixels "$work/shot455.tga" | awk '$2 < 300 && $3 >= 140 && $4 <= 90 && $5 >= 60 && $3 - $4 >= 90' | blobs 300 | head -1)
check "the guard in the picture as he comes back (a purple blob: ${guard:-none})" test -n "$guard"
dais=$(tga_pixels "$work/shot455.tga" | awk '$3 >= 180 && $4 >= 130 && $4 <= 215 && $5 <= 110 && $3 - $5 >= 110' | blobs 40 |
    awk '$2 >= 100 && $3 * 3 <= $2' | head -1)
check "the shrine's gold dais is drawn (${dais:-no wide flat patch of gold})" test -n "$dais"
# The shrine's 10 courage is spread at random spots round it; which of its
# pickups come within the player's reach depends on the draws of the shared
# random generator (every creature's idle draws from it), so the check holds
# for any draw: everything dropped in the run (the guard's 5, collected as it
# lands, and the shrine's 10) is either taken or still lying in the level, and
# the player holds the guard's drop and whatever he took of the spread.
read -r taken lying < <(sed -n -E 's/^dumkin: dropped courage worth ([0-9]+) taken, ([0-9]+) left$/\1 \2/p' "$work/out.txt")
courage=$(sed -n -E 's/^dumkin: courage ([0-9]+), dropped courage left.*/\1/p' "$work/out.txt")
check "the guard's and the shrine's courage is taken or lies in the level (${taken:-?} taken, ${lying:-?} left)" \
    test "$(( ${taken:-0} + ${lying:-0} ))" -eq 15
check "the player holds all he took (courage ${courage:-?}, taken ${taken:-?})" \
    test -n "$courage" -a "${courage:-0}" -ge "${taken:-99}" -a "${taken:-0}" -ge 5
pit=$(frame_of 'AI action 10 "BackToTheStart" (Move_Object) executed')
check "the pit fired" test -n "$pit"
# The pit fades to black in half a second, moves him in the dark and fades
# back: the fade starts as he steps in, the move and the fade back come
# 14 to 16 frames on; the frame before the move is near black (mean
# brightness under 25), one after the fade back is not (over 40).
into=$(frame_of 'AI action 26 "PitToBlack" (Camera_Fade) executed')
back=$(frame_of 'AI action 27 "PitFadeBack" (Camera_Fade) executed')
check "the pit fades out as he steps in, moves him and fades back half a second on (frames ${into:-none}, ${pit:-none}, ${back:-none})" \
    test -n "$into" -a -n "$back" -a "${back:-0}" = "${pit:-1}" -a $(( ${pit:-0} - ${into:-0} )) -ge 14 -a $(( ${pit:-0} - ${into:-0} )) -le 16
mean() { tga_pixels "$1" | awk '{ s += $3 + $4 + $5; n++ } END { print int(s / (3 * n)) }'; }
before=""
for f in $(seq 497 2 511); do [ "$f" -lt "${pit:-0}" ] && before=$f; done
dark=$([ -n "$before" ] && mean "$work/shot$before.tga")
light=$(mean "$work/shot540.tga")
check "black before the move (frame ${before:-none}: mean ${dark:-?}), the level again after it (frame 540: mean ${light:-?})" \
    test -n "$before" -a "${dark:-999}" -lt 25 -a "${light:-0}" -gt 40
for trigger in 'AtTheShrine triggered (Link#2)' 'IntoThePit triggered (Link#3)'; do
    check "the trigger line \"$trigger\" is reported once" test "$(grep -c -F "AITrigger: $trigger" "$work/out.txt")" -eq 1
done
# (He stops in the pit as he lets go of the keys, before the move, so the
# run's last report of where he is tells it.)
check "the player stands at the start again" awk '/^dumkin: player at / { found = $4 > -20 && $4 < 20 && $6 < -250 } END { exit !found }' "$work/out.txt"
# The camera log (frame, mode, state, eye x y z, ...; player x y z in columns
# 12-14): in the pit's frame the eye jumps some 7 m from the pit to behind
# the start (a cut, not a glide across the level); the player stays where he was put
# and, once his state machine has taken the idle the move asked for (within
# a few frames: he has let go of the keys), idles there.
check "the camera cuts to the player at the start (pit frame ${pit:-?})" awk -v p="${pit:-0}" '
    $1 == p - 1 { x = $4; z = $6 }
    $1 == p { jump = sqrt(($4 - x) ^ 2 + ($6 - z) ^ 2); near = $7 < 300 && $14 < -250 }
    END { exit !(jump > 500 && near) }' "$work/camera.txt"
check "the player idles at the start after the pit" awk -v p="${pit:-0}" '
    $1 >= p && $1 <= p + 25 { n++; if ($14 > -250 || ($1 > p + 5 && $3 != "STATE_IDLE")) bad++ }
    END { exit !(n >= 26 && !bad) }' "$work/camera.txt"
# The frame captured at the line (640x480): the subtitle box's gold frame
# (148, 109, 41) sampled across y 312 (the box runs from y 310 to 430), and
# how far the white letters of its text reach on rows 362-379. The line's
# text, centred, reaches from about x 172 to 467; its key
# "GUARD_SHRINE_LINE" would be less than half as wide (about x 255 to 385).
# The letters are read against the box: the contrast of their core (the
# median luminance of the letters' pixels) with the box's brighter
# background (its 95th percentile over the rows above and below the text)
# is at least 4.5 to 1.
read -r gold left right contrast < <(python3 - "$work/line.tga" <<'PY'
import struct, sys
d = open(sys.argv[1], 'rb').read()
w, h = struct.unpack('<HH', d[12:16]); bp = d[16] // 8; top = d[17] & 0x20
def px(x, y):
    row = y if top else h - 1 - y
    o = 18 + d[0] + (row * w + x) * bp
    return d[o + 2], d[o + 1], d[o]
def lum(p):  # relative luminance of an sRGB colour
    c = [v / 255.0 for v in p]
    c = [v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4 for v in c]
    return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]
gold = sum(1 for x in range(40, 600, 20) if all(abs(a - b) <= 25 for a, b in zip(px(x, 312), (148, 109, 41))))
def letter(p):
    return min(p) >= 200
text = [px(x, y) for x in range(30, 610) for y in range(362, 380) if letter(px(x, y))]
cols = [x for x in range(30, 610) if any(letter(px(x, y)) for y in range(362, 380))] or [0]
back = sorted(lum(px(x, y)) for x in range(40, 600, 3) for y in list(range(330, 350)) + list(range(390, 410)))
core = sorted(lum(p) for p in text)[len(text) // 2] if text else 0.0
print(gold, min(cols), max(cols), '%.1f' % ((core + 0.05) / (back[int(0.95 * len(back))] + 0.05)))
PY
)
check "the subtitle box shows (gold samples: ${gold:-none})" test "${gold:-0}" -ge 20
check "the box shows the line's text, not its key (letters from x ${left:-?} to ${right:-?})" \
    test "${left:-999}" -lt 200 -a "${right:-0}" -gt 440
check "the text reads against the box (contrast ${contrast:-?} to 1)" \
    awk -v c="${contrast:-0}" 'BEGIN { exit !(c >= 4.5) }'

# The shrine's quest ends with a talk to the mayor (nothing finished it).
check "mayor: the run exits 0 (status $(cat "$work/mayor/status"))" test "$(cat "$work/mayor/status")" -eq 0
given=$(sed -n -E 's/^dumkin: frame ([0-9]+): AI action 8 "MeetTheMayor" \(Give_Wemble_Quest\) executed$/\1/p' "$work/mayor/out.txt")
talk_end=$(sed -n -E 's/^dumkin: conversation "Mayor Asks" end at level frame ([0-9]+)$/\1/p' "$work/mayor/out.txt")
met=$(sed -n -E 's/^dumkin: frame ([0-9]+): AIAction: action 28 changed quest Q_02_MEET_THE_MAYOR to state 1$/\1/p' "$work/mayor/out.txt")
check "mayor: the shrine gives the quest, the talk with the mayor finishes it (frames ${given:-none}, ${talk_end:-none}, ${met:-none})" \
    test -n "$given" -a -n "$talk_end" -a -n "$met" -a "${given:-999}" -lt "${talk_end:-0}" \
    -a "${met:-0}" -ge "${talk_end:-1}" -a "${met:-0}" -le $(( ${talk_end:-0} + 3 ))

if [ "$fail" -ne 0 ]; then
    echo "--- output (last lines)"
    tail -30 "$work/out.txt"
    tail -20 "$work/err.txt"
fi
exit $fail
