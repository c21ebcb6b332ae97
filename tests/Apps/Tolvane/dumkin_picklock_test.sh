#!/usr/bin/env bash
# Runs the real program headless in the opening dream ("Ch00_SlumberField"):
# the player uses the trapped chest beside the start, the pause manager opens
# the lock-pick page on its lock (3 gadgets, 20 s). A first, short run
# reports the lock drawn and the frames at which use presses open it, and its
# captured frame shows the page: the current gadget's background in the
# colour of its kind (no red on its bars but a red target's), the covered
# slots and the rolling timer plate. A second
# run, identical up to the lock, presses use at those frames: the lock opens,
# the chest gives its coins and the game resumes; no trap is sprung. Beside
# it, a run presses at the frames the first reports fail the lock: the
# chest stays shut and its trap poisons the player. A third
# run lets the skeleton key behind the start fly to the player first, then
# spends it on the lock: the chest opens in that frame. The same with
# recorded keys: a first run reports the presses as /keys steps (its lock
# starts on a spinney, whose pieces show round the gear's pointer), a second
# presses Return at those program frames and the chest opens. At 640 x 480,
# 800 x 600 and 1024 x 768 the page's title, timer and key line (captured)
# lie in its bands, the page's 640 x 480 screen in the window's middle as its
# gadgets are; none lies outside the page.
# Usage: dumkin_picklock_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
cd "$work/data"

level=Ch00_SlumberField
# The player starts 90 cm in front of "ChestPoisonTrap": slot 8 (use) at frame 10 opens it.
open="0:0,0/10:0,0,8/11:0,0"

# The key run beside the first: the key is taken by frame 30 (the pause of
# the lock-pick page would hold it in flight), use at 30, the key (slot 73) at 35.
# (Its own settings, data and runtime folders: one copy of the game runs per folder.)
mkdir -p "$work/key/cfg" "$work/key/share" "$work/key/run"
chmod 700 "$work/key/run"
(XDG_CONFIG_HOME="$work/key/cfg" XDG_DATA_HOME="$work/key/share" XDG_RUNTIME_DIR="$work/key/run" \
    timeout 240 "$game" /level $level /frames 40 /input "0:0,0/30:0,0,8/31:0,0/35:0,0,73/36:0,0" \
    /cues "$work/key/cues.txt" > "$work/key/out.txt" 2> "$work/key/err.txt"; echo $? > "$work/key/status") &
# keys_run NAME SEQUENCE FRAMES: a /keys run of the dream in the background,
# in $work/NAME (its own settings, data and runtime folders).
keys_run() {
    mkdir -p "$work/$1/cfg" "$work/$1/share" "$work/$1/run"
    chmod 700 "$work/$1/run"
    (XDG_CONFIG_HOME="$work/$1/cfg" XDG_DATA_HOME="$work/$1/share" XDG_RUNTIME_DIR="$work/$1/run" \
        timeout 240 "$game" /level $level /keys "$2" /frames "$3" "${@:4}" > "$work/$1/out.txt" 2> "$work/$1/err.txt"
     echo $? > "$work/$1/status") &
}
# The page opened by the same use in larger windows (their own folders).
for size in "800 600" "1024 768"; do
    dir="$work/size${size% *}"
    mkdir -p "$dir/cfg" "$dir/share" "$dir/run"
    chmod 700 "$dir/run"
    (XDG_CONFIG_HOME="$dir/cfg" XDG_DATA_HOME="$dir/share" XDG_RUNTIME_DIR="$dir/run" \
        timeout 240 "$game" /level $level /size $size /frames 14 /input "$open" /capture "$dir/page.tga" \
        > "$dir/out.txt" 2> "$dir/err.txt"; echo $? > "$dir/status") &
done
# Return at frame 10 opens the page; its report gives the presses as /keys steps.
keys_open="0:/10:KBD_RETURN/11:"
keys_run keysreport "$keys_open" 14 /capture "$work/keysreport/page.tga"
keys_report=$!
timeout 240 "$game" /level $level /frames 14 /input "$open" /capture "$work/page.tga" \
    > "$work/page.txt" 2> "$work/page.err"
