#!/usr/bin/env bash
# Runs the real program headless in the dream level "Ch00_SlumberField" with
# recorded device input: the I key opens the inventory (captured: the cursor
# on the antidote's cell in green), the page keys walk the pause pages round
# their ring (summary, options, quest log, inventory, summary), Escape
# resumes (in a run beside it the arrow keys, which move between a page's
# controls, leave the page as it is); the two quest items by the start are
# picked up;
# use at the altar opens the quest-item pop-up (captured: its panels and the
# two items, the name under the cursor readable), Down and Up are heard and
# leave the player standing, and Return hands the crystal to the altar,
# which takes it; a few steps aside the potions are picked up. The
# pointer rests off the pages throughout: the keys act all the same. The run
# ends on its frame count with the inventory open again: the pause is closed
# and the run ends. Beside it, runs with no frame count: EXIT while paused
# ends the program at once (status 0), and a run left paused after its last
# step ends 600 frames later with status 1. Another run walks the settings
# screens under the pause options: Escape on the audio page goes back to the
# options (the game stays paused); on the controls menu and the keyboard
# binding screen, which only Done leaves, it is refused and the screen says
# so (captured, at 640 x 480 and 800 x 600: the note in the screens' 640 x
# 480 layout in the window's middle); moving the focus there is heard. Escape on the exit
# confirmation ("Leave the level?") answers No: the box closes over the
# pause options, which stay open and answer the next key; leaving the video
# screen by Escape is heard, and so are the focus moves on it and on the
# options after it. The pop-up's band names its keys (captured). At
# 640 x 480, 800 x 600 and 1024 x 768 (captured) the exit box hides the
# options' entry behind it, the video screen's gamma picture lies beside
# its slider, as the screens' controls are placed, and the ladybugs fly over
# the options page where and as large as at 640 x 480; at 1024 x 768 the
# pop-up's band still names its keys.
# Usage: dumkin_pause_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"

