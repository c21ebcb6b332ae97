#!/usr/bin/env bash
# Runs the real program headless on the sample level with recorded input
# sequences (the player stands, runs forward half a second, stops, jumps in
# place; a run over the course: the ladder, the tower top, the slide; a
# first-person look) and checks where the player ends and what the camera
# showed of him in every frame: a regression of the whole feel.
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
# stays out of his body and his head stays in the picture.
camera_ok() { # camera_ok OUTPUT MIN_FRAMES
    sed -n 's/^dumkin: camera over \([0-9]*\) frames: eye in the body \([0-9]*\) .*, head out of the picture \([0-9]*\) .*/\1 \2 \3/p' "$1" |
        awk -v min="$2" '{ ok = ($1 >= min && $2 == 0 && $3 == 0) } END { exit !ok }'
}
check "the camera over the course: out of his body, his head in the picture ($(grep '^dumkin: camera over' "$work/course.txt"))" \
    camera_ok "$work/course.txt" 500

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
