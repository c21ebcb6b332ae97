#!/usr/bin/env bash
# Runs the real program headless on the sample level's climbing course: the
# player walks to the tower's ladder, takes it and leaves it each way a
# player does. Keys: the back key climbs him down, and still held backs him
# into the tower, along which he moves on. Down: a few metres up, the stick pulled back (towards the
# camera) climbs him down to the foot, where he steps off facing away from
# the ladder and walks on away from it. Jump: a few metres up, jump lets go
# backwards; he lands on the floor away from the ladder, unhurt. Slide: use
# held slides him down, faster than he climbs, to the foot. Top: up and over
# onto the tower, about, and off its edge at the ladder's top, which takes
# the ladder from above; the stick pulled back climbs him down to the foot.
# Top, forward: off the edge the same way with forward still held, which
# pulls him straight back up onto the tower's top, where he stands.
# South face: down again from the top, the back key still held walks him west
# along the tower's south face to the slide's foot; slanted: the stick
# slanted from the ladder's line takes him there along the floor. Each ends
# on his feet (a notch between the ledge block and the slide's foot held him
# in the slide pose, 30 cm up, for good) and then walks away.
# In every ladder run the camera shows him readably; in every run he never
# goes through the floor.
# Usage: dumkin_ladder_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
cd "$work/data"

# To the ladder with the keys that steer by his own heading (as the course
# run of the playback test): forward to z -100, a quarter turn to +x, along
# to the ladder's line (x 730), three quarters on to face +z, forward into
# the ladder (he takes it at frame 199) and up it.
to_ladder="0:0,0/20:0,0,47/40:0,0/50:0,0,45/59:0,0/60:0,0,47/133:0,0/140:0,0,45/167:0,0/175:0,0,47"
run_level down Hamlet /frames 380 /input "$(opening_skip "$to_ladder/260:0,0/280:0,-1/370:0,0")" /camera "$work/down/camera.txt"
# Keys: the back key held (steering by his heading) climbs him down; still
# held after he steps off, it backs him into the tower; then forward walks
# him away from it.
run_level keys Hamlet /frames 430 /input "$(opening_skip "$to_ladder/260:0,0/280:0,0,48/370:0,0/380:0,0,47/420:0,0")" /camera "$work/keys/camera.txt"
run_level jump Hamlet /frames 340 /input "$(opening_skip "$to_ladder/260:0,0/270:0,0,0/272:0,0")" /camera "$work/jump/camera.txt"
run_level slide Hamlet /frames 330 /input "$(opening_skip "$to_ladder/260:0,0/280:0,0,3/320:0,0")" /camera "$work/slide/camera.txt"
# Top: over the top at frame 345; from 360 half a turn (slot 45, 18 frames)
# to face out over the ladder, forward off the edge, then the stick back.
run_level top Hamlet /frames 520 \
    /input "$(opening_skip "$to_ladder/350:0,0/360:0,0,45/378:0,0/385:0,0,47/400:0,0/420:0,-1/500:0,0")" \
    /camera "$work/top/camera.txt"
# Top, forward: up the ladder by the keys, over the top at frame 345 (he
# runs on across the tower), half a turn (slot 45) to face the ladder's
# side, forward off the edge: he takes the ladder from above at frame 404
# and, forward still held, pulls back up (the pull-up from the top carried
# him half a metre into the air and on past the tower's far side, a fall
# that hurt).
to_top="0:0,0/25:0,0,47/45:0,0/55:0,0,45/64:0,0/65:0,0,47/138:0,0/145:0,0,45/172:0,0/180:0,0,47/367:0,0"
run_level topforward Hamlet /frames 520 \
    /input "$(opening_skip "$to_top/370:0,0,45/388:0,0/390:0,0,47/430:0,0")" \
    /camera "$work/topforward/camera.txt"
