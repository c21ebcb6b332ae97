#!/usr/bin/env bash
# Runs the real program headless through its front end with recorded device
# input: the main menu's Quit, its confirmation box (No focused), Left to Yes
# and accept end the program with status 0, by keyboard, by pad and by
# pointer; the cursor's move is heard; the menu over the title (New lit,
# Continue and Load faint without saves) and the box are captured. New loads
# the first story level: Escape pauses (the dialog frame and three ladybugs
# drawn) and Exit, Yes returns to the main menu over the title's banner,
# whose New loads the level again; walking ahead past the dream's hint
# (captured: it reads clearly) ends the level through its exit trigger.
# Started on a page turn (/frontend 20,1), its movie plays through and the
# chapter's level loads. With the developer switch the main menu's Select
# Level opens the level select, where the keys choose a level that then
# loads; no run logs a screen whose class is not built. The chapters' own
# files pass `dumkin-data chapter check`, and a bad set is named line by line.
# The audio screen's subtitles label sits on its box's bar. Escape on the
# options is refused with the note "Choose Done to go back" under the panel,
# in the 640 x 480 layout in the window's middle at 640 x 480 and 800 x 600;
# the note is the options screen's own: the audio screen opened over it
# shows none. The controls menu's Gamepad chosen by a click, its page left
# by Done: back on the menu the keys go on from Gamepad (Down lights Done).
# The keyboard page reached by keys and left by a click on Done, the pointer
# then beside the menu's entries: Keyboard is lit and Down lights Gamepad.
# Runs of level
# frames held in the main menu or on a summary end by themselves (status 1).
# Malformed recorded-run switches stop the program with status 2.
# Usage: dumkin_frontend_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"

