#!/usr/bin/env bash
# Runs the real program on a real X server (Xvfb, no window manager) driven
# by xdotool, as a player has it on a desktop: moving the pointer onto the
# main menu's Options lights it (the cursor's sound), a click whose press
# and release come together opens it, a click opens the audio screen and
# dragging the music knob moves it (the fader's sound); after the pointer
# lit Options, the first Down returns to the entry the keys last reached
# (New Game), and two more reach Quit, whose Yes ends the program with
# status 0. The window's size is the device's, windowed and
# full screen with fresh settings. The save page at a pedestal by the
# pointer: the overwrite question opens on No (a Return keeps the save), and
# after No the page answers the pointer again (Save asks again, Cancel
# resumes). The key binding page by keys alone: from Done the arrows reach
# Next and Back; a waiting box that gets its own key stops waiting, so Down
# moves on instead of being bound; a new key binds and Done writes it. The
# X server going away ends the program at once with its figures and status 1.
# Another X client destroying the window ends it within seconds with its line,
# its settings written and status 1. A quick tap in the legal screen's first
# two seconds is dropped; one after them ends it. A key held past the X
# server's repeat delay is one press: a cursor move in a menu, one jump or
# one run in a level.
# Every wait is on the program's own report lines, with a time limit; keys
# after which nothing is reported come a second apart.
# Usage: dumkin_desktop_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
work=$(realpath "$work") # the programs run from the data folder
for tool_name in Xvfb xdotool xwininfo; do
    if ! command -v "$tool_name" > /dev/null; then
        echo "FAILED: $tool_name is not installed (scripts/packages.txt)"
        exit 1
    fi
done
export SDL_VIDEODRIVER=x11
unset DUMKIN_TEST_RUN

xservers=()
games=()
cleanup() {
    local p
    for p in "${games[@]}" "${xservers[@]}"; do
        kill -9 "$p" 2> /dev/null
    done
}
trap cleanup EXIT

# start_x VAR [OPTION...]: starts an X server of 1024 x 768 (with the
# options) on a free display and sets VAR to its number; false when none
# starts within 20 s.
start_x() {
    local file="$work/display-$1" var=$1 i
    shift
    rm -f "$file"
    Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp "$@" 9> "$file" > "$work/xvfb-$var.log" 2>&1 &
    xservers+=($!)
    eval "xpid_$var=$!"
    for i in $(seq 200); do
        if [ -s "$file" ]; then
            eval "$var=$(head -1 "$file")"
            return 0
        fi
        sleep 0.1
    done
    return 1
}
# wait_for FILE REGEX SECONDS [COUNT]: true once COUNT lines (1) of FILE match.
wait_for() {
    local i n
    for i in $(seq $(($3 * 10))); do
        n=$(grep -c -E "$2" "$1" 2> /dev/null)
        [ "${n:-0}" -ge "${4:-1}" ] && return 0
        sleep 0.1
    done
    return 1
}
# game NAME DISPLAY SWITCHES...: starts the program in $work/NAME (its own
# folders) on the display, at most 240 s; sets gpid. Its status goes to
# $work/NAME/status when it ends.
game() {
    local name=$1 display=$2 dir="$work/$1"
    shift 2
    mkdir -p "$dir/cfg" "$dir/share" "$dir/run"
    chmod 700 "$dir/run"
    (cd "$work/data" && DISPLAY=":$display" XDG_CONFIG_HOME="$dir/cfg" XDG_DATA_HOME="$dir/share" \
        XDG_RUNTIME_DIR="$dir/run" exec timeout 240 "$game" "$@" > "$dir/out.txt" 2> "$dir/err.txt") &
    gpid=$!
    games+=($gpid)
}
# ended NAME SECONDS: waits for the program to end; its status in $status.
# One a signal ended (a crash: timeout passes it on as 128 + its number) is
# named with its signal, and the end of its error output is shown.
ended() {
    local i
    for i in $(seq $(($2 * 10))); do
        if ! kill -0 "$gpid" 2> /dev/null; then
            wait "$gpid"
            status=$?
            if [ "$status" -gt 128 ]; then
                status="$status, ended by SIG$(kill -l $((status - 128)))"
                echo "--- $1 ended by a signal ($status); the end of its error output:"
                tail -5 "$work/$1/err.txt"
            fi
            return 0
        fi
        sleep 0.1
    done
    status=timeout
    return 1
}
# pointer X Y: moves the pointer there in small steps from where it is.
pointer() {
    local x y i
    read -r x y < <(xdotool getmouselocation | sed -E 's/x:([0-9]+) y:([0-9]+).*/\1 \2/')
    for i in 1 2 3 4 5 6 7 8; do
        xdotool mousemove $((x + ($1 - x) * i / 8)) $((y + ($2 - y) * i / 8))
        sleep 0.08
    done
}
# key NAME: a key pressed and held a moment, as fingers do.
key() {
    xdotool keydown "$1"
    sleep 0.3
    xdotool keyup "$1"
}
# The picture's size in a captured 32-bit TGA: "W H".
tga_size() { od -An -tu2 -j12 -N4 "$1" | awk '{ print $1, $2 }'; }