check "the run to the page exits 0" test $? -eq 0
grep -E '^dumkin: (frame [0-9]+: lock|lock)' "$work/page.txt"
check_data_log "$work/page.err"
opens=$(grep -m1 -E '^dumkin: frame 11: lock-pick page opens: 3 gadgets \([a-z,]+\), 20\.0 s; presses that open it at frames [0-9 ]+; that fail it at frames [0-9 ]+$' "$work/page.txt")
check "the use at frame 10 opens the lock-pick page on the chest's lock (3 gadgets, 20 s)" test -n "$opens"
kinds=$(sed -E 's/.*gadgets \(([a-z,]+)\).*/\1/' <<< "$opens")
presses=$(sed -E 's/.*open it at frames ([0-9 ]+);.*/\1/' <<< "$opens")
fails=$(sed -E 's/.*fail it at frames //' <<< "$opens")
first=${kinds%%,*}
read -r timer_x < <(sed -n -E 's/^dumkin: lock-pick page open at the end: gadget 0 current, .* timer plate at x ([0-9.]+)$/\1/p' "$work/page.txt")
check "the page is still open at the end of the first run" test -n "${timer_x:-}"

# The captured page (640x480): probes in the current gadget's background,
# left of its moving parts ((8, 135) from its origin (80, 112)), in two slots
# covered by the slot plate, and at the timer plate's middle (x + 16, 44).
declare -A bg=([door]="40 80 200" [pendulum]="200 140 40" [spinney]="150 40 200" [piston]="40 180 180")
probe() { # X Y "R G B": the captured pixel lies within 24 of the colour on each channel
    tga_pixels "$work/page.tga" | awk -v x="$1" -v y="$2" -v c="$3" '
        $1 == x && $2 == y { split(c, e, " "); found = 1
            for (i = 1; i <= 3; i++) { d = $(i + 2) - e[i]; if (d < -24 || d > 24) bad = 1 }
            print "  pixel " x "," y ": " $3 " " $4 " " $5 " (want " c ")" > "/dev/stderr" }
        END { exit !(found && !bad) }'
}
check "the first gadget's background shows its kind ($first)" probe 88 247 "${bg[$first]:-0 0 0}"
# Bars and doors that are no target show no red: at most the one lit red
# bar's 64 x 16 left part (off bars drawn with red right parts read as traps).
if [ "$first" = piston ] || [ "$first" = door ]; then
    red=$(tga_pixels "$work/page.tga" | awk '$1 >= 70 && $1 < 190 && $2 >= 112 && $2 < 262 &&
        $3 > 150 && $4 < 110 && $5 < 110 { n++ } END { print n + 0 }')
    check "the first gadget's ($first) red is its target's alone (got $red red pixels)" test "$red" -le 1100
fi
check "the second slot is covered" probe 213 247 "90 90 90"
# The /keys run's lock (its own draw) starts on a spinney: its targets stay
# in sight round the turning gear, whose pointer marks the one a press hits
# (at least three 16-pixel pieces, less the pointer's tip: above 400 green or
# red pixels in the slot; a gear drawn as a full square hid all but ~240).
wait "$keys_report"
keys_first=$(sed -n -E 's/^dumkin: frame [0-9]+: lock-pick page opens: [0-9]+ gadgets \(([a-z]+).*/\1/p' "$work/keysreport/out.txt")
check "the /keys run's lock starts on a spinney (got ${keys_first:-none})" test "$keys_first" = spinney
targets=$(tga_pixels "$work/keysreport/page.tga" | awk '$1 >= 70 && $1 < 190 && $2 >= 112 && $2 < 262 &&
    (($4 > 150 && $3 < 100 && $5 < 100) || ($3 > 150 && $4 < 100 && $5 < 100)) { n++ } END { print n + 0 }')
check "the spinney's pieces show round its gear (got $targets green or red pixels)" test "$targets" -gt 400
check "the sixth slot (no gadget) is covered" probe 213 402 "90 90 90"
tx=$(awk -v x="${timer_x:-0}" 'BEGIN { printf "%d", x + 16 }')
check "the timer plate rolls at x ${timer_x:-?}" probe "$tx" 44 "240 240 220"

# The page's words at each size, white in the bands of its 640 x 480 screen
# centred in the window: the title across the top band (y 70..100), the
# seconds left at its right end (x 480..620), the key line across the bottom
# band (y 418..448); right of the page (x from 640) no white at all.
white_in() { # FILE X0 Y0 X1 Y1: the white pixels of the box
    tga_pixels "$1" | awk -v x0="$2" -v y0="$3" -v x1="$4" -v y1="$5" \
        '$1 >= x0 && $1 < x1 && $2 >= y0 && $2 < y1 && $3 > 200 && $4 > 200 && $5 > 200 { n++ } END { print n + 0 }'
}
wait
for size in "640 480" "800 600" "1024 768"; do
    w=${size% *}
    h=${size#* }
    shot="$work/size$w/page.tga"
    if [ "$w" = 640 ]; then
        shot="$work/page.tga"
    else
        check "$size: the run exits 0 (status $(cat "$work/size$w/status"))" test "$(cat "$work/size$w/status")" -eq 0
    fi
    x=$((w / 2 - 320))
    y=$((h / 2 - 240))
    title=$(white_in "$shot" $x $((y + 70)) $((x + 470)) $((y + 100)))
    timer=$(white_in "$shot" $((x + 560)) $((y + 70)) $((x + 620)) $((y + 100)))
    keyline=$(white_in "$shot" $x $((y + 418)) $((x + 640)) $((y + 448)))
    right=$(white_in "$shot" $((x + 640)) 0 "$w" "$h")
    check "$size: the title in the page's top band (got $title white pixels)" test "$title" -ge 80
    check "$size: the seconds left at its right end (got $timer white pixels)" test "$timer" -ge 20
    check "$size: the key line in the bottom band (got $keyline white pixels)" test "$keyline" -ge 150
    check "$size: no white right of the page (got $right pixels)" test "$right" -eq 0
done

# The second run presses use at the planned frames, each for one frame.
input="$open"
last=11
for f in $presses; do
    input="$input/$f:0,0,8/$((f + 1)):0,0"
    last=$f
done
# Beside it the trap run: use pressed at the frames that fail the lock.
trap_input="$open"
trap_last=11
for f in $fails; do
    trap_input="$trap_input/$f:0,0,8/$((f + 1)):0,0"
    trap_last=$f
done
# Beside it the /keys run presses Return at the program frames its report gave.
keys_presses=$(sed -n -E 's/^dumkin: frame 10: lock-pick page: as \/keys steps, presses that open it at program frames ([0-9 ]+);.*/\1/p' \
    "$work/keysreport/out.txt")
check "the /keys report gives the presses as /keys steps (${keys_presses:-none})" test -n "$keys_presses"
keys_seq="$keys_open"
keys_last=11
for f in $keys_presses; do
    keys_seq="$keys_seq/$f:KBD_RETURN/$((f + 1)):"
    keys_last=$f
done
keys_run keyspress "$keys_seq" $((keys_last + 10))
mkdir -p "$work/trap/cfg" "$work/trap/share" "$work/trap/run"
chmod 700 "$work/trap/run"
(XDG_CONFIG_HOME="$work/trap/cfg" XDG_DATA_HOME="$work/trap/share" XDG_RUNTIME_DIR="$work/trap/run" \
    timeout 300 "$game" /level $level /frames $((trap_last + 10)) /input "$trap_input" /cues "$work/trap/cues.txt" \
    > "$work/trap/out.txt" 2> "$work/trap/err.txt"; echo $? > "$work/trap/status") &
timeout 300 "$game" /level $level /frames $((last + 10)) /input "$input" > "$work/out.txt" 2> "$work/err.txt"
check "the run with the presses exits 0" test $? -eq 0
check_data_log "$work/err.txt"
grep -E '^dumkin: (frame [0-9]+: (lock|chest|player)|lock)' "$work/out.txt" | grep -v ' green$'
n=0
for f in $presses; do
    check "gadget $n is green at frame $f" grep -q "^dumkin: frame $f: lock gadget $n green$" "$work/out.txt"
    n=$((n + 1))
done
check "three presses" test "$n" -eq 3
check "the second and third gadgets come in turn" \
    bash -c "grep -q '^dumkin: frame [0-9]*: lock gadget 1 current$' '$work/out.txt' && grep -q '^dumkin: frame [0-9]*: lock gadget 2 current$' '$work/out.txt'"
check "the last press opens the chest with its coins" \
    grep -q -E "^dumkin: frame $((last + 1)): chest \"ChestPoisonTrap\" opened: Coin 10$" "$work/out.txt"
check "the page closes as the game resumes" grep -q -E "^dumkin: frame $((last + 1)): lock-pick page closed$" "$work/out.txt"
check "no trap is sprung: the player's health stays" bash -c "! grep -q -E '^dumkin: frame [0-9]+: player health' '$work/out.txt'"
check "the other chest stays shut" bash -c "! grep -q 'chest \"ChestDudTrap\" opened' '$work/out.txt'"

wait
trap="$work/trap/out.txt"
grep -E '^dumkin: frame [0-9]+: (lock-pick|chest|player)' "$trap"
check "the trap run exits 0" test "$(cat "$work/trap/status")" -eq 0
check_data_log "$work/trap/err.txt"
# The failing presses end the lock with the last of them (a red target), or
# with the update after it when the time runs out between two presses.
closed=$(sed -n -E 's/^dumkin: frame ([0-9]+): lock-pick page closed$/\1/p' "$trap" | head -1)
check "the failing presses end the lock: the page closes with the last or a frame after it (frame ${closed:-none}, last press ${trap_last})" \
    test "${closed:-0}" -eq $((trap_last + 1)) -o "${closed:-0}" -eq $((trap_last + 2))
# (The cue list counts program frames, which need not match the level's.)
check "the failure is heard (\"LockFailure\")" grep -q " Play LockFailure$" "$work/trap/cues.txt"
check "the chest stays shut" bash -c "! grep -q 'chest \"ChestPoisonTrap\" opened' '$trap'"
# In the dream the player cannot be hurt: the poison shows as his state.
check "the poison trap (kind 1) poisons the player for 10 s at strength 2 as the lock fails" \
    grep -q "^dumkin: frame ${closed:-0}: player poisoned for 10.0 s, strength 2$" "$trap"
keyspress="$work/keyspress/out.txt"
grep -E '^dumkin: frame [0-9]+: (lock gadget [0-9]+ current|lock-pick page closed|chest)' "$keyspress"
check "the /keys run exits 0" test "$(cat "$work/keyspress/status")" -eq 0
# A step is read at the start of the level frame of its number (the level
# starts with the program): each press solves its gadget in that frame.
n=1
for f in $keys_presses; do
    if [ "$f" = "$keys_last" ]; then
        check "the /keys press at $f opens the chest" \
            grep -q "^dumkin: frame $f: chest \"ChestPoisonTrap\" opened: Coin 10$" "$keyspress"
    else
        check "the /keys press at $f solves gadget $((n - 1))" grep -q "^dumkin: frame $f: lock gadget $n current$" "$keyspress"
    fi
    n=$((n + 1))
done
key="$work/key/out.txt"
grep -E '^dumkin: frame [0-9]+: (lock-pick|chest|collected)' "$key"
check "the key run exits 0" test "$(cat "$work/key/status")" -eq 0
check "the skeleton key flies to the player before the chest is used" \
    awk '/^dumkin: frame [0-9]+: collected Skeleton Key 1$/ { f = $3 + 0 } END { exit !(f > 0 && f < 31) }' "$key"
check "the use at frame 30 opens the lock-pick page" grep -q '^dumkin: frame 31: lock-pick page opens: 3 gadgets' "$key"
check "the key is taken (\"OptionSelect\", never \"OptionCancel\")" \
    bash -c "grep -q ' Play OptionSelect$' '$work/key/cues.txt' && ! grep -q ' Play OptionCancel$' '$work/key/cues.txt'"
check "the key opens the chest in the frame it is used" \
    grep -q '^dumkin: frame 36: chest "ChestPoisonTrap" opened: Coin 10$' "$key"
check "the page closes with it" grep -q '^dumkin: frame 36: lock-pick page closed$' "$key"

finish "$work/page.txt" "$work/out.txt" "$work/err.txt" "$trap" "$work/trap/err.txt" "$key"