# The pointer rests off the page, in the screen's corner; the level's logic
# stands still while paused, the pickups come at once after.
keys="0:POINTER=5x5/10:KBD_I/12:/30:KBD_NEXT/32:/50:KBD_NEXT/52:/70:KBD_NEXT/72:/90:KBD_NEXT/92"
keys="$keys:/110:KBD_NEXT/112:/130:KBD_ESCAPE/132:/134:KBD_A/150:/160:PC_BTN_3/162:/190:KBD_DOWN/192:/200:KBD_UP/202"
keys="$keys:/210:KBD_RETURN/212:/230:KBD_A/270:/370:KBD_I/372:"
# Escape pauses; after the ladybugs, Down to Audio, Return; Escape; Down four
# times to Controls, Return; Escape; Return on Keyboard; Escape; Up, Down
# and Done; Down twice and Done on the controls menu; Escape resumes.
settings="0:POINTER=5x5/10:KBD_ESCAPE/12:/170:KBD_DOWN/172:/180:KBD_RETURN/182:/200:KBD_ESCAPE/202:/210:KBD_DOWN/212"
settings="$settings:/214:KBD_DOWN/216:/218:KBD_DOWN/220:/222:KBD_DOWN/224:/230:KBD_RETURN/232:/250:KBD_ESCAPE/252"
settings="$settings:/270:KBD_RETURN/272:/290:KBD_ESCAPE/292:/300:KBD_UP/302:/306:KBD_DOWN/308:/312:KBD_RETURN/314"
settings="$settings:/330:KBD_DOWN/332:/334:KBD_DOWN/336:/340:KBD_RETURN/342:/360:KBD_ESCAPE/362:"
# The arrow keys move between a page's controls and leave the page as it
# is; Page Down and Page Up turn it: Right twice, Page Down, Left, Page Up.
arrows="0:POINTER=5x5/10:KBD_I/12:/30:KBD_RIGHT/32:/50:KBD_RIGHT/52:/70:KBD_NEXT/72:/90:KBD_LEFT/92:/110:KBD_PRIOR/112"
arrows="$arrows:/130:KBD_ESCAPE/132:"
# Escape pauses; Return on Exit opens the box, Escape answers it, Down moves
# to Audio on the options, Escape resumes.
exitbox="0:POINTER=5x5/10:KBD_ESCAPE/12:/170:KBD_RETURN/172:/190:KBD_ESCAPE/192:/210:KBD_DOWN/212:/230:KBD_ESCAPE/232:"
# Escape pauses; Down twice to Video, Return; Up on the video screen (from
# Done to Restore default), Escape leaves it; Down on the options again,
# Escape resumes.
video="0:POINTER=5x5/10:KBD_ESCAPE/12:/170:KBD_DOWN/172:/174:KBD_DOWN/176:/180:KBD_RETURN/182:/200:KBD_UP/202"
video="$video:/220:KBD_ESCAPE/222:/240:KBD_DOWN/242:/260:KBD_ESCAPE/262:"
# In larger windows: Escape pauses (the options page captured at 160, its
# ladybugs all flown in); Return on Exit opens the box (captured
# at 180), Escape answers it; Down twice to Video, Return (captured at 230);
# the run ends in the pause. At 640 x 480 the exitbox and video runs capture
# the same screens.
layout="0:POINTER=5x5/10:KBD_ESCAPE/12:/170:KBD_RETURN/172:/190:KBD_ESCAPE/192:/200:KBD_DOWN/202:/204:KBD_DOWN/206"
layout="$layout:/210:KBD_RETURN/212:"
# A step left to the altar, use: the pop-up (captured at 50).
popup="0:POINTER=5x5/10:KBD_A/26:/36:PC_BTN_3/38:/60:EXIT"
sizes=("640 480" "800 600" "1024 768")
rows=(
    "exitbox|/level Ch00_SlumberField /keys $exitbox /frames 300 /shots 160,180 /capture {W}/shot /cues {W}/cues.txt"
    "video|/level Ch00_SlumberField /keys $video /frames 300 /shots 195 /capture {W}/shot /cues {W}/cues.txt"
    "pause|/level Ch00_SlumberField /keys $keys /frames 380 /shots 20,175 /capture {W}/shot /cues {W}/cues.txt"
    "exit|/level Ch00_SlumberField /keys 0:/10:KBD_I/12:/40:EXIT"
    "left|/level Ch00_SlumberField /keys 0:/10:KBD_I/12:"
    "settings|/level Ch00_SlumberField /keys $settings /frames 400 /shots 255,295 /capture {W}/shot /cues {W}/cues.txt"
    "settings800|/level Ch00_SlumberField /size 800 600 /keys $settings /frames 400 /shots 255,295 /capture {W}/shot"
    "arrows|/level Ch00_SlumberField /keys $arrows /frames 160"
    "popup1024|/level Ch00_SlumberField /size 1024 768 /keys $popup /shots 50 /capture {W}/shot"
)
for size in "${sizes[@]:1}"; do
    rows+=("layout${size% *}|/level Ch00_SlumberField /size $size /keys $layout /frames 235 /shots 160,180,230 /capture {W}/shot")
