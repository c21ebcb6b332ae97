#!/usr/bin/env bash
# Runs the real program headless on the sample level with recorded input
# sequences (the player stands, runs forward half a second, stops, jumps in
# place; a run over the course: the ladder, the tower top, the slide; the
# turning keys; the mouse with and without Left Alt; a first-person look) and
# checks where the player ends, how he turns and what the camera showed of
# him in every frame: a regression of the whole feel.
# The level's logic follows the clock, so the place is checked within a
# tolerance; a malformed sequence is refused (exit status 2, as every bad switch).
# Usage: dumkin_playback_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
cd "$work/data"

# Frames 0-19 stand (the player drops into idle at the level's start), 20-34
# run forward (stick up), 50-51 hold jump (control-map slot 0), then stand.
timeout 240 "$game" /frames 90 /input "$(opening_skip "0:0,0/20:0,1/35:0,0/50:0,0,0/52:0,0")" > "$work/out.txt" 2> "$work/err.txt"
status=$?
check "the run exits 0 (status $status)" test "$status" -eq 0
place=$(sed -n 's/^dumkin: player at \([-0-9.]*\) \([-0-9.]*\) \([-0-9.]*\) in \([A-Z_]*\) after .*/\1 \2 \3 \4/p' "$work/out.txt")
echo "player: ${place:-none}"
# The sample level's start faces the camera's forward (+z): the run ends at
# (0, 1.1, -150), standing on the floor.
check "the player ends at 0 1.1 -150 within 15, standing (got ${place:-none})" \
    awk -v p="${place:-x}" 'BEGIN { n = split(p, c, " "); if (n != 4) exit 1;
        dx = c[1] - 0; dy = c[2] - 1.1; dz = c[3] - (-150);
        exit !(dx * dx + dy * dy + dz * dz <= 15 * 15 && c[4] == "STATE_IDLE") }'

# Over the course, with the keyboard's slots (47 forward, 45 turn left by 10
# degrees a frame, 14 sneak), which steer by the player's own heading and not
# by the camera: forward to z -100, a quarter turn to +x, along to the ladder
# line (x 730), three quarters on to face +z, forward into the ladder and up
# it (forward climbs), over the top onto the tower (660 high), a few steps on,
# three quarters round to face -x, sneak off the tower's west edge onto the
# steep slide, slide down and stand on the floor short of the crate.
course="0:0,0/20:0,0,47/40:0,0/50:0,0,45/59:0,0/60:0,0,47/133:0,0/140:0,0,45/167:0,0/175:0,0,47"
course="$course/362:0,0/370:0,0,45/397:0,0/400:0,0,47,14/440:0,0"
timeout 240 "$game" /frames 540 /input "$(opening_skip "$course")" /camera "$work/course_camera.txt" > "$work/course.txt" 2> "$work/course_err.txt"
status=$?
check "the course run exits 0 (status $status)" test "$status" -eq 0
check_data_log "$work/course_err.txt"
# Every animation asked for in both runs (by name or by type) exists.
grep -h -E '^dumkin: (animations by|MISSING animation)' "$work/out.txt" "$work/course.txt"
for run in out course; do
    check "every animation requested in the $run run exists" \
        grep -q -E '^dumkin: animations requested: [1-9][0-9]*, missing: 0$' "$work/$run.txt"
done
place=$(sed -n 's/^dumkin: player at \([-0-9.]*\) \([-0-9.]*\) \([-0-9.]*\) in \([A-Z_]*\) after .*/\1 \2 \3 \4/p' "$work/course.txt")
echo "player after the course: ${place:-none}"
# The end is reached only over the tower: its -z face holds the ladder, the
# slide lies against its west face.
check "the course ends at 372.7 1.1 264.5 within 15, standing (got ${place:-none})" \
    awk -v p="${place:-x}" 'BEGIN { n = split(p, c, " "); if (n != 4) exit 1;
        dx = c[1] - 372.7; dy = c[2] - 1.1; dz = c[3] - 264.5;
        exit !(dx * dx + dy * dy + dz * dz <= 15 * 15 && c[4] == "STATE_IDLE") }'

# The camera over every frame of the course (the turns in place against the
# tower and the room's wall, the ladder, the tower top, the slide): its eye
# stays out of his body and never comes near enough to fade him (a wall at
# his back lifts it over him), and his head stays in the picture.
check "the camera over the course: readable ($(grep '^dumkin: camera over' "$work/course.txt"))" \
    camera_readable "$work/course.txt" 500

# The turning keys, each held 9 frames from the start: left (45), right (46)
# and right again. A turn's first step in a new direction only records the
# direction, with the turn's full push, so he starts his run and turns in
# its stride on the spot (4 to 8 radians a second, about 8 degrees a frame);
# a turn the way he last turned turns him standing, 10 degrees a frame. The
# level starts as after a left turn: its first left turn turns him standing.
# (Camera log columns: 3 state, 12 and 14 where he stands, 15 his yaw.)
run_level turns Hamlet /frames 64 /input "$(opening_skip "0:0,0/10:0,0,45/19:0,0/30:0,0,46/40:0,0/50:0,0,46/59:0,0")" \
    /camera "$work/turns/camera.txt"
