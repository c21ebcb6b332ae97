#!/usr/bin/env bash
# Runs the real program headless on the mountain chapter's stand-in with
# recorded keys. West: the player uses the west board's switch beside his
# start; the lever plays, the camera goes over to the board and the cursor
# shows with the control text (captured). Six listed runs of cursor moves
# and turns fill the board's exits one after another (0, 5, 1, 4, 2, 3):
# the exit canals open their secret doors, the gear room and treasury canals
# take their water and, running together, give reward B; the gear room's
# water, before the belt, plays "View Initial Working Gears" once and sets
# the gears turning with the cars still.
# The board shows its water: captured before the first turn and after two
# exits run, the wet cells' blue has spread along the pipes.
# Return leaves the board (camera back, lever back, control back); the
# player steps right, picks up the belt lying by the gear belt's trigger and
# hands it over: gears animation 1, 21 cars running and "View Gears Solved"
# once. East: the player steps left to the east board's switch and
# its own runs fill its exits in turn (0, 5, 4, 1, 2, 3), the east exit
# canals and the cooler and bellows canals among them, the last two running
# together (reward A). Both: the west board's runs and one more keep its
# four named exits running, then the east board's runs: every canal and
# exit canal flows, the secret water-room doors open and both rewards come.
# Usage: dumkin_cinderboards_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"

# Each board's runs of keys and the exit each fills (u d: the cursor a row
# on or back with the up and down arrows; l r: a column left or right with A
# and D; + -: a turn on or back with the left and right arrows, then the
# turn's half second runs out). Each board's last runs keep its exits 2 and
# 3 running together (gear room and treasury west, cooler and bellows east).
west_stages=("llllddddrr+ 0" "u- 5" "-u+ 1" "u- 4" "r-u+ 2" "lld++u+ 3")
east_stages=("llllddddrr+ 0" "u- 5" "-u+ 4" "u+ 1" "r-u+ 2" "lld++u+ 3")
# board_keys FRAME STAGE...: appends to `keys` the runs from FRAME on, a
# second apart; each run's last frame into `ends`; `at` is the frame after them.
board_keys() {
    local stage seq c i
    at=$1
    shift
    ends=()
    for stage in "$@"; do
        seq=${stage% *}
        for ((i = 0; i < ${#seq}; i++)); do
            c=${seq:i:1}
            case $c in
                u) keys="$keys/$at:KBD_UP/$((at + 2)):"; at=$((at + 4)) ;;
                d) keys="$keys/$at:KBD_DOWN/$((at + 2)):"; at=$((at + 4)) ;;
                l) keys="$keys/$at:KBD_A/$((at + 2)):"; at=$((at + 4)) ;;
                r) keys="$keys/$at:KBD_D/$((at + 2)):"; at=$((at + 4)) ;;
                +) keys="$keys/$at:KBD_LEFT/$((at + 2)):"; at=$((at + 18)) ;;
                -) keys="$keys/$at:KBD_RIGHT/$((at + 2)):"; at=$((at + 18)) ;;
            esac
        done
        ends+=("$at")
        at=$((at + 30))
    done
}

# West: use at frame 45 (the switch takes a use a second after the start).
keys="0:/45:PC_BTN_3/47:"
board_keys 90 "${west_stages[@]}"
west_ends=("${ends[@]}")
# A second after the last run, Return leaves; once the lever is back the
# player walks right (A) over the belt to its trigger, uses it, and Return
# hands over the belt from the quest-item pop-up.
west_leave=$((at + 30))
west_walk=$((west_leave + 60))
west_use=$((west_walk + 70))
keys="$keys/$west_leave:KBD_RETURN/$((west_leave + 2)):/$west_walk:KBD_A/$((west_walk + 32)):"
keys="$keys/$west_use:PC_BTN_3/$((west_use + 2)):/$((west_use + 30)):KBD_RETURN/$((west_use + 32)):"
west_frames=$((west_use + 90))
west_keys=$keys
west_shot=$((${west_ends[1]} + 20))