# name | switches ({W} is the case's folder)
quit_keys="0:/20:KBD_DOWN/22:/24:KBD_DOWN/26:/28:KBD_DOWN/30:/32:KBD_DOWN/34:/36:KBD_DOWN/38:/40:KBD_RETURN/42:/60:KBD_LEFT/62:/70:KBD_RETURN/72:"
quit_pad="0:/20:PC_POV_DOWN/22:/24:PC_POV_DOWN/26:/28:PC_POV_DOWN/30:/32:PC_POV_DOWN/34:/36:PC_POV_DOWN/38:/40:PC_BTN_2/42:/60:PC_POV_LEFT/62:/70:PC_BTN_2/72:"
# The Quit entry's and the Yes button's middles on the 640 x 480 screen.
quit_pointer="0:/10:POINTER=316x381/20:POINTER=316x381,MOUSE_BTN_L/22:/40:POINTER=212x289/50:MOUSE_BTN_L/52:"
rows=(
    "keys|/keys $quit_keys /shots 3,30,55 /capture {W}/shot /cues {W}/cues.txt"
    "pad|/keys $quit_pad /cues {W}/cues.txt"
    "pointer|/keys $quit_pointer"
    # New loads the first story level; Escape pauses; after the ladybugs have
    # flown in, Exit, Yes (Left from No) leaves for the main menu; Up, New
    # there loads it again, and the same way out leads back to the menu.
    "story|/keys 0:/30:KBD_RETURN/32:/60:KBD_ESCAPE/62:/220:KBD_RETURN/222:/240:KBD_LEFT/242:/250:KBD_RETURN/252:/320:KBD_UP/322:/340:KBD_RETURN/342:/380:KBD_ESCAPE/382:/540:KBD_RETURN/542:/560:KBD_LEFT/562:/570:KBD_RETURN/572:/640:EXIT /shots 210,300 /capture {W}/shot"
    # New, then walking ahead through the hint into the exit trigger.
    "walk|/keys 0:/30:KBD_RETURN/32:/100:KBD_UP/400:/450:EXIT /shots 120 /capture {W}/shot"
    # Started on the first chapter's page turn: its movie plays to its end,
    # then the chapter's level runs for a few frames.
    "pageturn|/frontend 20,1 /keys 0: /frames 5"
    # With the developer switch the main menu offers Select Level (Down three
    # times: Load is passed over without a save); Return opens the level
    # select and its release chooses nothing; Down, then Return's release,
    # chooses the list's second level, which runs for a few frames.
    # Options, Audio: the subtitles box is captured, its label on its bar.
    "audio|/keys 0:/20:KBD_DOWN/22:/30:KBD_RETURN/32:/50:KBD_RETURN/52:/80:EXIT /shots 70 /capture {W}/shot"
    # Options, Down three times to Controls, Return; a click on Gamepad (its
    # middle) opens its page; Escape there, Down to Done and Return come back
    # to the menu (captured with Gamepad lit), where Down lights Done
    # (captured).
    "clickplace|/keys 0:POINTER=5x5/20:KBD_DOWN/22:/30:KBD_RETURN/32:/50:KBD_DOWN/52:/54:KBD_DOWN/56:/58:KBD_DOWN/60:/70:KBD_RETURN/72:/90:POINTER=326x271/100:POINTER=326x271,MOUSE_BTN_L/102:/130:KBD_ESCAPE/132:/140:KBD_DOWN/142:/144:KBD_DOWN/146:/148:KBD_DOWN/150:/152:KBD_DOWN/154:/156:KBD_DOWN/158:/160:KBD_DOWN/162:/164:KBD_DOWN/166:/168:KBD_DOWN/170:/180:KBD_RETURN/182:/200:KBD_DOWN/202:/230:EXIT /shots 195,210 /capture {W}/shot /cues {W}/cues.txt"
    # Options, Down three times to Controls, Return; Return on Keyboard opens
    # its page, whose Done a click chooses with the pointer below the menu's
    # panel, on none of its entries: back on the menu Keyboard, where the
    # keys left it, is lit (captured) and Down lights Gamepad (captured).
    "clickbeside|/keys 0:POINTER=5x5/20:KBD_DOWN/22:/30:KBD_RETURN/32:/50:KBD_DOWN/52:/54:KBD_DOWN/56:/58:KBD_DOWN/60:/70:KBD_RETURN/72:/90:KBD_RETURN/92:/120:POINTER=325x455/130:POINTER=325x455,MOUSE_BTN_L/132:/160:KBD_DOWN/162:/190:EXIT /shots 150,180 /capture {W}/shot"
    "select|/dev /keys 0:/20:KBD_DOWN/22:/24:KBD_DOWN/26:/28:KBD_DOWN/30:/40:KBD_RETURN/42:/60:KBD_DOWN/62:/70:KBD_RETURN/72: /frames 5 /shots 65 /capture {W}/shot"
    # Runs of level frames that the front end holds with no input to lead it
    # on (the main menu, a summary waiting for Done) end by themselves.
    "waitmenu|/frontend 5 /frames 10"
    "waitsummary|/frontend 11,1,900 /frames 10"
)
# Options, Escape (refused: the note shows, captured), Return on Audio
# within the note's time (captured on the audio screen), at two sizes.
hint_sizes=("640 480" "800 600")
for size in "${hint_sizes[@]}"; do
    rows+=("hint${size% *}|/size $size /keys 0:POINTER=5x5/20:KBD_DOWN/22:/30:KBD_RETURN/32:/50:KBD_ESCAPE/52:/60:KBD_RETURN/62:/90:EXIT /shots 55,75 /capture {W}/shot /cues {W}/cues.txt")
done
# All at once, each with the time a loaded machine needs (run_rows).
run_rows "${rows[@]}"

for name in keys pad pointer story walk pageturn select audio clickplace clickbeside hint640 hint800; do
    check "$name: the run exits 0 (status $(cat "$work/$name/status"))" test "$(cat "$work/$name/status")" -eq 0
    check "$name: every screen's class is built" bash -c "! grep -q 'is not built yet' '$work/$name/err.txt'"