# Mouse motion (/keys: each move of the recorded pointer is the mouse's
# motion on its frame): sideways turns him, with or without Left Alt; with
# Left Alt held, motion forward raises the camera (its pitch; it stays
# behind him); without it, forward or back motion does nothing.
# pointer_moves FIRST X Y DX DY [KEYS]: 15 /keys steps from frame FIRST
# moving the pointer DX, DY pixels a frame from X, Y, with KEYS held.
pointer_moves() {
    local k
    for k in $(seq 1 15); do
        printf '/%d:%sPOINTER=%dx%d' $(($1 + k - 1)) "${6:+$6,}" $(($2 + k * $4)) $(($3 + k * $5))
    done
}
mouse="0:POINTER=20x300/10:KBD_RETURN/12:$(pointer_moves 40 20 300 20 0)/55:"
mouse="$mouse$(pointer_moves 70 320 300 20 0 KBD_LMENU)/85:KBD_LMENU$(pointer_moves 90 620 300 0 -20 KBD_LMENU)/105:"
mouse="$mouse$(pointer_moves 120 620 0 0 20)/135:"
run_level mouse Hamlet /frames 150 /keys "$mouse" /camera "$work/mouse/camera.txt"
wait
check "the turning runs exit 0 ($(cat "$work/turns/status"), $(cat "$work/mouse/status"))" \
    test "$(cat "$work/turns/status")" -eq 0 -a "$(cat "$work/mouse/status")" -eq 0
# turn FIRST LAST STATE STEP: over frames FIRST..LAST he stands at his start
# in STATE, his yaw changing by STEP a frame (within 0.01, wrapped).
turn() {
    awk -v a="$1" -v b="$2" -v st="$3" -v step="$4" '
    $1 >= a - 1 && $1 <= b { if ($1 >= a) { d = $15 - y; if (d > 3.1416) d -= 6.2832; if (d < -3.1416) d += 6.2832
                                            n++; if ($3 != st || d < step - 0.01 || d > step + 0.01 || $12 != 0 || $14 != -300) bad++ }
                             y = $15 }
    END { exit !(n == b - a + 1 && !bad) }' "$work/turns/camera.txt"
}
check "the level's first turn, left, turns him standing, 10 degrees a frame" turn 11 19 STATE_IDLE 0.1745
check "a right turn after a left one runs on the spot, about 8 degrees a frame" turn 32 40 STATE_RUN -0.1405
check "a right turn after a right one turns him standing, 10 degrees a frame" turn 53 59 STATE_IDLE -0.1745
# mouse FIRST LAST: "YAW_CHANGE EYE_RISE" from frame FIRST-1 to LAST.
mouse_moved() {
    awk -v a="$1" -v b="$2" '$1 == a - 1 { y0 = $15; e0 = $5 } $1 == b { y1 = $15; e1 = $5 }
        END { d = y1 - y0; if (d > 3.1416) d -= 6.2832; if (d < -3.1416) d += 6.2832; printf "%.2f %.0f", d, e1 - e0 }' \
        "$work/mouse/camera.txt"
}
sideways=$(mouse_moved 42 56)
alt_sideways=$(mouse_moved 72 86)
alt_forward=$(mouse_moved 92 108)
forward=$(mouse_moved 122 138)
check "the mouse moved sideways turns him (yaw and eye rise: $sideways)" \
    awk -v m="$sideways" 'BEGIN { split(m, v, " "); exit !(v[1] < -0.4) }'
check "so it does with Left Alt held (yaw and eye rise: $alt_sideways)" \
    awk -v m="$alt_sideways" 'BEGIN { split(m, v, " "); exit !(v[1] < -0.4) }'
check "Left Alt held, the mouse moved forward raises the camera and leaves him be ($alt_forward)" \
    awk -v m="$alt_forward" 'BEGIN { split(m, v, " "); exit !(v[1] == 0 && v[2] > 20) }'
check "without Left Alt, the mouse moved back does nothing ($forward)" \
    awk -v m="$forward" 'BEGIN { split(m, v, " "); exit !(v[1] == 0 && v[2] == 0) }'

# First-person look (the view key held past a tap): the eye at his brow, not at his feet.
timeout 240 "$game" /frames 70 /input "$(opening_skip "0:0,0/20:0,0,23/40:0,0")" /camera "$work/look_camera.txt" > "$work/look.txt" 2> "$work/look_err.txt"
status=$?
check "the first-person run exits 0 (status $status)" test "$status" -eq 0
# Columns: frame mode ... eye_y (5) ... player_y (13); mode 5 is the first-person look, settled after half a second.
look=$(awk '$2 == 5 { n++; if (n > 15) { h = $5 - $13; if (lo == "" || h < lo) lo = h; if (hi == "" || h > hi) hi = h } }
            END { printf "%d %.1f %.1f", n, lo, hi }' "$work/look_camera.txt")
check "first-person eye at his brow, 85 to 100 above his feet (frames, lowest, highest: ${look:-none})" \
    awk -v l="${look:-0 0 0}" 'BEGIN { split(l, c, " "); exit !(c[1] >= 30 && c[2] >= 85 && c[3] <= 100) }'

timeout 60 "$game" /frames 5 /input "0:0,0/0:1,1" > "$work/bad.txt" 2>&1
bad=$?
check "a sequence whose frames do not rise is refused (status $bad)" test "$bad" -eq 2
check "the refusal names the step" grep -q "dumkin: /input: step 1: frames must rise" "$work/bad.txt"

if [ "$fail" -ne 0 ]; then
    echo "--- output (last lines)"
    tail -20 "$work/out.txt"
    tail -20 "$work/err.txt"
    tail -20 "$work/course.txt"
    echo "--- camera frames with the eye in the body or the head out of the picture"
    awk '$10 == 1 || $11 == 0' "$work/course_camera.txt" | head -20
fi
exit $fail