start_x disp || { echo "FAILED: no X server started"; exit 1; }
export DISPLAY=":$disp"

# 1. The pointer in the menus (the windowed size of the issue: 1024 x 768).
game mouse "$disp" /windowed /size 1024 768 /frontend 5 /cues "$work/mouse/cues.txt"
check "mouse: the main menu opens" wait_for "$work/mouse/out.txt" "front end state 5 -> 6" 180
sleep 0.5
xdotool mousemove 508 300
pointer 508 505
check "mouse: the pointer onto Options lights it (its sound is heard)" \
    wait_for "$work/mouse/cues.txt" "Play CursorMove$" 20
xdotool click 1
check "mouse: a quick click opens Options" wait_for "$work/mouse/out.txt" "front end state 6 -> 3" 20
# Audio, lit when Options opens, under the pointer; a quick click opens it.
pointer 517 294
xdotool click 1
check "mouse: a click opens the audio screen (its sound heard a second time)" \
    wait_for "$work/mouse/cues.txt" "Play OptionSelect$" 20 2
sleep 0.5
# The music knob: pressed on its thumb and dragged to the left.
pointer 652 249
xdotool mousedown 1
sleep 0.5
pointer 600 250
xdotool mouseup 1
check "mouse: dragging the music knob moves it (the fader's sound)" \
    wait_for "$work/mouse/cues.txt" "Play VolumeFader_SFX$" 20
kill -INT "$gpid"
ended mouse 60
check "mouse: Ctrl+C ends the program (status $status)" test "$status" = 0

# 2. After the pointer lit Options, the first Down returns to New Game, the
# cell the keys last reached (the dialog's navigation starts at its grid
# cursor), and two more reach Quit: Return asks, Left takes Yes, Return ends
# the program with status 0. Had the first Down gone on from Options, the
# third would find nothing below Quit and make no sound; had the mouse,
# still counted as moving, taken the pointer back to Options, the first
# would be lost.
game down "$disp" /windowed /size 1024 768 /frontend 5 /cues "$work/down/cues.txt"
check "down: the main menu opens" wait_for "$work/down/out.txt" "front end state 5 -> 6" 180
sleep 0.5
xdotool mousemove 508 300
pointer 508 505
check "down: the pointer lights Options" wait_for "$work/down/cues.txt" "Play CursorMove$" 20
# The hand leaves the mouse as it presses the key: a last small move on
# Options and the first Down at once, while the mouse still counts as moving.
xdotool mousemove 510 505
moves=1
for entry in "New Game" Options Quit; do
    key Down
    moves=$((moves + 1))
    check "down: Down reaches $entry" wait_for "$work/down/cues.txt" "Play CursorMove$" 20 "$moves"
done
key Return
check "down: Return on Quit asks first" wait_for "$work/down/cues.txt" "Play OptionSelect$" 20
sleep 0.5
key Left
check "down: Left takes Yes" wait_for "$work/down/cues.txt" "Play CursorMove$" 20 $((moves + 1))
key Return
ended down 60
check "down: Yes ends the program (status $status)" test "$status" = 0
check "down: no new game was started" bash -c "! grep -q 'front end state 6 -> 9' '$work/down/out.txt'"