# East: the player steps left (D) towards its switch first.
keys="0:/40:KBD_D/52:/60:PC_BTN_3/62:"
board_keys 110 "${east_stages[@]}"
east_ends=("${ends[@]}")
east_frames=$((at + 10))
east_shot=$((${east_ends[2]} + 20))

east_keys=$keys

# Both boards in one run: the west runs and one more that keeps its four
# named exits (0-3) running at once, Return, a step left to the east board
# and its runs (exits 2-5 at once): every canal and exit canal flows.
keys="0:/45:PC_BTN_3/47:"
board_keys 90 "${west_stages[@]}" "rrd-ldd++ 0"
leave=$((at + 30))
walk=$((leave + 60))
use=$((walk + 20))
keys="$keys/$leave:KBD_RETURN/$((leave + 2)):/$walk:KBD_D/$((walk + 12)):/$use:PC_BTN_3/$((use + 2)):"
board_keys $((use + 50)) "${east_stages[@]}"
rooms_frames=$((at + 10))

run_rows "west|/level Ch10_Cinder_Crag /frames $west_frames /keys $west_keys /shots 128,$west_shot /capture {W}/shot /camera {W}/camera.txt" \
    "east|/level Ch10_Cinder_Crag /frames $east_frames /keys $east_keys /shots $east_shot /capture {W}/shot /camera {W}/camera.txt" \
    "rooms|/level Ch10_Cinder_Crag /frames $rooms_frames /keys $keys /camera {W}/camera.txt"

for name in west east rooms; do
    grep -E '^dumkin: (frame [0-9]+: (cinder|collected|trigger)|cinema )' "$work/$name/out.txt"
    check "$name: the run exits 0 (status $(cat "$work/$name/status"))" test "$(cat "$work/$name/status")" -eq 0
    check "$name: the level loaded" grep -q -E '^dumkin: level "Ch10_Cinder_Crag" loaded' "$work/$name/out.txt"
    check_data_log "$work/$name/err.txt"
    # From the start against the wall behind him, onto the boards' cameras
    # and back the camera never comes near enough to draw him see-through.
    check "$name: the camera never comes near enough to fade him ($(camera_summary "$work/$name/out.txt"))" \
        camera_not_near "$work/$name/out.txt" 300
done

