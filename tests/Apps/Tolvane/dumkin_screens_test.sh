#!/usr/bin/env bash
# Runs the real program headless through the screens between chapters with
# recorded device input: the end-of-chapter summary (captured), Done by
# Return with the pointer off the screen's controls, the vendor (captured),
# its cursor moved by the arrows and the keypad from the medicine bag, where
# the pointer left by the summary rests, a skeleton key bought with the
# pointer and Yes, leaving by Escape and Yes, the page turn and the next
# chapter's level; the credits' first page (captured) at the front end's
# pace, skipped by Return to the main menu, whose New starts the game; and
# the closing screen after the first story level's exit: three pages
# (captured) moved on by Return (which opens no web page), the left button
# and the last page's Continue link, which ends the program with status 0;
# credits left alone return to the title as their last fade ends;
# the terms link shows its words and its highlight stays on the screen. At
# 640 x 480, 800 x 600 and 1024 x 768 the closing screen's first page is the
# 640 x 480 picture in the window's middle, black around it, with its terms
# link on the picture's words, where a click of the pointer opens its page.
# The credits table passes `dumkin-data credits check`; a table with a gap fails.
# Usage: dumkin_screens_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"

# The skeleton key's cell, a place clear of every link and the closing
# screen's Continue link, at their middles on the 640 x 480 screen (the
# vendor sits 16 pixels in, the closing screen covers the whole screen). The
# first story level's exit ends it at frame 186, the closing screen opens
# with it; each of its moves is a fade out and in of 16 frames each.
key_cell="291x124"
clear="100x100"
continue_link="542x359"
vendor="0:POINTER=5x5/30:KBD_RETURN/32:/40:KBD_UP/42:/46:KBD_NUMPAD4/48:/52:KBD_RIGHT/54:/60:POINTER=$key_cell/70:POINTER=$key_cell,MOUSE_BTN_L/72:/90:KBD_LEFT/92:/100:KBD_RETURN/102:/130:KBD_ESCAPE/132:/150:KBD_LEFT/152:/160:KBD_RETURN/162:"
closing="0:/30:KBD_RETURN/32:/100:KBD_UP/165:/195:POINTER=$clear/215:POINTER=$clear,KBD_RETURN/217:/265:MOUSE_BTN_L/267:/305:POINTER=$continue_link/315:POINTER=$continue_link,MOUSE_BTN_L/317:"
rows=(
    "vendor|/frontend 11,1,900 /keys $vendor /frames 5 /shots 20,50,110 /capture {W}/shot /cues {W}/cues.txt"
    # The credits left to run out: their movie ends with their last fade.
    "creditsend|/frontend 31,12 /keys 0:/1800:EXIT"
    "closing|/keys $closing /shots 210,260,300 /capture {W}/shot /cues {W}/cues.txt"
)
# At each size the pointer goes to the middle of the terms link, (329, 470)
# of the centred 640 x 480 screen, and clicks.
sizes=("640 480" "800 600" "1024 768")
for size in "${sizes[@]}"; do
    w=${size% *}
    h=${size#* }
    terms_at="$(((w - 640) / 2 + 329))x$(((h - 480) / 2 + 470))"
    rows+=("closing$w|/frontend 29 /size $size /keys 0:/50:POINTER=$terms_at/55:POINTER=$terms_at,MOUSE_BTN_L/57:/90:EXIT /shots 40 /capture {W}/shot")
done
# The credits' run measures the front end's pace (below): its frames wait
# for the front end's step and are drawn as a player's are
# (DUMKIN_TEST_RUN=0), beside the other runs.
DUMKIN_TEST_RUN=0 run_rows \
    "credits|/frontend 31,12 /keys 0:/400:KBD_RETURN/402:/440:KBD_RETURN/442: /frames 5 /shots 300 /capture {W}/shot /cues {W}/cues.txt" &
paced=$!
run_rows "${rows[@]}"
wait "$paced"

for name in vendor credits creditsend closing; do
    check "$name: the run exits 0 (status $(cat "$work/$name/status"))" test "$(cat "$work/$name/status")" -eq 0
    check_data_log "$work/$name/err.txt"
done

tga_pixel() { # FILE X Y: the pixel's "R G B" (32-bit, top-left origin as the game writes it)
    local w
    w=$(od -An -tu2 -j12 -N2 "$1" | tr -d ' ')
    od -An -tu1 -j$((18 + 4 * ($3 * w + $2))) -N3 "$1" | awk '{ print $3, $2, $1 }'
}
in_range() { # "R G B" RMIN RMAX GMIN GMAX BMIN BMAX
    awk -v p="$1" -v a="$2" -v b="$3" -v c="$4" -v d="$5" -v e="$6" -v f="$7" \
        'BEGIN { split(p, x, " "); exit !(x[1] >= a && x[1] <= b && x[2] >= c && x[2] <= d && x[3] >= e && x[3] <= f) }'
}
bright_pixels() { # FILE X0 Y0 X1 Y1: pixels of the box brighter than 200 in every channel (white text)
    local w
    w=$(od -An -tu2 -j12 -N2 "$1" | tr -d ' ')
    od -An -v -tu1 -w4 -j18 "$1" | awk -v w="$w" -v x0="$2" -v y0="$3" -v x1="$4" -v y1="$5" \
        '{ x = (NR - 1) % w; y = int((NR - 1) / w) }
         x >= x0 && x < x1 && y >= y0 && y < y1 && $1 > 200 && $2 > 200 && $3 > 200 { n++ } END { print n + 0 }'
}

out="$work/vendor/out.txt"
check "vendor: the summary opens at once" grep -q "^dumkin: front end state 11 -> 12 at frame 0$" "$out"
check "vendor: Done opens the vendor" grep -q -E "^dumkin: front end state 12 -> 13 at frame 30$" "$out"
check "vendor: the vendor waits" grep -q -E "^dumkin: front end state 13 -> 14 at frame 31$" "$out"
check "vendor: Up, keypad 4 and Right move the cursor (from the bag under the pointer)" \
    test "$(grep -c -E '^(40|46|52) Play CursorMove$' "$work/vendor/cues.txt")" -eq 3
check "vendor: the key's cell is reached by the pointer" grep -q -E "^60 Play CursorMove$" "$work/vendor/cues.txt"
check "vendor: the purchase is confirmed" grep -q -E "^100 Play Vendor_ConfirmPurchase$" "$work/vendor/cues.txt"
check "vendor: leaving turns the page" grep -q -E "^dumkin: front end state 14 -> 20 at frame 160$" "$out"
check "vendor: the page turn leads to the level" grep -q -E "^dumkin: front end state 20 -> 19 at frame" "$out"
check "vendor: the next chapter's level loads" grep -q '^dumkin: level "Ch01_Quillstead" loaded' "$out"
check "vendor: its level class" grep -q '^dumkin: level script "Ch01_Quillstead"' "$out"
# The summary: its rows' white lettering in the dark panel; the vendor: the
# key's icon (a disc) in its cell and the purse's digits.
summary_text=$(bright_pixels "$work/vendor/shot20.tga" 100 120 560 370)
check "vendor: the summary's rows are drawn (got $summary_text white pixels)" test "$summary_text" -ge 400
vendor_text=$(bright_pixels "$work/vendor/shot50.tga" 60 300 600 420)
check "vendor: the vendor's description and purse are drawn (got $vendor_text white pixels)" test "$vendor_text" -ge 200

out="$work/credits/out.txt"
check "credits: the credits run over their movie" grep -q "^dumkin: front end state 32 -> 17 at frame 0$" "$out"
credits_text=$(bright_pixels "$work/credits/shot300.tga" 0 100 640 400)
check "credits: the first page's lines show (got $credits_text white pixels)" test "$credits_text" -ge 300
check "credits: Return skips back to the title" grep -q -E "^dumkin: front end state 17 -> 1 at frame 400$" "$out"
check "credits: the skip is heard" grep -q -E "^400 Play OptionSelect$" "$work/credits/cues.txt"
check "credits: New on the menu that follows starts the game" grep -q '^dumkin: level "Ch00_SlumberField" loaded' "$out"
# The front end keeps its step's pace (29.97 frames a second), however fast
# the machine draws.
rate=$(sed -n -E 's/^dumkin:   front-end frames: [0-9]+, ([0-9]+)\.[0-9] frames a second$/\1/p' "$out")
check "credits: the front end keeps its pace (got ${rate:-?} frames a second)" test "${rate:-99}" -le 30

# Left alone, the sample's 27 lines run three pages: 2631 updates at two a
# frame, their last fade black by frame 1316. The title follows within a few
# seconds (the black-out doubles the frames' count then), not after a
# black screen that takes no key while a longer movie plays out.
out="$work/creditsend/out.txt"
title=$(sed -n -E 's/^dumkin: front end state 32 -> 1 at frame ([0-9]+)$/\1/p' "$out")
check "creditsend: the title follows the credits' last fade (at frame ${title:-none})" \
    test -n "$title" -a "${title:-9999}" -le 1466

out="$work/closing/out.txt"
check "closing: the exit trigger opens the closing screen" grep -q -E "^dumkin: front end state 29 -> 30 at frame 186$" "$out"
page0=$(tga_pixel "$work/closing/shot210.tga" 40 40)
page1=$(tga_pixel "$work/closing/shot260.tga" 40 40)
page2=$(tga_pixel "$work/closing/shot300.tga" 40 40)
check "closing: the first picture (got $page0)" in_range "$page0" 20 40 32 52 80 100
check "closing: Return moved on to the second (got $page1)" in_range "$page1" 20 40 80 100 32 52
check "closing: the left button moved on to the third (got $page2)" in_range "$page2" 64 84 20 40 80 100
cont=$(tga_pixel "$work/closing/shot300.tga" 500 352)
check "closing: the third picture's Continue panel (got $cont)" in_range "$cont" 70 90 170 190 70 90
check "closing: Continue is heard" grep -q -E "^315 Play OptionSelect$" "$work/closing/cues.txt"
check "closing: Return on the first page opens no web page" test -z "$(grep 'web page' "$out")"
# The terms link's words under the first picture, and the focused link's
# highlight kept whole on the screen: its bright bottom edge on the screen's
# last rows beside the link's underline (the middle of a highlight that
# reached past the screen's edge would leave them the dark ground).
terms=$(bright_pixels "$work/closing/shot210.tga" 255 463 403 477)
check "closing: the terms link shows its words (got $terms bright pixels)" test "$terms" -ge 40
edge=$(tga_pixels "$work/closing/shot210.tga" | awk '($1 >= 250 && $1 < 285 || $1 >= 375 && $1 < 410) && $2 >= 476 && $2 < 480 && $3 > 120 && $4 > 110 { n++ } END { print n + 0 }')
check "closing: the link's highlight ends inside the screen (got $edge pixels on its last rows)" test "$edge" -ge 100

# The closing screen's first page at each size, the centred 640 x 480 screen
# at (x, y) = ((W - 640) / 2, (H - 480) / 2): its blue ground at (40, 40) and
# (600, 420) of the picture, black beyond its corners, the terms link's
# words in its hit area (255, 463)-(403, 477), the focused link's highlight
# round it (its lit bottom edge on the four rows above 488, black below, or
# on the window's last rows where the window ends first), and the click on
# the words opens the terms page.
for size in "${sizes[@]}"; do
    w=${size% *}
    h=${size#* }
    x=$(((w - 640) / 2))
    y=$(((h - 480) / 2))
    shot="$work/closing$w/shot40.tga"
    check "closing $size: the run exits 0 (status $(cat "$work/closing$w/status"))" test "$(cat "$work/closing$w/status")" -eq 0
    ground=$(tga_pixel "$shot" $((x + 40)) $((y + 40)))
    check "closing $size: the first picture at its place (got $ground at $((x + 40)),$((y + 40)))" in_range "$ground" 20 40 32 52 80 100
    ground=$(tga_pixel "$shot" $((x + 600)) $((y + 420)))
    check "closing $size: to its far corner (got $ground)" in_range "$ground" 20 40 32 52 80 100
    if [ "$w" -gt 640 ]; then
        for at in "$((x - 8)) $((y - 8))" "$((x + 648)) $((y + 488))"; do
            ground=$(tga_pixel "$shot" $at)
            check "closing $size: black beyond the picture (got $ground at $at)" in_range "$ground" 0 8 0 8 0 8
        done
    fi
    terms=$(bright_pixels "$shot" $((x + 255)) $((y + 463)) $((x + 403)) $((y + 477)))
    check "closing $size: the terms link shows its words in its hit area (got $terms bright pixels)" test "$terms" -ge 30
    bottom=$((y + 488 < h ? y + 488 : h))
    read -r edge below < <(tga_pixels "$shot" | awk -v a=$((x + 250)) -v b=$((x + 285)) -v c=$((x + 375)) -v d=$((x + 410)) -v e="$bottom" \
        '($1 >= a && $1 < b || $1 >= c && $1 < d) && $2 >= e - 4 && $2 < e && $3 > 90 && $4 > 80 { n++ }
         ($1 >= a && $1 < b || $1 >= c && $1 < d) && $2 == e && $3 + $4 + $5 < 24 { m++ } END { print n + 0, m + 0 }')
    check "closing $size: the link's highlight round it, whole (got $edge pixels lit on its bottom rows)" test "$edge" -ge 200
    if [ "$bottom" -lt "$h" ]; then
        check "closing $size: the highlight ends at its bottom edge (got $below black pixels on the row below)" test "$below" -ge 60
    fi
    check "closing $size: a click on the terms link opens its page" \
        grep -q -E '^dumkin: frame [0-9]+: web page "https?://[^"]*terms[^"]*" asked for$' "$work/closing$w/out.txt"
done

# The credits table: the sample's is whole; one with a gap is named.
check "credits check: the sample's table" "$tool" credits check "$work/data/common/strings/ENG/credits.bin"
printf 'one\ntwo\nthree\n' > "$work/credits.txt"
"$tool" credits build "$work/credits.txt" "$work/credits.bin" > /dev/null
check "credits build: three lines dump back" test "$("$tool" credits dump "$work/credits.bin" | wc -l)" -eq 3
printf '{"entries": [{"key": "0", "text": "a"}, {"key": "2", "text": "c"}, {"key": "x", "text": "d"}]}' \
    > "$work/gap.json"
"$tool" strings build "$work/gap.json" "$work/gap.bin" > /dev/null
"$tool" credits check "$work/gap.bin" > "$work/gap.txt" 2>&1
status=$?
check "credits check: a gap fails (status $status)" test "$status" -eq 1
check "credits check: the stray key" grep -q 'the key "X" is no line number' "$work/gap.txt"
check "credits check: the missing line" grep -q "line 1 is missing" "$work/gap.txt"

if [ "$fail" -ne 0 ]; then
    for name in vendor credits closing; do
        echo "--- $name (last lines)"
        tail -8 "$work/$name/out.txt"
        grep -E "^dumkin|Error" "$work/$name/err.txt" | tail -5
    done
fi
exit $fail
