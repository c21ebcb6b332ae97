#!/usr/bin/env bash
# Runs the real program headless on a freshly built sample data folder:
# legal screen, logo movies (their sound must reach the disk recording), the
# level, frames at about 33 ms, the last frame of the first run captured as a
# TGA, a save with its thumbnail written and loaded back, the settings files
# written at quit, the data folder named "../data" from beside it; and a
# second copy refused, also one started with another runtime folder. A
# draw-state list the earlier version wrote is refused at the first start,
# with why, and replaced; the list the loads kept is drawn at the next start,
# and a stale full one is cut to the legal screen's time and replaced.
# Usage: dumkin_program_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw"
# The pace of real frames is what this run measures: every frame waits for
# the frame cap and is drawn, by the software renderer as a player without a
# graphics card has it, with its drawing threads (the other runs draw on the
# program's own thread, which costs less processor time but not less wall time).
unset DUMKIN_TEST_RUN LP_NUM_THREADS

# A list as the earlier version wrote it (version 1, its checksum FNV-1a's
# sum from another start, 1469598103934665603) waits in the cache folder.
list="$XDG_CACHE_HOME/The Dumkin Demo/DrawStates.bin"
mkdir -p "$(dirname "$list")"
python3 - "$list" <<'PY'
import struct, sys
body = b"DKDRAWS1" + struct.pack("<III", 1, 2136, 1) + bytes(2136)
h = 1469598103934665603
for b in body:
    h = ((h ^ b) * 1099511628211) & (2**64 - 1)
open(sys.argv[1], "wb").write(body + struct.pack("<Q", h))
PY
# The first copy starts beside the data folder and names it as a newcomer
# types it, "/data ../data": the root is its real path, so no file is refused.
mkdir -p "$work/beside"
cd "$work/beside"
# The player draws the sword at frame 10 (control-map slot 31): its glow and light show in the capture.
timeout 240 "$game" /data ../data /frames 60 /savetest /capture "$work/frame.tga" \
    /input "$(opening_skip "0:0,0/10:0,0,31/12:0,0")" > "$work/out.txt" 2> "$work/err.txt" &
first=$!

# The second copy starts once the first holds the instance lock (its legal screen is up).
for _ in $(seq 1 100); do
    grep -q "legal screen\|logo movie" "$work/out.txt" 2>/dev/null && break
    sleep 0.2
done
# Beside it a copy started with another runtime folder (su, cron or ssh
# beside a desktop) on the same settings: it meets the same lock.
mkdir -p "$work/other-run" && chmod 700 "$work/other-run"
(cd "$work/data" && XDG_RUNTIME_DIR="$work/other-run" timeout 60 "$game" /frames 5 > "$work/other.txt" 2>&1) &
other=$!
(cd "$work/data" && timeout 60 "$game" /frames 5 > "$work/out2.txt" 2> "$work/err2.txt")
second=$?
wait $other
other=$?
wait $first
status=$?
cat "$work/out.txt"

check "first copy exits 0 (status $status)" test "$status" -eq 0
check "second copy refused (status $second)" test "$second" -ne 0
check "refusal message" grep -q "The Dumkin is already running." "$work/err2.txt" "$work/out2.txt"
check "a copy with another runtime folder is refused (status $other)" \
    bash -c "test $other -ne 0 && grep -q 'The Dumkin is already running.' '$work/other.txt'"
check "the refusal says nothing of the device" bash -c "! grep -q Direct3D '$work/err2.txt'"
check_data_log "$work/err.txt"
check "a run that loses no device says nothing of a lost one (its level reload and quit)" \
    bash -c "! grep -q 'Lost D3D Device' '$work/err.txt'"
check "/data ../data: no file name refused" bash -c "! grep -q \"leaves the data root\" '$work/err.txt'"
check "legal screen" grep -q "^dumkin: legal screen shown for" "$work/out.txt"
if command -v ffmpeg > /dev/null; then
    check "four logo movies played" test "$(grep -c '^dumkin: logo movie .* played$' "$work/out.txt")" -eq 4
else
    check "four text cards for the missing movies" test "$(grep -c '^dumkin: logo movie .* text card shown$' "$work/out.txt")" -eq 4