done
# name | the front end state it waited in
for row in "waitmenu|6" "waitsummary|12"; do
    IFS='|' read -r name state <<< "$row"
    check "$name: the run ends by itself with status 1 (status $(cat "$work/$name/status"))" \
        test "$(cat "$work/$name/status")" -eq 1
    check "$name: it says it waited in state $state" grep -q -E \
        "^dumkin: the automated run waited 600 frames in the front end \(state $state\) with no level frame to run \(frame [0-9]+\): it ends$" \
        "$work/$name/err.txt"
    check "$name: it prints its figures" grep -q "^dumkin: figures$" "$work/$name/out.txt"
done
check_data_log "$work/keys/err.txt"
check_data_log "$work/story/err.txt"
for name in keys pad pointer; do
    check "$name: the main menu opened" grep -q "^dumkin: front end state 5 -> 6 at frame 0$" "$work/$name/out.txt"
done
check "keys: the cursor's move is heard" grep -q -E "^(20|24) Play CursorMove$" "$work/keys/cues.txt"
check "pad: the cursor's move is heard" grep -q -E "^(20|24) Play CursorMove$" "$work/pad/cues.txt"
check "keys: Yes is heard at frame 70" grep -q "^70 Play OptionSelect$" "$work/keys/cues.txt"

tga_pixel() { # FILE X Y: the pixel's "R G B" (32-bit, top-left origin as the game writes it)
    local w
    w=$(od -An -tu2 -j12 -N2 "$1" | tr -d ' ')
    od -An -tu1 -j$((18 + 4 * ($3 * w + $2))) -N3 "$1" | awk '{ print $3, $2, $1 }'
}
in_range() { # "R G B" RMIN RMAX GMIN GMAX BMIN BMAX
    awk -v p="$1" -v a="$2" -v b="$3" -v c="$4" -v d="$5" -v e="$6" -v f="$7" \
        'BEGIN { split(p, x, " "); exit !(x[1] >= a && x[1] <= b && x[2] >= c && x[2] <= d && x[3] >= e && x[3] <= f) }'
}
red_pixels() { # FILE: how many pixels are ladybug-shell red
    od -An -v -tu1 -w4 -j18 "$1" | awk '$3 > 160 && $2 < 70 && $1 < 70 { n++ } END { print n + 0 }'
}
# The title image's banner (0x5A1E2A) lies behind the menu's top, left of
# the lettering; the box's panel lies over the screen's middle (brown, 50..80 red).
banner=$(tga_pixel "$work/keys/shot30.tga" 20 150)
box=$(tga_pixel "$work/keys/shot55.tga" 320 200)
check "keys: the title banner shows behind the menu (got $banner)" in_range "$banner" 74 106 14 46 26 58
# The menu as it opens, before any key, by each entry's contrast on the
# title movie: New (its band y 309..329) lit in white, far above 10:1;
# Continue and Load (no saves) faint, below 3:1; Options grey that reads at
# better than 4.5:1.
new_lit=$(contrast "$work/keys/shot3.tga" 250 309 390 329)
continue_faint=$(contrast "$work/keys/shot3.tga" 250 290 390 309)
load_faint=$(contrast "$work/keys/shot3.tga" 250 331 390 350)
options_ratio=$(contrast "$work/keys/shot3.tga" 250 351 390 371)
check "keys: the menu opens with New lit (got $new_lit / 10)" test "$new_lit" -ge 100
check "keys: Continue and Load look unselectable (got $continue_faint, $load_faint / 10)" \
    bash -c "test $continue_faint -lt 30 && test $load_faint -lt 30"
check "keys: Options reads at 4.5:1 or better (got $options_ratio / 10)" test "$options_ratio" -ge 45
check "keys: the confirmation box covers the middle (got $box)" \
    awk -v p="$box" 'BEGIN { split(p, c, " "); exit !(c[1] >= 40 && c[1] <= 100 && c[1] > c[3]) }'

for name in story walk; do
    check "$name: New loads the first story level" grep -q '^dumkin: level "Ch00_SlumberField" loaded' "$work/$name/out.txt"