done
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
arrow_pages=$(sed -n -E 's/^dumkin: pause page (IDS_[A-Z]+)_SCREEN at frame ([0-9]+)$/\1@\2/p' "$work/arrows/out.txt" | tr '\n' ' ')
check "the arrow keys leave the page, Page Down and Page Up turn it (got $arrow_pages)" \
    test "$arrow_pages" = "IDS_INVENTORY@10 IDS_SUMMARY@70 IDS_INVENTORY@110 "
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
# The pop-up's panels: the portrait frame and the text panel (dark plum,
# 0x302438) over the lower middle of the frame; the name under the cursor
# (row 0, white) reads on it far better than 4.5:1.
panel=$(tga_pixels "$work/pause/shot175.tga" | awk '$1 >= 250 && $1 < 540 && $2 >= 380 && $2 < 420 && $3 >= 36 && $3 <= 60 && $4 >= 24 && $4 <= 48 && $5 >= 44 && $5 <= 68 { n++ } END { print n + 0 }')
check "the pop-up's text panel is drawn (got $panel pixels)" test "$panel" -ge 5000
name=$(contrast "$work/pause/shot175.tga" 251 318 519 340)
check "the pop-up's item name reads on its panel (got $name / 10)" test "$name" -ge 45
# The pop-up's Down and Up choose an item and leave the player where he
# stood (he stops at frame 150, after the turn; the next stop is after the
# walk aside, from frame 230).
moved=$(sed -n -E 's/^dumkin: frame (1[6-9][0-9]|2[0-2][0-9]): player stands at .*/\1/p' "$out" | tr '\n' ' ')
check "the pop-up's arrows do not move the player${moved:+ (he stopped at frames $moved)}" test -z "$moved"
check "Down and Up move the cursor" test "$(grep -c -E '^(190|200) Play CursorMove$' "$cues")" -eq 2
check "Return hands the crystal over" grep -q -E '^dumkin: frame [0-9]+: trigger "DreamAltar" takes Morghast Crystal$' "$out"
check "the pop-up closes" grep -q "^dumkin: quest-item pop-up closes at frame 210$" "$out"
check "the altar takes it without complaint" bash -c "! grep -q 'QuestItemFailure' '$cues'"
# The band under the pop-up's panels (virtual rows 428..456) names its keys:
# white lettering on the dark band, reading far better than 4.5:1.
keys_band=$(tga_pixels "$work/pause/shot175.tga" | awk '$2 >= 430 && $2 < 454 && $3 > 230 && $4 > 230 && $5 > 230 { n++ } END { print n + 0 }')
check "the pop-up names its keys (got $keys_band white pixels in its band)" test "$keys_band" -ge 200
band=$(contrast "$work/pause/shot175.tga" 0 430 640 454)
check "the pop-up's keys read on their band (got $band / 10)" test "$band" -ge 45

# At 1024 x 768 the band sits at the screen's foot (rows 718..742) and still
# names the keys.
check "popup1024: the run exits 0 (status $(cat "$work/popup1024/status"))" test "$(cat "$work/popup1024/status")" -eq 0
check "popup1024: the pop-up opens" grep -q "^dumkin: quest-item pop-up opens at frame 36 with 2 items$" \
    "$work/popup1024/out.txt"
keys_band=$(tga_pixels "$work/popup1024/shot50.tga" | awk '$2 >= 718 && $2 < 742 && $3 > 230 && $4 > 230 && $5 > 230 { n++ } END { print n + 0 }')
check "popup1024: the pop-up names its keys (got $keys_band white pixels in its band)" test "$keys_band" -ge 200

