#!/usr/bin/env bash
# Runs the real program headless three times on the sample level: twice with
# the same recorded input but another weapon taken at the start (the staff,
# then the sword), turning the player toward the sample's two vines, and once
# standing at the start, facing the torch on the ramp and the spark fountain;
# frame 60 of each is captured. The two weapon frames differ only where the
# weapons are (and in the HUD's weapon icon, left out): the staff's run must
# show wood-coloured pixels there, the sword's run the blade's steel; the
# vines (their olive bark) must be drawn, and at the start the flames and
# sparks. Pixel classes, not exact colours, so lighting changes do not break
# the probes. A fourth run wears the ring: the heartbeat it brings is heard
# (every sound the run asks for is in a package). A fifth catches the first
# vine: its sway is heard, and nothing the run asks for is missing.
# Usage: dumkin_props_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
cd "$work/data"

# Control-map slots: 25 takes the staff, 31 the sword; 45 turns left by 10
# degrees a frame. The player starts at (0, 1, -300) facing +z, the camera
# put behind him as the opening cinema ends; 13 frames of turning bring the
# vines hanging at x 250 and 400, z -420 into its view. The weapon is taken
# as he turns, once the skipped cinema has let go of him.
take() { echo "0:0,0/5:0,0,45/6:0,0,45,$1/8:0,0,45/18:0,0"; }
# A fourth run wears the ring (slot 19) from frame 8 and keeps it on: once
# its effect is strong his heart beats, a sound every third of a second.
for run in "staff:$(take 25)" "sword:$(take 31)" "start:0:0,0" "ring:0:0,0/8:0,0,19/10:0,0"; do
    name=${run%%:*}
    # Each copy runs with its own settings, data and runtime folders (one copy
    # may run on a settings folder).
    home="$work/home-$name"
    mkdir -p "$home/cfg" "$home/share" "$home/run" && chmod 700 "$home/run"
    XDG_CONFIG_HOME="$home/cfg" XDG_DATA_HOME="$home/share" XDG_RUNTIME_DIR="$home/run" XDG_CACHE_HOME="$home/cache" \
        timeout 240 "$game" /frames 60 /capture "$work/$name.tga" \
        /input "$(opening_skip "${run#*:}")" /cues "$work/$name-cues.txt" > "$work/$name.txt" 2>&1 &
done
wait
beats=$(grep -c -E '^[0-9]+ Play Heartbeat_(Up|Down)$' "$work/ring-cues.txt")
check "the ring's heartbeat is heard ($beats beats)" test "$beats" -ge 4
check_sounds "$work/ring.txt"
for name in staff sword start; do
    check "the $name run captured frame 60" grep -q "^dumkin: frame 60 captured to $work/$name.tga" "$work/$name.txt"
done
for name in staff sword; do
    check "the $name is in hand" grep -q "^dumkin: player health .* in hand $name," "$work/$name.txt"
done
# The vine: the opening skipped (use at frame 3), he turns toward the vines,
# runs and jumps (slots 47 and 0) and catches the first one, where he
# climbs; the catch plays the vine's sway.
play vine Hamlet 130 "0:0,0/3:0,0,3/4:0,0/5:0,0,45/18:0,0,47/26:0,0,47,0/28:0,0,47/58:0,0/68:0,0,47,0/70:0,0,47/90:0,0/100:0,0" \
    /cues "$work/vine-cues.txt"
played wemblepcanims ROPE_CLIMB_UP
heard "$work/vine-cues.txt" VineSway

# pixels FILE: one "R G B" line per pixel of a 32-bit TGA, top row first.
pixels() { od -An -v -tu1 -w4 -j18 "$1" | awk '{ print $3, $2, $1 }'; }
# The counts, over the frame less the HUD's corners: wood (staff) pixels of
# the staff's frame where the frames differ, steel (blade) pixels of the
# sword's frame where they differ, olive (vine) pixels of the staff's frame.
read -r wood steel olive < <(paste -d' ' <(pixels "$work/staff.tga") <(pixels "$work/sword.tga") | awk '
    { i = NR - 1; x = i % 640; y = int(i / 640)
      if (y >= 400 || (x >= 540 && y < 160) || (x < 270 && y < 70)) next
      r = $1; g = $2; b = $3; R = $4; G = $5; B = $6
      d = (r - R) ^ 2 + (g - G) ^ 2 + (b - B) ^ 2 > 24 ^ 2
      if (d && r > g && g > b && r - b >= 50 && r >= 80) wood++
      if (d && R >= 60 && B >= R + 25 && G >= R) steel++
      if (r >= 60 && g >= r && g - r <= 40 && b * 10 <= g * 6) olive++ }
    END { print wood + 0, steel + 0, olive + 0 }')
check "the staff is drawn in his hand ($wood wood pixels)" test "${wood:-0}" -ge 40
check "the sword is drawn in his hand ($steel steel pixels)" test "${steel:-0}" -ge 40
check "the vines are drawn ($olive vine pixels)" test "${olive:-0}" -ge 200
# Flames: bright yellow to orange (the torch's fire and the fountain's sparks).
flames=$(pixels "$work/start.tga" | awk '
    { i = NR - 1; x = i % 640; y = int(i / 640)
      if (y >= 400 || (x >= 540 && y < 160) || (x < 270 && y < 70)) next
      if ($1 >= 200 && $2 >= 90 && $3 <= $2 - 50) n++ }
    END { print n + 0 }')
check "the torch and the sparks burn ($flames flame pixels)" test "${flames:-0}" -ge 300

if [ "$fail" -ne 0 ]; then
    tail -n 20 "$work/staff.txt" "$work/sword.txt" "$work/start.txt" "$work/ring.txt" "$work/vine.txt"
fi
exit $fail