done
check "story: Escape pauses with three ladybugs" grep -q "^dumkin: paused at frame 60, 3 ladybugs$" "$work/story/out.txt"
# Paused: the dialog frame's rim (0x8C5A2B) at the screen's left edge, and
# the ladybugs' red shells (0xD21E1E) once they have flown in: the frame's
# dark field dims the level to about half its brightness and hides the HUD,
# so no pixel of the level reaches that red.
rim=$(tga_pixel "$work/story/shot210.tga" 10 240)
check "story: the dialog frame's rim is drawn (got $rim)" in_range "$rim" 112 164 64 112 20 66
paused_red=$(red_pixels "$work/story/shot210.tga")
check "story: the ladybugs are drawn (got $paused_red shell-red pixels)" test "$paused_red" -ge 60
check "story: Exit, Yes leaves the level for the main menu" \
    grep -q -E "^dumkin: front end state 10 -> 5 at frame 2[5-9][0-9]$" "$work/story/out.txt"
check "story: the resume takes the ladybugs" \
    grep -q -E "^dumkin: resumed at frame 2[5-9][0-9], 0 ladybugs$" "$work/story/out.txt"
after_exit=$(tga_pixel "$work/story/shot300.tga" 20 150)
check "story: the menu after Exit shows over the title banner (got $after_exit)" in_range "$after_exit" 74 106 14 46 26 58
check "story: New after Exit loads the level again" \
    test "$(grep -c '^dumkin: level "Ch00_SlumberField" loaded' "$work/story/out.txt")" -eq 2
check "story: the figures name both loads' level" \
    bash -c "grep -q '^dumkin:   level load 1 of \"Ch00_SlumberField\"' '$work/story/out.txt' && grep -q '^dumkin:   level load 2 of \"Ch00_SlumberField\"' '$work/story/out.txt'"
check "story: the second Exit leads to the main menu too" \
    test "$(grep -c -E '^dumkin: front end state 10 -> 5 at frame' "$work/story/out.txt")" -eq 2
# The hint the dream shows on the way, white over its band: far better than
# 4.5:1 against the band behind it.
hint=$(contrast "$work/walk/shot120.tga" 180 360 460 380)
check "walk: the hint on the way reads clearly (got $hint / 10)" test "$hint" -ge 45
check "walk: the exit trigger ends the level (state 29)" \
    grep -q -E "^dumkin: front end state 10 -> 29 at frame" "$work/walk/out.txt"

