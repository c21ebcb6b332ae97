#!/usr/bin/env bash
# Runs the real program headless twice in the first story level
# ("Ch00_SlumberField"), with recorded device input and one config folder.
# Run 1 pauses; in the options the music goes down two steps (Done by the
# pointer); in the keyboard controls (Next, Jump's primary box, C, Done)
# Jump takes C and Toggle Ring gets Space; it leaves by Exit, Yes. The files
# it leaves pass `dumkin-data controls dump`: Jump on C, Toggle Ring on Space,
# the music at 80. Run 2 reads them: C makes the player jump, and its audio
# screen (captured) shows the music slider lower than the effects slider.
# From the front end (a config folder of its own), Options (captured: its
# entries read at 4.5:1 or better over its frame), Escape there refused with
# a note, Audio: the music one step down and Done; Controls, Keyboard
# (captured: the binding names read, Escape refused with a note) and Done
# with no change leave no control map file.
# Usage: dumkin_settings_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"

# Pointer targets at their middles on the 640 x 480 screen (the screens sit
# 16 pixels in): the pause audio screen's Done, the keyboard screen's Next,
# Jump's primary box on the second page and Done, the controls menu's Done.
audio_done="321x371"
next="516x366"
jump_box="356x179"
keys_done="326x455"
menu_done="326x331"
click() { # FRAME POINTER: move there, press the left button 6 frames later, let go 2 after
    echo "$1:POINTER=$2/$(($1 + 6)):POINTER=$2,MOUSE_BTN_L/$(($1 + 8)):POINTER=$2"
}
# New at 30; Escape pauses at 60 (the ladybugs fly in until about 200); Down
# to Audio, Return; two steps left on the music slider; Done. Down four times
# to Controls, Return, Return on Keyboard; Next, Jump's box, C, Done; the
# controls menu's Done; Exit, Left to Yes, Return; the main menu, then quit.
run1="0:/30:KBD_RETURN/32:/60:KBD_ESCAPE/62:/220:KBD_DOWN/222:/226:KBD_RETURN/228:/250:KBD_LEFT/252:/256:KBD_LEFT/258:"
run1="$run1/$(click 270 $audio_done)/290:KBD_DOWN/292:/294:KBD_DOWN/296:/298:KBD_DOWN/300:/302:KBD_DOWN/304:"
run1="$run1/310:KBD_RETURN/312:/330:KBD_RETURN/332:/$(click 350 $next)/$(click 370 $jump_box)/390:KBD_C/392:"
run1="$run1/$(click 400 $keys_done)/$(click 420 $menu_done)/450:KBD_RETURN/452:/460:KBD_LEFT/462:/470:KBD_RETURN/472:/520:EXIT"
# New; C held for ten frames in the level; paused, Audio (captured), Done;
# Exit, Yes; quit.
run2="0:/30:KBD_RETURN/32:/70:KBD_C/80:/120:KBD_ESCAPE/122:/280:KBD_DOWN/282:/286:KBD_RETURN/288:"
run2="$run2/$(click 310 $audio_done)/350:KBD_RETURN/352:/360:KBD_LEFT/362:/370:KBD_RETURN/372:/420:EXIT"

play_run() { # NAME SEQUENCE SHOTS
    mkdir -p "$work/$1"
    (cd "$work/data" && timeout 240 "$game" /keys "$2" /cues "$work/$1/cues.txt" /shots "$3" /capture "$work/$1/shot" \
        > "$work/$1/out.txt" 2> "$work/$1/err.txt")
    local status=$?
    check "$1: the run exits 0 (status $status)" test "$status" -eq 0
    check_data_log "$work/$1/err.txt"
    check "$1: New loads the first story level" grep -q '^dumkin: level "Ch00_SlumberField" loaded' "$work/$1/out.txt"
    check "$1: Exit, Yes leaves for the main menu" grep -q -E "^dumkin: front end state 10 -> 5 at frame" "$work/$1/out.txt"
}
# The front end: Down to Options (Load is not selectable without saves),
# Return; Return on Audio, Left, Down four times to Done, Return; Down three
# times to Controls, Return, Return on Keyboard, Return on Done. It runs beside
# the first story run.
front="0:/20:KBD_DOWN/22:/40:KBD_RETURN/42:/50:KBD_ESCAPE/52:/60:KBD_RETURN/62:/80:KBD_LEFT/82:/100:KBD_DOWN/102"
front="$front:/104:KBD_DOWN/106:/108:KBD_DOWN/110:/112:KBD_DOWN/114:/120:KBD_RETURN/122:/140:KBD_DOWN/142:/144:KBD_DOWN"
front="$front/146:/148:KBD_DOWN/150:/160:KBD_RETURN/162:/180:KBD_RETURN/182:/200:KBD_ESCAPE/202:/220:KBD_RETURN/222:/240:EXIT"
mkdir -p "$work/front/cfg" "$work/front/run"
chmod 700 "$work/front/run"
(cd "$work/data" && XDG_CONFIG_HOME="$work/front/cfg" XDG_RUNTIME_DIR="$work/front/run" timeout 240 "$game" \
    /keys "$front" /cues "$work/front/cues.txt" /shots 55,205 /capture "$work/front/shot" \
    > "$work/front/out.txt" 2> "$work/front/err.txt"
 echo $? > "$work/front/status") &