# South face: the ladder from the top as above, let go at 406, the back key
# from 420 climbs him down and walks him on; forward from 600 walks him away.
run_level southface Hamlet /frames 640 \
    /input "$(opening_skip "$to_top/370:0,0,45/388:0,0/390:0,0,47/406:0,0/420:0,0,48/560:0,0/600:0,0,47/630:0,0")" \
    /camera "$work/southface/camera.txt"
# Slanted: the stick slanted forward and right from the ladder's line, then
# forward; from 390 the back key walks him away.
run_level slanted Hamlet /frames 430 \
    /input "$(opening_skip "${to_top%%/180:*}/180:0.6,1/215:0,0,47/380:0,0/390:0,0,48/420:0,0")" \
    /camera "$work/slanted/camera.txt"
wait

# Camera log columns: 1 frame, 3 state, 12 to 14 where he stands, 15 his yaw.
ladder_off() { # RUN: the first frame after his last frame on the ladder
    awk '$1 !~ /^#/ && $3 == "STATE_CLIMB_LADDER" { on = 1; next } on { line = $0; on = 0 } END { print line }' \
        "$work/$1/camera.txt"
}
moved() { # RUN FROM TO DIST: he went more than DIST over the ground (x, z) from frame FROM to frame TO
    awk -v a="$2" -v b="$3" -v dist="$4" \
        '$1 !~ /^#/ && $1 == a { x = $12; z = $14 } $1 !~ /^#/ && $1 == b { d = ($12 - x) ^ 2 + ($14 - z) ^ 2 } END { exit !(d > dist ^ 2) }' \
        "$work/$1/camera.txt"
}
facing_away() { # LINE: his yaw is about pi (the ladder's face looks down -z)
    awk -v l="$1" 'BEGIN { split(l, c, " "); d = c[15] - 3.14159; exit !(d < 0.05 && d > -0.05) }'
}
for run in down keys jump slide top topforward; do
    check "$run: the run exits 0 (status $(cat "$work/$run/status"))" test "$(cat "$work/$run/status")" -eq 0
    check_data_log "$work/$run/err.txt"
    check "$run: he takes the ladder" grep -q ' STATE_CLIMB_LADDER ' "$work/$run/camera.txt"
    check "$run: never below the floor" awk '$1 !~ /^#/ && $13 < 0 { bad = 1 } END { exit bad }' "$work/$run/camera.txt"
    check "$run: the camera shows him readably ($(grep '^dumkin: camera over' "$work/$run/out.txt"))" \
        camera_readable "$work/$run/out.txt" 300
    check "$run: he is not hurt" test -z "$(grep -E '^dumkin: frame [0-9]+: player health' "$work/$run/out.txt")"
done

off=$(ladder_off down)
echo "down: off the ladder: $off"
check "down: he steps off at the foot facing away from the ladder (${off:-none})" \
    awk -v l="$off" 'BEGIN { n = split(l, c, " "); exit !(n >= 15 && c[13] < 5 && (c[3] == "STATE_IDLE" || c[3] == "STATE_RUN")) }'
check "down: facing away" facing_away "$off"
check "down: he walks on away from the ladder" \
    awk '$1 !~ /^#/ { z = $14 } END { exit !(z < 0) }' "$work/down/camera.txt"

off=$(ladder_off keys)
echo "keys: off the ladder: $off"
check "keys: the back key climbs him down to the foot (${off:-none})" \
    awk -v l="$off" 'BEGIN { n = split(l, c, " "); exit !(n >= 15 && c[13] < 5) }'
# Stepping off, he widens from his climbing width to his full width: he must
# not start inside the ladder, where the collision held him in place for
# good, running on the spot whichever key was held.
check "keys: backed into the tower he still moves along it" moved keys 340 368 50
check "keys: forward walks him away from the tower" moved keys 380 420 100

off=$(ladder_off jump)
echo "jump: off the ladder: $off"
check "jump: jump lets go of the ladder high up (${off:-none})" \
    awk -v l="$off" 'BEGIN { n = split(l, c, " "); exit !(n >= 15 && c[3] == "STATE_JUMP" && c[13] > 200) }'