# The screens at each size, placed as their controls are: the 640 x 480
# screen's middle at the window's. The exit box (300 x 200, centred) is
# opaque up to its rim: no light pixel of the options' Exit entry behind it
# in its top strip (the rows between its rim and its gradient). The video
# screen's gamma picture (200 x 150 at (416, 96) of the 640 x 480 screen)
# shows its red, green and blue bars beside the slider.
colour_near() { # "R G B" "R G B": the first colour (a probe's) within 40 of the second on each channel
    awk -v p="$1" -v c="$2" 'BEGIN { n = split(p, g, " "); split(c, e, " ")
        for (i = 1; i <= 3; i++) { d = g[i] - e[i]; if (d < -40 || d > 40) bad = 1 }
        exit !(n == 3 && !bad) }'
}
for size in "${sizes[@]}"; do
    w=${size% *}
    h=${size#* }
    box="$work/exitbox/shot180.tga"
    video="$work/video/shot195.tga"
    if [ "$w" != 640 ]; then
        dir="$work/layout$w"
        box="$dir/shot180.tga"
        video="$dir/shot230.tga"
        grep -E "^dumkin: (pause page|paused|resumed)" "$dir/out.txt"
        check "layout $size: the run exits 0 (status $(cat "$dir/status"))" test "$(cat "$dir/status")" -eq 0
        check "layout $size: the exit box and the video screen open" bash -c "grep -q '^dumkin: pause page IDS_MESSAGE at frame 170$' '$dir/out.txt' &&
            grep -q '^dumkin: pause page IDS_FE_OPTIONS_VIDEO_SCREEN at frame 210$' '$dir/out.txt'"
    fi
    top=$((h / 2 - 100))
    seen=$(tga_pixels "$box" | awk -v x0=$((w / 2 - 100)) -v x1=$((w / 2 + 100)) -v y0=$((top + 4)) -v y1=$((top + 16)) \
        '$1 >= x0 && $1 < x1 && $2 >= y0 && $2 < y1 && ($3 > 80 || $4 > 80 || $5 > 80) { n++ } END { print n + 0 }')
    check "layout $size: nothing shows through the exit box's top (got $seen light pixels)" test "$seen" -eq 0
    x=$((w / 2 + 96))
    y=$((h / 2 - 144 + 130))
    for bar in "30 200 50 40" "100 50 170 70" "170 50 80 190"; do
        read -r dx r g b <<< "$bar"
        got=$(probe "$video" $((x + dx)) $y)
        check "layout $size: the gamma picture's bar at $((x + dx)),$y (got $got)" colour_near "$got" "$r $g $b"
    done
done

# The ladybugs over the options page (their red shells, (210, 30, 30), in
# the page's field, inside the frame's rim): at each size they fly where
# they fly at 640 x 480 and as large, the 640 x 480 screen's middle at the
# window's. Shells "X Y", relative to the 640 x 480 screen's corner:
shells() { # SHOT W H
    tga_pixels "$1" | awk -v ox=$(($2 / 2 - 320)) -v oy=$(($3 / 2 - 240)) '$1 >= ox + 14 && $1 < ox + 626 &&
        $2 >= oy + 14 && $2 < oy + 466 && $3 >= 170 && $4 <= 80 && $5 <= 80 { print $1 - ox, $2 - oy }'
}
shells "$work/exitbox/shot160.tga" 640 480 > "$work/shells640.txt"
check "layout 640 480: the ladybugs fly over the page (got $(wc -l < "$work/shells640.txt") shell pixels)" \
    test "$(wc -l < "$work/shells640.txt")" -ge 60
for size in "${sizes[@]:1}"; do
    w=${size% *}
    shells "$work/layout$w/shot160.tga" "$w" "${size#* }" > "$work/shells$w.txt"
    # Its shell pixels, those within 2 pixels of one at 640 x 480, and the
    # count at 640 x 480.
    read -r n near base < <(awk 'NR == FNR { a[$1 "," $2] = 1; base++; next } { n++
        for (dx = -2; dx <= 2; dx++) for (dy = -2; dy <= 2; dy++) if ((($1 + dx) "," ($2 + dy)) in a) { near++; next } }
        END { print n + 0, near + 0, base + 0 }' "$work/shells640.txt" "$work/shells$w.txt")
    check "layout $size: the ladybugs lie in the page as at 640 x 480 ($near of $n shell pixels by one there)" \
        test "$n" -gt 0 -a "$((near * 10))" -ge "$((n * 9))"
    check "layout $size: and are as large ($n shell pixels, $base at 640 x 480)" \
        test "$((n * 4))" -ge "$((base * 3))" -a "$((n * 3))" -le "$((base * 4))"
done

out="$work/exitbox/out.txt"
cues="$work/exitbox/cues.txt"
grep -E "^dumkin: (pause page|paused|resumed)" "$out"
check "exitbox: the run exits 0 (status $(cat "$work/exitbox/status"))" test "$(cat "$work/exitbox/status")" -eq 0
check "exitbox: Return on Exit opens the box" grep -q "^dumkin: pause page IDS_MESSAGE at frame 170$" "$out"
check "exitbox: Escape closes it over the options" grep -q "^dumkin: pause page IDS_OPTIONS_SCREEN at frame 190$" "$out"
check "exitbox: Escape on the box does not resume the game" bash -c "! grep -q '^dumkin: resumed at frame 19[0-9],' '$out'"
check "exitbox: it answers the box" grep -q -E "^190 Play VendorScreen_PopUpOff$" "$cues"
check "exitbox: the options stay open and answer Down" grep -q -E "^210 Play CursorMove$" "$cues"
check "exitbox: Escape on the options then resumes" grep -q "^dumkin: resumed at frame 230, 0 ladybugs$" "$out"
check "exitbox: the level is not left" bash -c "! grep -q -E '^dumkin: front end state' '$out'"

out="$work/video/out.txt"
cues="$work/video/cues.txt"
check "video: the run exits 0 (status $(cat "$work/video/status"))" test "$(cat "$work/video/status")" -eq 0
check "video: Return opens the video screen" grep -q "^dumkin: pause page IDS_FE_OPTIONS_VIDEO_SCREEN at frame 180$" "$out"
check "video: the focus move on it is heard" grep -q -E "^200 Play CursorMove$" "$cues"
check "video: leaving it by Escape is heard" grep -q -E "^220 Play OptionCancel$" "$cues"
check "video: Escape leads back to the options" grep -q "^dumkin: pause page IDS_OPTIONS_SCREEN at frame 220$" "$out"
check "video: the next move on the options is heard" grep -q -E "^240 Play CursorMove$" "$cues"
check "video: Escape on the options resumes" grep -q "^dumkin: resumed at frame 260, 0 ladybugs$" "$out"

out="$work/settings/out.txt"
cues="$work/settings/cues.txt"
grep -E "^dumkin: (pause page|paused|resumed)" "$out"
check "settings: the run exits 0 (status $(cat "$work/settings/status"))" test "$(cat "$work/settings/status")" -eq 0
check "settings: Escape on the audio page goes back to the options" \
    bash -c "grep -q '^dumkin: pause page IDS_OPTIONS_AUDIO_SCREEN at frame 180$' '$out' && grep -q '^dumkin: pause page IDS_OPTIONS_SCREEN at frame 200$' '$out'"
check "settings: the game stays paused through the settings screens" \
    bash -c "! grep -q -E '^dumkin: resumed at frame ([0-2][0-9][0-9]|3[0-5][0-9])' '$out'"
check "settings: Done, Done and Escape on the pause options resume it" grep -q "^dumkin: resumed at frame 360, 0 ladybugs$" "$out"
check "settings: Escape is refused on the controls menu and the binding screen" \
    test "$(grep -c -E '^(250|290) Play OptionCancel$' "$cues")" -eq 2
check "settings: the binding screen's focus move is heard" grep -q -E "^300 Play CursorMove$" "$cues"
# The note under the controls menu's panel (virtual y 384..414) and over the
# binding screen's title (2..32), white on the dark pause frame, in the
# layout centred in the window.
# note_in FILE SIZE TOP: the white pixels of the virtual band (0, TOP)-(640, TOP + 30).
note_in() {
    local w=${2% *} h=${2#* }
    tga_pixels "$1" | awk -v x0=$(((w - 640) / 2)) -v y0=$(((h - 480) / 2 + $3)) \
        '$1 >= x0 && $1 < x0 + 640 && $2 >= y0 && $2 < y0 + 30 && $3 > 230 && $4 > 230 && $5 > 230 { n++ } END { print n + 0 }'
}
for row in "settings|640 480" "settings800|800 600"; do
    IFS='|' read -r name size <<< "$row"
    hint_menu=$(note_in "$work/$name/shot255.tga" "$size" 384)
    hint_keys=$(note_in "$work/$name/shot295.tga" "$size" 2)
    check "$name: the controls menu says Done is the way back (got $hint_menu white pixels)" test "$hint_menu" -ge 60
    check "$name: so does the binding screen (got $hint_keys white pixels)" test "$hint_keys" -ge 60
done
# The binding screen's Done (its words on rows 447..463) lies inside the pause
# frame: the frame's gold inner edge runs below it, not through it.
gold=$(tga_pixels "$work/settings/shot295.tga" | awk '$1 >= 290 && $1 < 350 && $2 >= 440 && $2 < 466 && $3 > 200 && $4 > 160 && $5 < 90 { n++ } END { print n + 0 }')
check "settings: the binding screen's Done clears the frame's rim (got $gold gold pixels over it)" test "$gold" -eq 0

finish "$work/pause/out.txt" "$work/pause/err.txt" "$work/settings/out.txt" "$work/settings/err.txt" \
    "$work/exitbox/out.txt" "$work/exitbox/err.txt" "$work/video/out.txt" "$work/video/err.txt" \
    "$work/layout1024/out.txt" "$work/layout1024/err.txt"