# white_in FILE X0 Y0 X1 Y1: the white pixels (every channel above 230) of
# the box, in the text's colour.
white_in() {
    tga_pixels "$1" | awk -v x0="$2" -v y0="$3" -v x1="$4" -v y1="$5" \
        '$1 >= x0 && $1 < x1 && $2 >= y0 && $2 < y1 && $3 > 230 && $4 > 230 && $5 > 230 { n++ } END { print n + 0 }'
}
# The note's band under the options panel: virtual (0, 384)-(640, 414) of the
# layout centred in the window.
for size in "${hint_sizes[@]}"; do
    w=${size% *}
    h=${size#* }
    x0=$(((w - 640) / 2))
    y0=$(((h - 480) / 2 + 384))
    run="$work/hint$w"
    check "hint$w: Escape on the options is refused" grep -q "^50 Play OptionCancel$" "$run/cues.txt"
    note=$(white_in "$run/shot55.tga" "$x0" "$y0" $((x0 + 640)) $((y0 + 30)))
    check "hint$w: the note shows under the panel in the layout (got $note white pixels)" test "$note" -ge 60
    gone=$(white_in "$run/shot75.tga" "$x0" "$y0" $((x0 + 640)) $((y0 + 30)))
    check "hint$w: the audio screen opened over the options shows no note (got $gone white pixels)" test "$gone" -eq 0
done
# The controls menu's entries' words, lit white: Keyboard (virtual y 200..225),
# Gamepad (260..285), Done (320..345).
entries() {
    local band
    for band in "200 225" "260 285" "320 345"; do
        white_in "$1" 250 ${band% *} 400 ${band#* } | awk '{ printf "%s", ($1 >= 15 ? "1" : "0") }'
    done
}
lit=$(entries "$work/clickplace/shot195.tga")
check "clickplace: back from the pad page Gamepad is lit (Keyboard, Gamepad, Done: $lit)" test "$lit" = "010"
lit=$(entries "$work/clickplace/shot210.tga")
check "clickplace: Down goes on from Gamepad, the entry the click chose, to Done (got $lit)" test "$lit" = "001"
lit=$(entries "$work/clickbeside/shot150.tga")
check "clickbeside: back from the key page, the pointer beside, Keyboard is lit (Keyboard, Gamepad, Done: $lit)" \
    test "$lit" = "100"
lit=$(entries "$work/clickbeside/shot180.tga")
check "clickbeside: Down goes on from Keyboard to Gamepad (got $lit)" test "$lit" = "010"
check "walk: the main menu follows" grep -q -E "^dumkin: front end state 29 -> " "$work/walk/out.txt"
# The audio screen's subtitles box (virtual 150, 220, 290 x 30): its skin's
# bar, greener than the panel, is shorter than the box; its grey label
# (lighter than 110) lies in the middle of the bar, not hanging off its foot.
label=$(tga_pixels "$work/audio/shot70.tga" | awk '
    $1 == 300 && $2 >= 226 && $2 < 276 && $4 > $3 + 5 { if (!t) t = $2; b = $2 }
    $1 >= 165 && $1 < 265 && $2 >= 226 && $2 < 276 && $3 > 110 && $4 > 110 && $5 > 110 { s += $2; n++ }
    END { if (n && t) printf "%d %d\n", 2 * s / n, t + b; else print "none" }')
check "audio: the subtitles label is centred on its bar (label, bar middles x2: ${label:-none})" \
    awk -v p="$label" 'BEGIN { split(p, c, " "); d = c[1] - c[2]; exit !(p != "none" && d <= 4 && d >= -4) }'
check "pageturn: the page turn's movie starts at once" grep -q "^dumkin: front end state 20 -> 17 at frame 0$" "$work/pageturn/out.txt"
check "pageturn: it plays for its frames, then the level's start follows" \
    grep -q -E "^dumkin: front end state 17 -> 20 at frame [1-9][0-9]+$" "$work/pageturn/out.txt"
check "pageturn: the state after the page turn" grep -q -E "^dumkin: front end state 20 -> 19 at frame" "$work/pageturn/out.txt"
check "pageturn: the chapter's level follows" grep -q '^dumkin: level "Ch01_Quillstead" loaded' "$work/pageturn/out.txt"
# The level select: opened from the main menu (state 7, waiting in 8), the
# held Return's release chooses nothing, the later one leaves for the level.
check "select: Select Level opens the level select" \
    grep -q -E "^dumkin: front end state 6 -> 7 at frame 40$" "$work/select/out.txt"
check "select: the level select waits for a choice" grep -q -E "^dumkin: front end state 7 -> 8 at frame 4[0-9]$" "$work/select/out.txt"
check "select: Return's release chooses" grep -q -E "^dumkin: front end state 8 -> 10 at frame 72$" "$work/select/out.txt"
check "select: the chosen level (the list's second) loads" \
    grep -q '^dumkin: level "Wilds" loaded' "$work/select/out.txt"
# Its frame: black, the white arrow on the cursor's row (virtual 32, 248)
# and the white rows of the list.
bright_in() { # FILE X0 Y0 X1 Y1: the text's lit pixels there (above 140 in every channel)
    tga_pixels "$1" | awk -v a="$2" -v b="$3" -v c="$4" -v d="$5" \
        '$1 >= a && $1 <= c && $2 >= b && $2 <= d && $3 > 140 && $4 > 140 && $5 > 140 { n++ } END { print n + 0 }'
}
black=$(tga_pixel "$work/select/shot65.tga" 320 460)
check "select: the screen is black (got $black)" in_range "$black" 0 8 0 8 0 8
check "select: the arrow on the cursor's row" test "$(bright_in "$work/select/shot65.tga" 30 244 54 264)" -ge 10
check "select: the list's rows beside it" test "$(bright_in "$work/select/shot65.tga" 56 230 200 390)" -ge 200
check "select: nothing drawn left of the arrow's column" test "$(bright_in "$work/select/shot65.tga" 0 100 28 470)" -eq 0

# The chapters' own files: the sample's are whole; a negative count, a
# missing string table, an id without text and a summary of damaged bytes
# are named line by line.
check "chapter check: the sample's chapter files" "$tool" chapter check "$work/data"
bad_dir="$work/bad-chapter"
mkdir -p "$bad_dir/Levels/Ch00_SlumberField" "$bad_dir/common/strings/ENG"
printf '[ ItemCounts : 1 ]\n{ TreasureChestsCount:d CouragePtsCount:d MainQuestCount:d TotalSPThisLevel:d }\n-2 0 1 0\n' \
    > "$bad_dir/Levels/Ch00_SlumberField/summary.txt"
printf '[ strings : 1 ]\n{ StringID:s }\n"IDS_NOWHERE"\n' > "$bad_dir/common/strings/ENG/CH_01_Quillstead_Info.info"
"$tool" chapter check "$bad_dir" > "$work/bad-chapter.txt" 2>&1
status=$?
check "chapter check: a bad folder fails (status $status)" test "$status" -eq 1
check "chapter check: the negative count" grep -q "summary.txt: .*TreasureChestsCount is -2" "$work/bad-chapter.txt"
check "chapter check: the missing string table" grep -q "CH_01_Quillstead_Info.bin: missing" "$work/bad-chapter.txt"
cp "$work/data/common/strings/ENG/CH_01_Quillstead_Info.bin" "$bad_dir/common/strings/ENG/"
"$tool" chapter check "$bad_dir" > "$work/bad-chapter.txt" 2>&1
check "chapter check: an id without text" grep -q 'has no text for the id "IDS_NOWHERE"' "$work/bad-chapter.txt"
# A summary of damaged bytes is no summary: the game's reader refuses it.
head -c 64 /dev/zero | tr '\000' '\377' > "$bad_dir/Levels/Ch00_SlumberField/summary.txt"
"$tool" chapter check "$bad_dir" > "$work/bad-chapter.txt" 2>&1
check "chapter check: a summary of 0xFF bytes" \
    grep -q 'summary.txt: the game.s reader says: .*holds no "ItemCounts" section' "$work/bad-chapter.txt"

# Malformed recorded-run switches: status 2 and one line naming the switch.
cd "$work"
bad() { # DESCRIPTION LINE-REGEX SWITCHES...
    local what=$1 line=$2
    shift 2
    timeout 60 "$game" "$@" > /dev/null 2> "$work/bad.txt"
    local status=$?
    check "$what: status 2 (got $status)" test "$status" -eq 2
    check "$what: says why" grep -q -E "$line" "$work/bad.txt"
}
bad "frames out of order" "^dumkin: /keys: " /keys "5:KBD_UP/3:"
bad "no such key" "^dumkin: /keys: .*no key" /keys "0:KBD_NOPE"
bad "state out of range" "^dumkin: /frontend takes a state" /frontend 99
bad "shots without capture" "^dumkin: /shots needs /capture" /keys "0:" /shots 5
bad "frontend with level" "^dumkin: /frontend and /level" /frontend 5 /level Hamlet

if [ "$fail" -ne 0 ]; then
    for name in keys pad pointer story walk pageturn select; do
        echo "--- $name (last lines)"
        tail -8 "$work/$name/out.txt"
        grep -E "^dumkin|Error" "$work/$name/err.txt" | tail -5
    done
fi
exit $fail
