#!/usr/bin/env bash
# Runs the real program headless in the dream level "Ch00_SlumberField" with
# recorded device input: the I key opens the inventory (captured: the cursor
# on the antidote's cell in green), the page keys walk the pause pages round
# their ring (summary, options, quest log, inventory, summary), Escape
# resumes; the two quest items by the start are picked up;
# use at the altar opens the quest-item pop-up (captured: its panels and the
# two items), Down and Up are heard, and Return hands the crystal to the
# altar, which takes it; a few steps aside the potions are picked up. The run
# ends on its frame count with the inventory open again: the pause is closed
# and the run ends. Beside it, runs with no frame count: EXIT while paused
# ends the program at once (status 0), and a run left paused after its last
# step ends 600 frames later with status 1.
# Usage: dumkin_pause_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"

# The pointer rests on the page (the page keys go to what it points at); the
# level's logic stands still while paused, the pickups come at once after.
keys="0:POINTER=320x240/10:KBD_I/12:/30:KBD_NEXT/32:/50:KBD_NEXT/52:/70:KBD_NEXT/72:/90:KBD_NEXT/92"
keys="$keys:/110:KBD_NEXT/112:/130:KBD_ESCAPE/132:/134:KBD_A/150:/160:PC_BTN_3/162:/190:KBD_DOWN/192:/200:KBD_UP/202"
keys="$keys:/210:KBD_RETURN/212:/230:KBD_A/270:/370:KBD_I/372:"
rows=(
    "pause|/level Ch00_SlumberField /keys $keys /frames 380 /shots 20,175 /capture {W}/shot /cues {W}/cues.txt"
    "exit|/level Ch00_SlumberField /keys 0:/10:KBD_I/12:/40:EXIT"
    "left|/level Ch00_SlumberField /keys 0:/10:KBD_I/12:"
)
run_rows "${rows[@]}"

out="$work/pause/out.txt"
cues="$work/pause/cues.txt"
check "the run exits 0 (status $(cat "$work/pause/status"))" test "$(cat "$work/pause/status")" -eq 0
check "it ends on its frame count in the pause" grep -q "^dumkin: the run ends in the pause: the pause is closed$" "$out"
check "EXIT in the paused level ends the run (status $(cat "$work/exit/status"))" test "$(cat "$work/exit/status")" -eq 0
check "EXIT: paused first" grep -q "^dumkin: paused at frame 10, 3 ladybugs$" "$work/exit/out.txt"
check "EXIT: the program quits at once" bash -c "! grep -q 'did not end by itself' '$work/exit/err.txt'"
check "a run left paused ends (status $(cat "$work/left/status"))" test "$(cat "$work/left/status")" -eq 1
check "it ends 600 frames after its last step" \
    grep -q "^dumkin: the recorded run did not end by itself 600 frames after its last step (frame 61[0-9])$" \
    "$work/left/err.txt"
check "the dream level loaded" grep -q '^dumkin: level "Ch00_SlumberField" loaded' "$out"
missing=$(grep -E 'File not found' "$work/pause/err.txt" | grep -i -E 'potion|crystal|burrberry|props_palette')
check "the dream's models are there${missing:+: $missing}" test -z "$missing"

check "I pauses on the inventory" grep -q "^dumkin: pause page IDS_INVENTORY_SCREEN at frame 10$" "$out"
pages=$(sed -n -E 's/^dumkin: pause page (IDS_[A-Z]+)_SCREEN at frame ([0-9]+)$/\1@\2/p' "$out" | tr '\n' ' ')
check "the page keys walk the ring (got $pages)" \
    test "$pages" = "IDS_INVENTORY@10 IDS_SUMMARY@30 IDS_OPTIONS@50 IDS_QUESTLOG@70 IDS_INVENTORY@90 IDS_SUMMARY@110 IDS_INVENTORY@370 "
check "each turn is heard" test "$(grep -c -E '^(30|50|70|90|110) Play PageRight$' "$cues")" -eq 5
check "Escape resumes" grep -q "^dumkin: resumed at frame 130, 0 ladybugs$" "$out"

# The inventory's cursor: the highlight's green below the antidote's icon,
# whose cell is 64 x 48 at (322, 94); the cursor is 68 or 72 pixels square
# as it pulses (by the clock), so the band below the icon covers both.
green=$(tga_pixels "$work/pause/shot20.tga" | awk '$1 >= 316 && $1 < 394 && $2 >= 142 && $2 < 168 && $3 < 60 && $4 > 200 && $5 < 60 { n++ } END { print n + 0 }')
check "the cursor is green on the antidote (got $green pixels)" test "$green" -ge 80

for item in "Health Potion 2" "Antidote 1" "Morghast Crystal 1" "Burberry Leaves 1"; do
    check "picked up: $item" grep -q -E "^dumkin: frame [0-9]+: collected $item$" "$out"
done
check "use at the altar opens the pop-up with both items" \
    grep -q "^dumkin: quest-item pop-up opens at frame 160 with 2 items$" "$out"
# The pop-up's panels: the portrait frame and the text panel (bright) over
# the lower middle of the frame.
panel=$(tga_pixels "$work/pause/shot175.tga" | awk '$1 >= 250 && $1 < 540 && $2 >= 380 && $2 < 420 && $3 > 180 && $4 > 150 && $5 > 180 { n++ } END { print n + 0 }')
check "the pop-up's text panel is drawn (got $panel pixels)" test "$panel" -ge 5000
check "Down and Up move the cursor" test "$(grep -c -E '^(190|200) Play CursorMove$' "$cues")" -eq 2
check "Return hands the crystal over" grep -q -E '^dumkin: frame [0-9]+: trigger "DreamAltar" takes Morghast Crystal$' "$out"
check "the pop-up closes" grep -q "^dumkin: quest-item pop-up closes at frame 210$" "$out"
check "the altar takes it without complaint" bash -c "! grep -q 'QuestItemFailure' '$cues'"

finish "$out" "$work/pause/err.txt"