fi
check "level loaded twice (start and reload)" test "$(grep -c '^dumkin: level "Hamlet" loaded' "$work/out.txt")" -eq 2
check "the scorch decal of the sample room placed" grep -q "^dumkin: level decals placed: 1$" "$work/out.txt"
check "save, thumbnail, reload and restore" grep -q "save test: save yes, thumbnail yes, reloaded yes, restored yes" "$work/out.txt"
# The level's programs are built behind the loading screen (hidden frames of
# its opening view), not at their first draw in play, where a GL driver with
# an empty shader cache stalls the frame up to a second: none in the frames
# of the opening view, though logic attaches lights to rigid instances and
# turns fog on for draws from the third frame (the lights and the fog are no
# part of a program). The opening's skip (frame 3) ends it at frame 4, and
# what its early end draws from frame 6 on (two materials the opening view
# does not show) is not foreseen.
programs=$(grep '^dumkin:   shader programs:' "$work/out.txt")
first_built=$(sed -n 's/^dumkin:   shader programs: [0-9]* built by the end of the level load, \([0-9]*\) more in its frames (.*, the first in level frame \([0-9]*\))$/\1 \2/p' "$work/out.txt")
check "the frames of the opening view build no shader program (${programs#dumkin:   })" \
    awk -v v="$first_built" 'BEGIN { n = split(v, f, " "); exit !(n == 2 && (f[1] == 0 || f[2] > 5)) }'
# The hidden frames draw each new combination of program and states once,
# cut to a pixel: the first load's build the programs and give the driver
# draws; the save's reload, whose programs the first load built, builds none
# and stops after at most two, giving the driver less than the first load did.
hidden=$(grep '^dumkin: level load hidden frames:' "$work/out.txt" | sed 's/^dumkin: level load hidden frames: //' | tr '\n' ';')
check "the reload's hidden frames build no program and give the driver less than the first load's (${hidden:-none})" \
    awk -v v="$hidden" 'BEGIN {
        if (split(v, load, ";") != 3) exit 1
        for (l = 1; l <= 2; l++) {
            n[l] = load[l] + 0; built[l] = 0; given[l] = 0
            rest = load[l]; sub(/^[^:]*: /, "", rest); sub(/\)$/, "", rest)
            if (split(rest, w, " ") != n[l]) exit 1
            for (i = 1; i <= n[l]; i++) { split(w[i], pd, "/"); built[l] += pd[1]; given[l] += pd[2] }
        }
        exit !(n[1] >= 2 && built[1] > 0 && given[1] > 0 && n[2] <= 2 && built[2] == 0 && given[2] < given[1])
    }'
# What the hidden frames gave the driver is kept in the cache folder's
# draw-state list, in place of the earlier version's, which the first start
# refused, saying why; the next start draws it behind the legal screen, and
# its level load then gives the driver nothing new.
check "the first run refused the earlier version's list, saying why ($(grep '^dumkin: draw states' "$work/out.txt"))" \
    grep -q "^dumkin: draw states drawn at the start: no list: \"$list\" is refused by its reader" "$work/out.txt"
check "the reader named the earlier version" \
    grep -q "a list of another version (1, records of 2136 bytes)" "$work/err.txt"
check "the first run's loads replaced it with a draw-state list the tool accepts" "$tool" drawstates check "$list"
(cd "$work/data" && timeout 120 "$game" /frames 1 > "$work/out3.txt" 2> "$work/err3.txt")
next=$?
check "the next start exits 0 (status $next)" test "$next" -eq 0
check "the next start draws the whole list ($(grep '^dumkin: draw states' "$work/out3.txt"))" \
    grep -q "^dumkin: draw states drawn at the start: [1-9][0-9]* drawn, 0 passed over, [0-9]* left in " "$work/out3.txt"
check "its level load's hidden frames give the driver nothing new ($(grep '^dumkin: level load hidden' "$work/out3.txt"))" \
    grep -q "^dumkin: level load hidden frames: 1 (programs built / draws given the driver: 0/0)$" "$work/out3.txt"
# A full list of none of the level's combinations (as another build or
# driver may leave one: 1024 records, each its own program, all drawable,
# its checksum right), made with the data tool from this list: its drawing
# stops within the legal screen's five seconds, the rest passed over; the
# level's load then needs what the list lacked, and the list is replaced by
# what the load used (as many records as the level's own list).
"$tool" drawstates dump --json "$list" > "$work/list.json"
kept=$(python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))["records"]))' "$work/list.json")
python3 - "$work/list.json" "$work/stale.json" <<'PY'
import json, random, sys
src = json.load(open(sys.argv[1]))
rng = random.Random(100)
records, seen = [], set()
while len(records) < 1024:
    r = json.loads(json.dumps(rng.choice(src["records"])))
    for stage in r["stage_states"][:2]:
        # colour and alpha operations (1..24) and arguments (0..6, with or without a modifier)
        for state, ops in ((1, True), (2, False), (3, False), (4, True), (5, False), (6, False)):
            stage[state] = rng.randint(1, 24) if ops else rng.randint(0, 6) | rng.choice((0, 0x10, 0x20))
    key = json.dumps(r)
    if key not in seen:
        seen.add(key)
        records.append(r)