front_pid=$!
play_run run1 "$run1" 395
wait "$front_pid"
check "front: the run exits 0 (status $(cat "$work/front/status"))" test "$(cat "$work/front/status")" -eq 0
cues="$work/front/cues.txt"
check "front: the music slider's step" grep -q "^80 Play VolumeFader_SFX$" "$cues"
check "front: Audio's Done, Controls, Keyboard and its Done are accepted" \
    test "$(grep -c -E '^(120|160|180|220) Play OptionSelect$' "$cues")" -ge 4
music=$(od -An -tf4 -N4 "$work/front/cfg/The Dumkin Demo/AudioSettings.bin" | tr -d ' ')
check "front: the music at 90 (got $music)" test "$music" = "90"
check "front: Done with no change writes no control map" \
    test ! -e "$work/front/cfg/The Dumkin Demo/WembleControlSetup3.bin"
check "front: Escape is refused on the options menu and the binding screen" \
    test "$(grep -c -E '^(50|200) Play OptionCancel$' "$cues")" -eq 2
# The options menu: focused Audio (y 140..160), unfocused Video and Done;
# the note under its panel (y 384..414). The binding screen: a command
# name, a binding and a paging button; its note over the title (y 2..32).
shot="$work/front/shot55.tga"
for box in "Audio|280 140 370 160" "Video|280 172 370 192" "Done|280 322 370 342"; do
    ratio=$(contrast "$shot" ${box#*|})
    check "front: options menu: ${box%%|*} reads at 4.5:1 or better (got $ratio / 10)" test "$ratio" -ge 45
done
shot="$work/front/shot205.tga"
for box in "Move Forward|150 125 260 145" "Up|300 128 410 148" "Next|470 358 560 378"; do
    ratio=$(contrast "$shot" ${box#*|})
    check "front: binding screen: ${box%%|*} reads at 4.5:1 or better (got $ratio / 10)" test "$ratio" -ge 45
done
white() { # FILE Y0 Y1: white pixels across the rows
    tga_pixels "$1" | awk -v y0="$2" -v y1="$3" '$2 >= y0 && $2 < y1 && $3 > 230 && $4 > 230 && $5 > 230 { n++ } END { print n + 0 }'
}
check "front: the options menu says Done is the way back" test "$(white "$work/front/shot55.tga" 384 414)" -ge 60
check "front: so does the binding screen" test "$(white "$work/front/shot205.tga" 2 32)" -ge 60

cues="$work/run1/cues.txt"
check "run1: the music slider's two steps are heard" test "$(grep -c -E '^25[0-9] Play VolumeFader_SFX$' "$cues")" -eq 2
check "run1: the audio screen's Done" grep -q "^276 Play OptionSelect$" "$cues"
check "run1: Next, Jump's box and Done are accepted" \
    bash -c "grep -q '^356 Play OptionSelect$' '$cues' && grep -q '^376 Play OptionSelect$' '$cues' && grep -q '^406 Play OptionSelect$' '$cues'"

# The files the first run left, through the game's own readers.
config="$work/cfg/The Dumkin Demo"
"$tool" controls dump "$config/WembleControlSetup3.bin" > "$work/controls.txt" 2>&1
check "controls dump: the control map file is whole (status $?)" grep -q "^83 slots" "$work/controls.txt"
check "controls dump: 336 bytes" test "$(stat -c %s "$config/WembleControlSetup3.bin")" -eq 336
check "controls dump: Jump (slot 1) on C (203)" grep -q -E "^ +1 +203$" "$work/controls.txt"
check "controls dump: Toggle Ring (slot 20) on Space (214)" grep -q -E "^ +20 +214$" "$work/controls.txt"
music=$(od -An -tf4 -N4 "$config/AudioSettings.bin" | tr -d ' ')
check "AudioSettings.bin: the music at 80 (got $music)" test "$music" = "80"

play_run run2 "$run2" 300
check "run2: C makes the player jump" grep -q -E "^7[0-9] Play3D WembleJumpVox$" "$work/run2/cues.txt"
# The audio screen's sliders: the thumb (gold, 198 170 82) of music at 80
# ends left of the effects thumb at 100 (rows 105 and 140, pixels 444..466).
gold() { # FILE X Y: the pixel is the thumb's gold
    tga_pixels "$1" | awk -v x="$2" -v y="$3" '$1 == x && $2 == y { g = $3 > 180 && $4 > 150 && $5 < 150 } END { exit !g }'
}
not_gold() { test -f "$1" && ! gold "$@"; }
shot="$work/run2/shot300.tga"
check "run2: the audio screen is captured" test -f "$shot"
check "run2: the music thumb sits at 80" gold "$shot" 447 105
check "run2: the music thumb is not at 100" not_gold "$shot" 463 105
check "run2: the effects thumb sits at 100" gold "$shot" 463 140

finish "$work/run1/out.txt" "$work/run1/err.txt" "$work/run2/out.txt" "$work/run2/err.txt"