check "jump: facing away" facing_away "$off"
check "jump: he lands on the floor away from the ladder" \
    awk '$1 !~ /^#/ && $3 == "STATE_LAND" && $13 < 5 && $14 < 120 { ok = 1 } END { exit !ok }' "$work/jump/camera.txt"

off=$(ladder_off slide)
echo "slide: off the ladder: $off"
check "slide: he steps off at the foot facing away (${off:-none})" \
    awk -v l="$off" 'BEGIN { n = split(l, c, " "); exit !(n >= 15 && c[13] < 5 && c[3] == "STATE_IDLE") }'
check "slide: facing away" facing_away "$off"
# Climbing moves him 4 a frame; the slide more than twice that.
check "slide: he slides down faster than he climbs" \
    awk '$1 !~ /^#/ { if ($3 == "STATE_CLIMB_LADDER" && prev != "" && prev - $13 > 9) fast = 1; prev = $13 } END { exit !fast }' \
        "$work/slide/camera.txt"

check "top: over the top onto the tower" grep -q ' STATE_LADDER_PULLUP ' "$work/top/camera.txt"
check "top: he takes the ladder again from the tower's top" \
    awk '$1 !~ /^#/ { if ($3 == "STATE_LADDER_PULLUP") up = 1; else if (up && $3 == "STATE_CLIMB_LADDER" && $13 > 600) again = 1 } END { exit !again }' \
        "$work/top/camera.txt"
off=$(ladder_off top)
echo "top: off the ladder: $off"
check "top: and climbs down to the foot (${off:-none})" \
    awk -v l="$off" 'BEGIN { n = split(l, c, " "); exit !(n >= 15 && c[13] < 5) }'
check "top: facing away" facing_away "$off"

check "topforward: he takes the ladder from the tower's top" \
    awk '$1 !~ /^#/ { if ($3 == "STATE_LADDER_PULLUP") up = 1; else if (up && $3 == "STATE_CLIMB_LADDER" && $13 > 600) again = 1 } END { exit !again }' \
        "$work/topforward/camera.txt"
# After the second pull-up: never more than a step over the top (660), and
# from then on on the tower's top (z 180 to 380), standing there at the end.
check "topforward: the pull-up from the top keeps him on the tower's top" \
    awk '$1 !~ /^#/ { if ($3 == "STATE_LADDER_PULLUP" && !top) up = 1;
        else if (up && $3 == "STATE_CLIMB_LADDER" && $13 > 600) top = 1;
        else if (top && $3 == "STATE_LADDER_PULLUP") { pulled = 1; if ($13 > 670) high++ }
        else if (pulled) { after++; if ($13 < 655 || $13 > 670 || $14 < 180 || $14 > 380) off++; last = $3 } }
        END { exit !(pulled && !high && after > 30 && !off && (last == "STATE_IDLE" || last == "STATE_LAND")) }' \
        "$work/topforward/camera.txt"
for run in southface slanted; do
    check "$run: the run exits 0 (status $(cat "$work/$run/status"))" test "$(cat "$work/$run/status")" -eq 0
    check_data_log "$work/$run/err.txt"
    check "$run: never below the floor" awk '$1 !~ /^#/ && $13 < 0 { bad = 1 } END { exit bad }' "$work/$run/camera.txt"
    last=$(awk '$1 !~ /^#/ { line = $0 } END { print line }' "$work/$run/camera.txt")
    echo "$run: last frame: $last"
    check "$run: he ends standing on the floor (${last:-none})" \
        awk -v l="$last" 'BEGIN { n = split(l, c, " "); exit !(n >= 15 && c[13] < 5 && c[3] == "STATE_IDLE") }'
done
check "southface: forward walks him away" moved southface 600 630 100
check "slanted: the back key walks him away" moved slanted 390 420 100
exit $fail