# A save made at the dream's pedestal for part 4, headless, while part 3
# runs (nothing there waits on keys or the pointer, which a loaded machine
# could slow): New (30); turn right to face the pedestal (40-47), run to it
# (50-79), use it (85); Quick Save (95); the window's quit message (110).
ped="$work/pedestal"
mkdir -p "$ped/cfg" "$ped/share" "$ped/run"
chmod 700 "$ped/run"
(cd "$work/data" && SDL_VIDEODRIVER=offscreen XDG_CONFIG_HOME="$ped/cfg" XDG_DATA_HOME="$ped/share" \
    XDG_RUNTIME_DIR="$ped/run" timeout 240 "$game" /frontend 5 /frames 250 \
    /keys "0:/30:KBD_RETURN/32:/40:KBD_RIGHT/48:/50:KBD_UP/80:/85:KBD_RETURN/87:/95:KBD_RETURN/97:/110:EXIT" \
    > "$ped/out.txt" 2> "$ped/err.txt"
 echo $? > "$ped/status") &
ped_pid=$!

# 3. The window's size is the device's: windowed 640 x 480, and full screen
# with fresh settings (no window manager makes the window the screen's size).
# name | switches
for row in "windowed|/windowed /size 640 480" "fullscreen|"; do
    IFS='|' read -r name switches <<< "$row"
    # shellcheck disable=SC2086
    game "$name" "$disp" $switches /keys "0:/3000:EXIT" /shots 60 /capture "$work/$name/shot"
    if check "$name: frame 60 is captured" wait_for "$work/$name/out.txt" "^dumkin: program frame 60 captured" 180; then
        size=$(xwininfo -name "The Dumkin" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
        shot=$(tga_size "$work/$name/shot60.tga")
        check "$name: the picture ($shot) is the window's size ($size)" test "$shot" = "$size"
        [ "$name" = windowed ] && check "windowed: the window is 640 x 480 ($size)" test "$size" = "640 480"
    fi
    kill -INT "$gpid"
    ended "$name" 60
    check "$name: Ctrl+C ends the program (status $status)" test "$status" = 0
done

# 4. The save page by the pointer, at 1024 x 768: Continue brings the
# pedestal's save back with the player at the pedestal; Return uses it. A
# click chooses the save (502, 432), a click on Save (676, 300) asks "Save
# over this game?" with No lit: Return answers No and the save stays. The
# page answers the pointer again: Save asks again, a click on No (614, 432)
# answers, a click on Cancel (676, 342) resumes the game.
wait "$ped_pid"
check "save: the pedestal's save is made (status $(cat "$ped/status"))" \
    test "$(cat "$ped/status")" = 0 -a -f "$ped/share/The Dumkin Demo/Slumberfield - 1.dumkin"
mkdir -p "$work/save/share"
cp -r "$ped/share/The Dumkin Demo" "$work/save/share/"
save_file="$work/save/share/The Dumkin Demo/Slumberfield - 1.dumkin"
before=$(cksum < "$save_file")
xdotool mousemove 1000 750 # off the menu's entries
game save "$disp" /windowed /size 1024 768 /frontend 5 /cues "$work/save/cues.txt"
out="$work/save/out.txt"
check "save: the main menu opens" wait_for "$out" "front end state 5 -> 6" 180
sleep 0.5
key Up
key Return
check "save: Continue loads the dream" wait_for "$out" "^dumkin: first level frame" 120
sleep 1 # the level's first frames, the slowest, go by
key Return
check "save: use at the pedestal opens the save page" wait_for "$out" "^dumkin: pause page IDS_BUY_SALE_SCREEN at" 30
pointer 502 432
xdotool click 1
check "save: a click chooses the save" wait_for "$work/save/cues.txt" "Play OptionSelect$" 20 2
pointer 676 300
xdotool click 1
check "save: Save asks first" wait_for "$out" "^dumkin: pause page IDS_MESSAGE at" 20
key Return
check "save: Return on the question (No lit) goes back to the page" \
    wait_for "$out" "^dumkin: pause page IDS_BUY_SALE_SCREEN at" 20 2
check "save: No keeps the save as it was" test "$(cksum < "$save_file")" = "$before"
pointer 676 300
xdotool click 1
check "save: after No the page answers the pointer (Save asks again)" \
    wait_for "$out" "^dumkin: pause page IDS_MESSAGE at" 20 2
pointer 614 432
xdotool click 1
check "save: a click on No goes back to the page" wait_for "$out" "^dumkin: pause page IDS_BUY_SALE_SCREEN at" 20 3
pointer 676 342
xdotool click 1
check "save: a click on Cancel resumes the game" wait_for "$out" "^dumkin: resumed at frame" 20
check "save: the save is still as it was" test "$(cksum < "$save_file")" = "$before"
kill -INT "$gpid"
ended save 60
check "save: Ctrl+C ends the program (status $status)" test "$status" = 0

# 5. The key binding page by keys alone (fresh settings): Down to Options,
# Return; Down three times to Controls, Return; Return on Keyboard. From
# Done (page 1 of 6, where Back cannot be chosen): Up to Restore Defaults,
# Up to Turn Left's box, Up to Step Right's, Right to its second box, Down
# to Next; Return turns the page and Left reaches Back. Up four times to
# Jump's box; Return: it waits; Space, its own key, ends the wait and Down
# moves on to Attack's box (no binding). Return, X: Attack takes X; Down
# five times to Done, Return writes the file.
xdotool mousemove 1000 750
game keys "$disp" /windowed /size 1024 768 /frontend 5 /cues "$work/keys/cues.txt"
cues="$work/keys/cues.txt"
check "keys: the main menu opens" wait_for "$work/keys/out.txt" "front end state 5 -> 6" 180
sleep 0.5
# step KEY SOUND WHAT: the key, then one more SOUND is heard (CursorMove: the
# focus moved; OptionSelect: an accept).
step() {
    local n
    n=$(grep -c "Play $2$" "$cues" 2> /dev/null)
    key "$1"
    check "keys: $3" wait_for "$cues" "Play $2$" 20 $((${n:-0} + 1))
}
step Down CursorMove "Down reaches Options"
step Return OptionSelect "Return opens Options"
# The options menu's moves are not heard: with no sound to wait on, its keys
# come a second apart, so that a slow frame on a loaded machine cannot take
# two of them as one press.
for i in 1 2 3; do
    sleep 1
    key Down
done
sleep 1
step Return OptionSelect "Return opens Controls"
step Return OptionSelect "Return opens the keyboard page"
step Up CursorMove "Up from Done reaches Restore Defaults"
step Up CursorMove "Up reaches Turn Left's box (page 1 has no Back)"
step Up CursorMove "Up reaches Step Right's box"
step Right CursorMove "Right reaches Step Right's second box"
step Down CursorMove "Down reaches Next"
step Return OptionSelect "Return on Next turns the page"
step Left CursorMove "Left from Next reaches Back"
for row in Sneak Use Attack Jump; do step Up CursorMove "Up reaches $row's box"; done
# bind KEY: a key for the waiting box, a second apart from the keys around
# it (nothing is heard to wait on): the box waits for Return to be let go
# before it takes a key (one pressed as Return comes up is not taken).
bind() {
    sleep 1
    key "$1"
    sleep 1
}
step Return OptionSelect "Return on Jump's box: it waits for a key"
bind space
step Down CursorMove "Space (its own key) ends the wait: Down moves on to Attack's box"
step Return OptionSelect "Return on Attack's box: it waits for a key"
bind x
for row in Use Sneak Back "Restore Defaults" Done; do step Down CursorMove "Down reaches $row"; done
step Return OptionSelect "Return on Done"
kill -INT "$gpid"
ended keys 60
check "keys: Ctrl+C ends the program (status $status)" test "$status" = 0
"$tool" controls dump "$work/keys/cfg/The Dumkin Demo/WembleControlSetup3.bin" > "$work/keys/controls.txt" 2>&1
slot() { # SLOT: the input id a slot of the written file holds
    awk -v s="$1" '$1 == s && NF == 2 { print $2 }' "$work/keys/controls.txt"
}
check "keys: Done wrote the bindings: Attack (slot 5) on X (202; got $(slot 5))" test "$(slot 5)" = 202
check "keys: Jump (slot 1) kept Space (214; got $(slot 1))" test "$(slot 1)" = 214
check "keys: Move Back (slot 48) kept Down (365; got $(slot 48))" test "$(slot 48)" = 365

# 6. The X server goes away under a level run: the program ends at once
# with its figures and status 1.
start_x lost || { echo "FAILED: no second X server started"; exit 1; }
game lost "$lost" /level Hamlet /frames 100000
check "lost: the level loads" wait_for "$work/lost/out.txt" '^dumkin: level "Hamlet" loaded' 180
kill "$xpid_lost"
ended lost 60
check "lost: the program ends (status $status)" test "$status" = 1
check "lost: it says the display was lost" \
    grep -q "^The connection to the display :$lost was lost: the program ends.$" "$work/lost/err.txt"
check "lost: it prints its figures" grep -q "^dumkin: figures$" "$work/lost/out.txt"

# 5. Another X client destroys the window (full screen, fresh settings) while
# the legal screen shows: the program ends as at a lost display, within
# seconds, with its line, its settings written and status 1 (it ended inside
# Xlib's error handler, or waited there for good, with no settings written).
# The window goes past the screen's first two seconds, where its frames wait
# out their cap between reading the events and asking the window's size (a
# window gone then must not be taken for one of SDL's size and drawn in).
game gone "$disp" /keys "0:/3000:EXIT"
check "gone: the program starts" wait_for "$work/gone/out.txt" '^dumkin: legal screen shows$' 60
sleep 2.5
window=$(xdotool search --name "The Dumkin" | head -1)
xdotool windowclose "$window"
ended gone 10
check "gone: the program ends at once (status $status)" test "$status" = 1
check "gone: it says the window was destroyed" grep -q \
    "^The window on the display :$disp was destroyed by another program: the program ends.$" "$work/gone/err.txt"
check "gone: its settings are written" test -s "$work/gone/cfg/The Dumkin Demo/AudioSettings.bin" -a \
    -s "$work/gone/cfg/The Dumkin Demo/CameraSettings.bin"
check "gone: it prints its figures" grep -q "^dumkin: figures$" "$work/gone/out.txt"

# 7. The legal screen: a quick tap in its first two seconds is dropped, not
# kept for its first read after them (which would end it at once, by about
# 2.3 s); quick taps after them end it (one every half second from three
# seconds after the screen shows: the first counts, whatever time its frame
# takes).
game legal "$disp" /windowed /size 1024 768
check "legal: the program starts" wait_for "$work/legal/out.txt" '^dumkin: legal screen shows$' 60
xdotool mousemove 512 384
xdotool key Return
sleep 3
for i in $(seq 8); do
    grep -q '^dumkin: legal screen shown' "$work/legal/out.txt" && break
    xdotool key Return
    sleep 0.5
done
check "legal: a later tap ends it" wait_for "$work/legal/out.txt" '^dumkin: legal screen shown for' 20
shown=$(sed -n -E 's/^dumkin: legal screen shown for ([0-9.]+) s$/\1/p' "$work/legal/out.txt")
check "legal: the early tap is dropped, a later one counts (shown ${shown:-?} s)" \
    awk -v s="${shown:-0}" 'BEGIN { exit !(s >= 2.7 && s < 5.0) }'
kill -INT "$gpid"
ended legal 60

# 8. A key held past the X server's repeat delay is one press: the server's
# repeats of it (on by default; on this server after the usual 660 ms, then
# one every 10 ms, so that one comes in the frame the key is let go in) do not
# press it again as it comes up. xev, first, sees the repeats of a held key.
# Each arrow held 1.7 s in the main menu moves the cursor once (Down to
# Options, Up back, twice; Down, Down to Quit); on Quit's question a held
# Left takes Yes, which ends the program. In the level (whose camera report
# names his state each frame) Space held 3 s is one jump, and Up held 1 s
# one run, which stops as the key is let go.
start_x held -ardelay 660 -arinterval 10 || { echo "FAILED: no X server with a quick key repeat started"; exit 1; }
export DISPLAY=":$held"
# hold KEY SECONDS: the key held that long.
hold() {
    xdotool keydown "$1"
    sleep "$2"
    xdotool keyup "$1"
}
xev -geometry 200x200+0+0 -event keyboard > "$work/xev.txt" 2>&1 &
games+=($!)
xev_pid=$!
for i in $(seq 100); do
    xdotool search --name '^Event Tester$' > /dev/null && break
    sleep 0.1
done
xdotool mousemove 100 100
hold a 1.5
sleep 0.5
kill "$xev_pid"
presses=$(grep -c '^KeyPress event' "$work/xev.txt")
check "held: the X server repeats a held key (xev saw ${presses:-0} presses of one held key)" \
    test "${presses:-0}" -ge 10

xdotool mousemove 1000 750
game heldmenu "$held" /windowed /size 1024 768 /frontend 5 /cues "$work/heldmenu/cues.txt"
cues="$work/heldmenu/cues.txt"
check "held: the main menu opens" wait_for "$work/heldmenu/out.txt" "front end state 5 -> 6" 180
sleep 0.5
# held_step KEY WHAT: KEY held 1.7 s moves the cursor once: one CursorMove
# is heard, and no other in the second after the release.
held_step() {
    local n got
    n=$(grep -c "Play CursorMove$" "$cues" 2> /dev/null)
    hold "$1" 1.7
    wait_for "$cues" "Play CursorMove$" 20 $((${n:-0} + 1))
    sleep 1
    got=$(($(grep -c "Play CursorMove$" "$cues") - ${n:-0}))
    check "held: $2 (cursor moves: $got)" test "$got" = 1
}
for row in "Down|Down reaches Options" "Up|Up reaches New Game" "Down|Down reaches Options again" \
    "Up|Up reaches New Game again" "Down|Down reaches Options" "Down|Down reaches Quit"; do
    IFS='|' read -r held_key what <<< "$row"
    held_step "$held_key" "$what"
done
key Return
check "held: Return on Quit asks first" wait_for "$cues" "Play OptionSelect$" 20
sleep 0.5
held_step Left "Left takes Yes"
key Return
ended heldmenu 60
check "held: Yes ends the program (status $status)" test "$status" = 0

xdotool mousemove 320 240
game heldlevel "$held" /windowed /size 640 480 /level Hamlet /frames 100000 /camera "$work/heldlevel/camera.txt"
out="$work/heldlevel/out.txt"
cam="$work/heldlevel/camera.txt"
check "held: the level's opening cinema starts" wait_for "$out" '^dumkin: cinema "Hamlet Opening" shot 0 ' 180
key Escape
check "held: Escape skips it" wait_for "$out" '^dumkin: cinema "Hamlet Opening" end ' 20
sleep 1
# The last level frame the report holds; true once it holds FRAME + N
# (within SECONDS); his states after FRAME, each run of one state once.
last_frame() { awk '$1 ~ /^[0-9]+$/ { f = $1 } END { print f + 0 }' "$cam"; }
reached() { # FRAME N SECONDS
    local i
    for i in $(seq $(($3 * 10))); do
        [ "$(last_frame)" -ge $(($1 + $2)) ] && return 0
        sleep 0.1
    done
    return 1
}
states_from() { awk -v f="$1" '$1 ~ /^[0-9]+$/ && $1 > f { print $3 }' "$cam" | uniq | tr '\n' ' '; }
from=$(last_frame)
hold space 3
check "held: 30 frames go by after Space is let go" reached "$(last_frame)" 30 30
states=$(states_from "$from")
jumps=$(grep -o 'STATE_JUMP ' <<< "$states" | wc -l)
check "held: Space held 3 s is one jump (his states: $states)" test "$jumps" = 1
from=$(last_frame)
hold Up 1
check "held: 30 frames go by after Up is let go" reached "$(last_frame)" 30 30
states=$(states_from "$from")
runs=$(grep -o 'STATE_RUN ' <<< "$states" | wc -l)
last=$(awk '{ print $NF }' <<< "$states")
check "held: Up held 1 s is one run, which stops (his states: $states)" \
    test "$runs" = 1 -a "$last" != STATE_RUN
kill -INT "$gpid"
ended heldlevel 60
check "held: Ctrl+C ends the level (status $status)" test "$status" = 0

finish "$work/mouse/out.txt" "$work/mouse/cues.txt" "$work/down/out.txt" "$work/save/out.txt" "$work/save/cues.txt" \
    "$work/keys/cues.txt" "$work/keys/controls.txt" "$work/lost/err.txt" "$work/gone/err.txt" "$work/xev.txt" \
    "$work/heldmenu/out.txt" "$work/heldmenu/cues.txt" "$work/heldlevel/out.txt"
