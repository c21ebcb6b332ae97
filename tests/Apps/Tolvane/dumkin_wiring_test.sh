#!/usr/bin/env bash
# Runs the real program headless on the sample level with a recorded walk that
# reaches what the program's wiring connects: the player turns to the save
# pedestal (its exclamation marker shows), presses the use key at it (it
# becomes the current pedestal and opens the save screen, which pauses the
# game until Escape leaves it); a second run takes the same walk without the
# use press, turns and runs through the cave mouth's middle (the load trigger
# activates the "Caves" layer). The runs' reports print each as it happens.
# The first run also checks the program's own wiring once the level has
# loaded: every hook table a library names is described and each of its
# members installed, or the library's own answer.
# Usage: dumkin_wiring_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
cd "$work/data"

# The turn keys turn him where he stands, 10 degrees a frame after a first
# frame that only sets the side: frames 10-18 turn right (slot 46) to face
# the pedestal, 20-44 run to it (slot 47), 55-56 press use (slot 3); 60-71
# turn left (slot 45) towards the cave mouth, 76-234 run on through it.
# The save screen is left with Escape, a device key at program frame 59 (the
# level's frames and the program's keep step here), and the first run ends
# at the pedestal: the device keys' playback would steer the later run.
walk="0:0,0/10:0,0,46/19:0,0/20:0,0,47/45:0,0/55:0,0,3/57:0,0/60:0,0,45/72:0,0/76:0,0,47/235:0,0"
timeout 240 "$game" /level Hamlet /frames 80 /input "$(opening_skip "$walk")" /keys "0:/59:KBD_ESCAPE/61:" /wiring \
    > "$work/out.txt" 2> "$work/err.txt"
status=$?
grep -E '^dumkin: (frame [0-9]+: (exclamation|save pedestal|layer|level up|quest)|player at|paused|resumed|wiring)' \
    "$work/out.txt"
check "the run exits 0 (status $status)" test "$status" -eq 0
check_data_log "$work/err.txt"
check "the wiring check ran on the program's own wiring and found nothing" \
    grep -q -E '^dumkin: wiring check: [0-9]+ hook tables of [0-9]+ members, 0 problems$' "$work/out.txt"
check "the wiring check names no table or member" test "$(grep -c '^dumkin: wiring check: ' "$work/out.txt")" -eq 1
check "the pedestal's save screen paused the game and Escape resumed it" \
    grep -q -E '^dumkin: resumed at frame 59, 0 ladybugs$' "$work/out.txt"
timeout 240 "$game" /frames 240 /input "$(opening_skip "${walk//55:0,0,3/55:0,0}")" > "$work/cave.txt" 2> "$work/cave.err"
status=$?
grep -E '^dumkin: (frame [0-9]+: layer|player at)' "$work/cave.txt"
check "the walk to the caves exits 0 (status $status)" test "$status" -eq 0

line_of() { grep -n -m1 -F "$1" "$work/out.txt" | cut -d: -f1; }
marker=$(line_of 'exclamation marker over "SavePedestal"')
used=$(line_of 'save pedestal "SavePedestal" used')
caves=$(grep -n -m1 -F 'layer "Caves" activated' "$work/cave.txt" | cut -d: -f1)
check "a marker stands over the pedestal" test -n "$marker"
check "the use key reached the pedestal" test -n "$used"
check "the marker showed before the pedestal was used" test -n "$marker" -a -n "$used" -a "${marker:-0}" -lt "${used:-0}"
check "crossing the cave mouth activated the caves" test -n "$caves"

if [ "$fail" -ne 0 ]; then
    echo "--- output (last lines)"
    tail -30 "$work/out.txt" "$work/cave.txt"
    tail -20 "$work/err.txt"
fi
exit $fail