src["records"] = records
json.dump(src, open(sys.argv[2], "w"))
PY
"$tool" drawstates build "$work/stale.json" "$list"
check "the stale list is a full one the tool accepts" \
    bash -c "'$tool' drawstates check '$list' && test \"\$(stat -c %s '$list')\" -eq $((20 + 1024 * 2136 + 8))"
(cd "$work/data" && timeout 120 "$game" /frames 1 > "$work/out4.txt" 2> "$work/err4.txt")
status=$?
check "the start with the stale list exits 0 (status $status)" test "$status" -eq 0
drawn=$(sed -n 's/^dumkin: draw states drawn at the start: \([0-9]*\) drawn, \([0-9]*\) passed over, \([0-9]*\) left in .*/\1 \2 \3/p' "$work/out4.txt")
check "its drawing stops when the legal screen's time is spent, the rest passed over ($(grep '^dumkin: draw states' "$work/out4.txt"))" \
    awk -v v="$drawn" 'BEGIN { n = split(v, f, " "); exit !(n == 3 && f[1] + f[2] + f[3] == 1024 && f[2] > 0) }'
legal=$(sed -n 's/^dumkin: legal screen shown for \([0-9.]*\) s.*/\1/p' "$work/out4.txt")
check "the legal screen keeps its five seconds (${legal:-none} s)" awk -v s="${legal:-99}" 'BEGIN { exit !(s < 6.5) }'
"$tool" drawstates dump --json "$list" > "$work/list4.json" 2> /dev/null
now=$(python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))["records"]))' "$work/list4.json" 2> /dev/null)
check "the load replaced the stale list with what it used (${now:-no} records, the level's list $kept)" \
    test "${now:-0}" -eq "$kept"
mean=$(sed -n 's/^dumkin:   level frames: [0-9]*, mean \([0-9.]*\) ms.*/\1/p' "$work/out.txt")
# The frames asked for, 60 in each of the two runs, and the rate they give.
frames=$(sed -n 's/^dumkin:   level frames: \([0-9]*\), .*/\1/p' "$work/out.txt")
rate=$(sed -n 's/^dumkin:   level frames: .*, \([0-9.]*\) frames a second$/\1/p' "$work/out.txt")
check "120 level frames counted (got ${frames:-none})" test "${frames:-0}" -eq 120
check "frames a second from the mean (${rate:-none} against ${mean:-none} ms)" \
    awk -v r="${rate:-0}" -v m="${mean:-0}" 'BEGIN { exit !(m > 0 && (r - 1000 / m) ^ 2 <= 0.01) }'
# Paced at 30 Hz: never faster than the pace. A sanitizer build may fall
# behind it, so the upper bound allows two frame periods; it is a wall-clock
# figure, so it is judged only while the machine has a processor free for the
# game (other processes beyond the cores stretch every frame, whatever the game
# does).
check "mean frame time at least the 33 ms pace (got ${mean:-none})" awk -v m="${mean:-0}" 'BEGIN { exit !(m >= 31.0) }'
load=$(cut -d' ' -f1 /proc/loadavg 2>/dev/null)
cores=$(nproc 2>/dev/null || echo 1)
if awk -v l="${load:-0}" -v c="$cores" 'BEGIN { exit !(l < c) }'; then
    check "mean frame time within two frame periods (got ${mean:-none})" awk -v m="${mean:-0}" 'BEGIN { exit !(m <= 66.7) }'
else
    echo "note: mean frame time not judged against two periods: load $load on $cores processors"