# exits_at FILE BOARD FRAME: the board's wet exits on that frame (the last
# report line at or before it).
exits_at() {
    sed -n -E "s/^dumkin: frame ([0-9]+): cinder board $2 exits wet ([01]{6})\$/\1 \2/p" "$1" |
        awk -v f="$3" '$1 <= f { w = $2 } END { print w }'
}
# line FILE TEXT: the frame of the first report line "cinder TEXT".
line() { sed -n -E "s/^dumkin: frame ([0-9]+): cinder $2\$/\1/p" "$1" | head -1; }
# boards FILE BOARD ENDS...: each run (of the board's stages) fills its
# exit, which was dry before it.
boards() {
    local out=$1 board=$2 before=0 i exit wet dry stages
    shift 2
    if [ "$board" = West ]; then stages=("${west_stages[@]}"); else stages=("${east_stages[@]}"); fi
    check "$board: the switch hands the board the camera and shows the cursor" \
        test -n "$(line "$out" "board $board state 3")" -a -n "$(line "$out" "board $board cursor 2 2")"
    for ((i = 0; i < 6; i++)); do
        exit=${stages[i]#* }
        dry=$(exits_at "$out" "$board" "$before")
        dry=${dry:-000000}
        wet=$(exits_at "$out" "$board" "$1")
        check "$board: run '${stages[i]% *}' fills exit $exit (exits wet $dry before, ${wet:-none} on frame $1)" \
            test "${dry:$exit:1}" = 0 -a "${wet:$exit:1}" = 1
        before=$1
        shift
    done
}

west="$work/west/out.txt"
boards "$west" West "${west_ends[@]}"
# Waters in order: bellows, cooler, gear room, treasury canals, exit canals
# 0, 1 (west), 5, 4 (east); then the level's four canal flags and exit flags.
# has FILE PATTERN...: for each pattern (a regular expression) a report line "cinder PATTERN".
has() {
    local out=$1 p
    shift
    for p in "$@"; do
        grep -q -E "^dumkin: frame [0-9]+: cinder $p(, heights to( [0-9]+){8})?\$" "$out" || return 1
    done
}
check "West: exit 0 fills exit canal 0 and opens secret door 0" \
    has "$west" 'waters ....1... flowing ....1...' 'secret doors 1... water rooms shut'
check "West: exit 3 fills the treasury canal" has "$west" 'waters ...1.... flowing ...1....'
check "West: exit 1 fills exit canal 1 and opens secret door 1" \
    has "$west" 'waters .....1.. flowing .....1..' 'secret doors 11.. water rooms shut'
gear=$(sed -n -E 's/^dumkin: frame ([0-9]+): cinder waters ..1..... flowing ..1....., .*$/\1/p' "$west" | head -1)
check "West: exit 2 fills the gear room canal (frame ${gear:-none})" test -n "$gear"
check "West: gear room and treasury running together give reward B" \
    has "$west" 'waters ..11.... flowing ..11....' 'reward B given'
check "West: the treasury's water without the key plays \"View Treasury Door Water\" at most once" \
    test "$(grep -c -E '^dumkin: cinema "View Treasury Door Water" begin' "$west")" -le 1
# (The gears run for the level's first frame too: that poses them.)
ropes="Lvl_riv_rope running, Lvl_riv_rope02 running"
turning=$(sed -n -E "s/^dumkin: frame ([0-9]+): cinder no belt, gears animation 0 running, cars running 0, $ropes\$/\1/p" "$west" |
    awk -v g="${gear:-999999}" '$1 >= g { print; exit }')
check "West: before the belt the gear room water sets the gears and ropes turning, the cars still (frame ${turning:-none})" \
    test -n "$turning"
check "West: \"View Initial Working Gears\" plays once, with the gear room water" \
    test "$(grep -c -E '^dumkin: cinema "View Initial Working Gears" begin' "$west")" -eq 1
back=$(sed -n -E 's/^dumkin: frame ([0-9]+): cinder board West state 0$/\1/p' "$west" | head -1)
check "West: Return leaves the board, the control comes back (frame ${back:-none})" \
    test "${back:-0}" -gt "$west_leave" -a "${back:-0}" -lt "$west_walk"
belt=$(sed -n -E 's/^dumkin: frame ([0-9]+): collected Belt 1$/\1/p' "$west" | head -1)
check "West: the belt picked up on the walk to its trigger (frame ${belt:-none})" \
    test "${belt:-0}" -gt "$west_walk" -a "${belt:-0}" -lt "$west_use"
check "East, both boards: no belt picked up" bash -c "! grep -q 'collected Belt' '$work/east/out.txt' '$work/rooms/out.txt'"
placed=$(line "$west" "belt placed, gears animation 1 running, cars running 21, $ropes")
check "West: the belt placed gives gears animation 1 and 21 cars running (frame ${placed:-none})" \
    test "${placed:-0}" -gt "$west_use"
check "West: the belt stays in place, the cars keep running" \
    test "$(grep -c -E '^dumkin: frame [0-9]+: cinder belt placed' "$west")" -eq 1 -a \
    "$(grep -E '^dumkin: frame [0-9]+: cinder (no belt|belt placed)' "$west" | tail -1 | grep -c 'belt placed')" -eq 1
check "West: \"View Gears Solved\" plays once, when the belt is placed" \
    test "$(grep -c -E '^dumkin: cinema "View Gears Solved" begin' "$west")" -eq 1
check "West: no view is asked for and missing" bash -c "! grep -q -E 'Lock Object (View|SD|LoadTrigger)' '$work/west/err.txt'"

east="$work/east/out.txt"
boards "$east" East "${east_ends[@]}"
check "East: exit 2 fills the cooler canal, exit 3 the bellows canal, and they run together" \
    has "$east" 'waters .1...... flowing .1......' 'waters 1....... flowing 1.......' \
    'waters 11....11 flowing 11....11'
check "East: bellows and cooler running together give reward A" has "$east" 'reward A given'
check "East: exits 4 and 5 fill the east exit canals and open secret doors 3 and 2" \
    has "$east" 'waters .......1 flowing .......1' 'waters ......1. flowing ......1.' \
    'secret doors ..11 water rooms shut'
check "East: the west board stays idle" bash -c "! grep -q 'cinder board West state' '$east'"

rooms="$work/rooms/out.txt"
check "Both boards: every canal and exit canal flows at once, each water rising to its full height" \
    grep -q -E '^dumkin: frame [0-9]+: cinder waters 11111111 flowing 11111111, heights to( 110){8}$' "$rooms"
check "Before: every water at its dry bed" \
    grep -q -E '^dumkin: frame 1: cinder waters 00000000 flowing 00000000, heights to( 5){8}$' "$rooms"
check "Both boards: the secret water-room doors open, once" \
    test "$(grep -c -E '^dumkin: frame [0-9]+: cinder secret doors 1111 water rooms open$' "$rooms")" -eq 1 -a \
    "$(grep -c -E '^dumkin: cinema "SD Water Room 00[12]" begin' "$rooms")" -ge 1
check "Both boards: the log names both water doors" \
    test "$(grep -c -E '^Opening secret water door [01]$' "$work/rooms/err.txt")" -eq 2
check "Both boards: both rewards given" has "$rooms" 'reward A given' 'reward B given'

# The captured boards (640x480): the control text's white letters in the
# top left box, the board's pipes (copper) round the middle, the cursor's
# green frame.
for name in west east; do
    if [ "$name" = west ]; then shot="$work/west/shot$west_shot.tga"; else shot="$work/east/shot$east_shot.tga"; fi
    [ -f "$shot" ] || shot=
    check "$name: a frame of the board captured" test -n "$shot"
    [ -n "$shot" ] || continue
    text=$(tga_pixels "$shot" | awk '$1 < 200 && $2 < 200 && $3 > 220 && $4 > 220 && $5 > 220 { n++ } END { print n + 0 }')
    check "$name: the control text is drawn ($text white pixels)" test "$text" -ge 200
    tiles=$(tga_pixels "$shot" | awk '$1 >= 100 && $1 < 540 && $2 >= 140 && $2 < 380 && $3 > $5 + 40 { n++ } END { print n + 0 }')
    check "$name: the board's pipes fill the view ($tiles copper pixels)" test "$tiles" -ge 3000
    cursor=$(tga_pixels "$shot" | awk '$1 < 540 && $2 > 150 && $3 < 90 && $4 > 200 && $5 < 90 { n++ } END { print n + 0 }')
    check "$name: the cursor's frame is drawn ($cursor green pixels)" test "$cursor" -ge 300
done
# The water shows where it runs: with the paths to exits 0 and 5 wet the
# board holds far more water (light blue over its dark bed) than when only
# the source's cell was.
water() {
    tga_pixels "$1" | awk '$1 >= 150 && $1 < 480 && $2 >= 180 && $2 < 420 &&
        $5 >= 170 && $5 > $3 + 25 && $3 > 110 && $4 > $3 { n++ } END { print n + 0 }'
}
before=$(water "$work/west/shot128.tga")
after=$(water "$work/west/shot$west_shot.tga")
check "West: the water shows along its way ($before water pixels at the start, $after with two exits running)" \
    test "$after" -ge $((before + 1000))
finish "$west" "$east" "$rooms" "$work/west/err.txt" "$work/east/err.txt" "$work/rooms/err.txt"