fi
check "frame 60 captured" grep -q "^dumkin: frame 60 captured to $work/frame.tga" "$work/out.txt"
# tga_pixel X Y: the pixel's "R G B" (32-bit, top-left origin as the game writes it).
tga_pixel() {
    local w
    w=$(od -An -tu2 -j12 -N2 "$work/frame.tga" | tr -d ' ')
    od -An -tu1 -j$((18 + 4 * ($2 * w + $1))) -N3 "$work/frame.tga" | awk '{ print $3, $2, $1 }'
}
check "captured frame is 640 x 480" test "$(od -An -tu2 -j12 -N4 "$work/frame.tga" | tr -s ' ')" = " 640 480"
# The room (sample part "room"): the camera stands behind the player at the
# level's start, 170 cm up and looking down into the room, so the bluish
# checker floor fills the bottom of the frame, the green-grey walls the top,
# and the orange crate "CrateB" stands left of the centre in the distance.
# pixel_class X Y: floor, wall, crate, clear (the globals' fog colour 40 48 64,
# which clears the frame) or other by the channel that leads.
pixel_class() {
    tga_pixel "$1" "$2" | awk '{ r = $1; g = $2; b = $3;
        # the fog colour (give or take 2), or the same darkened while the level still fades in
        if ((r >= 38 && r <= 42 && g >= 46 && g <= 50 && b >= 62 && b <= 66) || (r <= 40 && (r * 1.2 - g) ^ 2 <= 4 && (r * 1.6 - b) ^ 2 <= 9)) print "clear";
        else if (r > g && g > b && r > 1.5 * b) print "crate";
        else if (g > r && g > b) print "wall";
        else if (b >= r && b >= g) print "floor";
        else print "other" }'
}
# region_count CLASS X0 Y0 X1 Y1: pixels of the crate class in the rectangle.
region_count() {
    local w
    w=$(od -An -tu2 -j12 -N2 "$work/frame.tga" | tr -d ' ')
    od -An -v -tu1 -w4 -j18 "$work/frame.tga" | awk -v w="$w" -v x0="$2" -v y0="$3" -v x1="$4" -v y1="$5" '
        { i = NR - 1; x = i % w; y = int(i / w);
          if (x >= x0 && x <= x1 && y >= y0 && y <= y1 && $3 > $2 && $2 > $1 && $3 > 1.5 * $1) n++ }
        END { print n + 0 }'
}
check "room floor at the bottom of the frame (got $(pixel_class 320 470))" test "$(pixel_class 320 470)" = floor
# Left of the player, who stands in the middle of the frame.
check "room floor left of the player (got $(pixel_class 160 330))" test "$(pixel_class 160 330)" = floor
check "room wall at the top (got $(pixel_class 320 40))" test "$(pixel_class 320 40)" = wall
check "room wall above the horizon (got $(pixel_class 160 100))" test "$(pixel_class 160 100)" = wall
crate=$(region_count crate 100 140 260 230)
check "crate left of the centre (${crate} pixels)" test "$crate" -ge 50
# The HUD over the captured frame: the program names what the HUD drew; the
# jump-attack meter (the tutorial chapter shows it once the player holds a
# weapon) is probed in its picture's colour (our HUD art, left of its bar).
hudline=$(grep '^dumkin: HUD over the captured frame:' "$work/out.txt")
check "HUD drawn over the captured frame (${hudline#dumkin: })" test -n "$hudline"
if echo "$hudline" | grep -q 'jump-attack'; then
    # The picture's colour (240 240 48) within the filtering's rounding.
    check "jump-attack meter at 55 430 (got $(tga_pixel 55 430))" \
        awk -v p="$(tga_pixel 55 430)" 'BEGIN { split(p, c, " "); d1 = c[1] - 240; d2 = c[2] - 240; d3 = c[3] - 48;
            exit !(d1 * d1 <= 9 && d2 * d2 <= 9 && d3 * d3 <= 9) }'
fi
# The player's sword glow and sword light in the same frame (the program counts what the glow drew).
glowline=$(grep '^dumkin: glow over the captured frame:' "$work/out.txt")
check "sword glow and light over the captured frame (${glowline#dumkin: })" \
    grep -q 'sword glow 32 sprites, .*, sword light on$' <<< "$glowline"
saves="$work/share/The Dumkin Demo"
check "save file \"<Chapter> - 1.dumkin\"" compgen -G "$saves/* - 1.dumkin" > /dev/null
check "save thumbnail" compgen -G "$saves/* - 1.qbmp" > /dev/null
# The data tool reads the save the game just wrote with the game's readers: the
# level's two layers and every saved object decoded.
for save in "$saves"/*" - 1.dumkin"; do
    "$tool" save dump "$save" > "$work/save-dump.txt" 2>&1
    dumped=$?
    check "save dump of the written save (status $dumped)" test "$dumped" -eq 0
    check "save dump reads the level's 2 layers" grep -q "^  layers 2 (the only count" "$work/save-dump.txt"
    check "save dump decodes the objects" grep -q "^  object .* type 18 Wemble template" "$work/save-dump.txt"
done
check "AudioSettings.bin (16 bytes)" test "$(stat -c %s "$work/cfg/The Dumkin Demo/AudioSettings.bin" 2>/dev/null)" = 16
check "CameraSettings.bin (12 bytes)" test "$(stat -c %s "$work/cfg/The Dumkin Demo/CameraSettings.bin" 2>/dev/null)" = 12
# The movies' tones are the only sound: the recording must hold non-zero samples.
command -v ffmpeg > /dev/null &&
    check "movie sound in the disk recording" test "$(tr -d '\000' < "$work/audio.raw" | head -c 1000 | wc -c)" -gt 0
if [ "$fail" -ne 0 ]; then
    echo "--- stderr of the first copy (last lines)"
    tail -40 "$work/err.txt"
fi
exit $fail
