#!/usr/bin/env bash
# Runs the real program headless on the sample level with two recorded walks
# north to the cave mouth, each recorded as the sound card would hear it.
# The first walks straight through the music trigger before the cave mouth:
# the trigger runs its RedToGreen block and the music changes from the
# ambient suite's key (220 Hz) to the caves suite's (185 Hz) in the
# recording; walking back south runs the GreenToRed block and the ambient
# track comes back. The second takes one step to bring in the hamlet's wind,
# waits for it, walks on through the ambient trigger at the cave mouth (the
# wind's 1046.5 Hz whistle gives way to the drips' 1568 Hz ring) and a step
# further through the trigger that turns the drips down (by then the guard
# is at the player, so its fight is heard too and the drips' level is not
# measured); the
# hearth's crackle (its pops ring near 2200 Hz) grows louder as the camera
# comes nearer the hearth, and the emitters start their sounds. A third
# walks north past the hearth, which is then on his right, and turns about:
# the crackle's louder side swaps from right to left. A fourth,
# short run shows the triggers' blue boxes in the developer's shape view. A
# music logic record that counts -1 packages is said at load.
# Usage: dumkin_placedaudio_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
cd "$work/data"

# run NAME FRAMES INPUT: the run's report in NAME.txt, its sound in NAME.raw.
run() {
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/$1.raw" \
        timeout 400 "$game" /frames "$2" /input "$(opening_skip "$3")" > "$work/$1.txt" 2> "$work/$1.err"
    local status=$?
    grep -E '^dumkin: frame [0-9]+: (music|ambient|emitter)' "$work/$1.txt"
    check "the $1 run exits 0 (status $status)" test "$status" -eq 0
    check_data_log "$work/$1.err"
}
# energy RUN FIRST LAST HZ...: the strength of each tone over those level
# frames of the left channel (the right one with side=2 set; the mixer's
# position at each frame maps frames to the recording), one number per tone.
energy() {
    local name=$1 first=$2 last=$3 ch=${side:-1}
    shift 3
    local at
    read -r -a at < <(sed -n 's/^dumkin: sound output position ([^)]*) at level frames 1 to [0-9]*: //p' "$work/$name.txt")
    local from=${at[$((first - 1))]:-0} to=${at[$((last - 1))]:-0}
    od -An -v -td2 -w4 -j $((from * 4)) -N $(((to - from) * 4)) "$work/$name.raw" 2> /dev/null | awk -v tones="$*" -v ch="$ch" '
        BEGIN { n = split(tones, hz, " "); for (k = 1; k <= n; k++) { c[k] = 2 * cos(2 * 3.14159265358979 * hz[k] / 44100) } }
        { for (i = ch; i <= NF; i += 2) { m++; for (k = 1; k <= n; k++) { s0 = $i + c[k] * s1[k] - s2[k]; s2[k] = s1[k]; s1[k] = s0 } } }
        END { for (k = 1; k <= n; k++) printf "%d ", (m ? sqrt(s1[k] * s1[k] + s2[k] * s2[k] - c[k] * s1[k] * s2[k]) / m : 0); print "" }'
}
frame_of() { grep -m1 -E "^dumkin: frame [0-9]+: $2" "$work/$1.txt" | sed -n 's/^dumkin: frame \([0-9]*\): .*/\1/p'; }

# The player starts at (0, 1, -300) facing north (+z); the stick moves him
# 10 cm a frame. The music trigger's plane lies at z 155, the ambient
# triggers' at z 155 and 265, the wind's at z -285.
#
# music: north from frame 5 through the music trigger, a pause, then back south through it.
run music 200 "0:0,0/5:0,1/55:0,0/120:0,-1/150:0,0"
into=$(frame_of music "music trigger 'CaveMouthMusic' runs RedToGreen")
back=$(frame_of music "music trigger 'CaveMouthMusic' runs GreenToRed")
caves=$(frame_of music "music track Hamlet_Caves_1")
check "walking north runs the music trigger's RedToGreen block (frame ${into:-none})" test -n "$into"
check "the caves music plays after it (frame ${caves:-none})" test -n "$caves" -a "${caves:-0}" -gt "${into:-0}"
check "walking back south runs its GreenToRed block (frame ${back:-none})" test -n "$back" -a "${back:-0}" -gt "${into:-0}"
check "the ambient track is asked for again" grep -q -E "^dumkin: frame [0-9]+: music track Hamlet_Ambient_1" \
    <(sed -n "/GreenToRed/,\$p" "$work/music.txt")
if [ -n "$caves" ] && [ -n "$into" ]; then
    read -r ambient185 ambient220 < <(energy music 20 $((into - 1)) 185 220)
    read -r caves185 caves220 < <(energy music $((caves + 10)) $((caves + 40)) 185 220)
    check "before the trigger the music is in the ambient key (185 Hz $ambient185, 220 Hz $ambient220)" \
        test "$ambient220" -gt $((2 * ambient185))
    check "after it in the caves key (185 Hz $caves185, 220 Hz $caves220)" test "$caves185" -gt $((2 * caves220))
fi

# ambience: a step north to bring in the wind, a wait, on north through the
# cave mouth's ambient trigger, a wait, a step through the hush.
run ambience 400 "0:0,0/5:0,1/10:0,0/110:0,1/153:0,0/340:0,1/353:0,0"
wind=$(frame_of ambience "ambient track SFX_Hamlet_Wind ")
cave=$(frame_of ambience "ambient trigger 'CaveMouthAmbience' runs RedToGreen")
drip=$(frame_of ambience "ambient track SFX_Hamlet_Drip ")
hush=$(frame_of ambience "ambient trigger 'CaveMouthHush' runs RedToGreen")
check "the first step brings in the wind (frame ${wind:-none})" test -n "$wind"
check "the cave mouth switches to the drips (frames ${cave:-none}, ${drip:-none})" \
    test -n "$cave" -a -n "$drip" -a "${drip:-0}" -gt "${cave:-0}" -a "${cave:-0}" -gt "${wind:-0}"
check "the hush trigger runs after the drips came in (frame ${hush:-none})" test -n "$hush" -a "${hush:-0}" -gt "${drip:-0}"
for e in "HearthCrackle' loops SFX_Hamlet_Crackle" "TreeBirds' plays SFX_Hamlet_Bird"; do
    check "emitter '$e" grep -q -F "emitter '$e" "$work/ambience.txt"
done
if [ -n "$wind" ] && [ -n "$drip" ] && [ -n "$hush" ]; then
    read -r w1046 w1568 < <(energy ambience $((wind + 50)) $((cave - 2)) 1046.5 1568)
    # Once the drips are in (how soon depends on the machine: the old track's
    # voice must be gone first), whether or not the hush has come.
    last=$((drip + 90 < 398 ? drip + 90 : 398))
    read -r d1046 d1568 < <(energy ambience $((drip + 45)) "$last" 1046.5 1568)
    check "the wind's whistle is heard first (1046.5 Hz $w1046, 1568 Hz $w1568)" test "$w1046" -gt $((2 * w1568))
    check "then the drips' ring (1046.5 Hz $d1046, 1568 Hz $d1568)" test "$d1568" -gt $((2 * d1046))
fi
# The hearth's crackle as the camera comes nearer: behind the player at the
# start, about 10.1 m from the hearth (beyond its far radius), by the cave
# mouth about 6.6 m.
read -r far < <(energy ambience 60 105 2200)
read -r near < <(energy ambience 200 265 2200)
check "the hearth grows louder as the camera nears it (2200 Hz $far, then $near)" test "$near" -gt $((2 * far + 1))

# sides: north past the hearth (at x -300, z 300: on his right as he faces
# north), a wait, then about (slot 46 turns him 8 degrees a frame, 28 frames,
# done before the goblin guard's second blow at frame 220 would stop the
# turn) and a wait: the hearth is then on his left. Its crackle (pops
# ringing near 2200 Hz) is louder on the right first, on the left after. He
# stops 1.2 m short of the north wall, facing south-east, where the camera,
# turned about with him, stands behind him as far as the wall lets it.
run sides 300 "0:0,0/10:0,1/95:0,0/186:0,0,46/214:0,0"
read -r right_before < <(side=2 energy sides 140 182 2200)
read -r left_before < <(energy sides 140 182 2200)
read -r right_after < <(side=2 energy sides 240 295 2200)
read -r left_after < <(energy sides 240 295 2200)
check "the hearth is heard from his right (left $left_before, right $right_before)" \
    test "$((4 * right_before))" -gt "$((5 * left_before))"
check "turned about, from his left (left $left_after, right $right_after)" \
    test "$((4 * left_after))" -gt "$((5 * right_after))"

# The shape view (/dev, F10) at the start, the opening skipped: the music and ambient triggers
# before the cave mouth show their translucent blue boxes (their top edges
# run across the room above the hearth); before the key none shows.
timeout 300 "$game" /dev /level Hamlet /frames 40 /input "$(opening_skip 0:0,0)" /keys "0:/20:KBD_F10/22:" \
    /shots 15,35 /capture "$work/shapes" \
    > "$work/shapes.txt" 2> "$work/shapes.err"
status=$?
check "the shape-view run exits 0 (status $status)" test "$status" -eq 0
# The boxes' edges are translucent over the room's dim wall, so their blue
# lies near 100 and moves a little with the room's light; what tells them is
# blue standing well above red and green.
blue() { # FILE: pixels of the frame where blue stands well above red and green
    od -An -v -tu1 -w4 -j18 "$1" 2> /dev/null |
        awk '$1 >= 80 && $1 > $3 + 60 && $1 > $2 + 50 { n++ } END { print n + 0 }'
}
before=$(blue "$work/shapes15.tga")
after=$(blue "$work/shapes35.tga")
check "the shape view draws the triggers' blue boxes (blue pixels $before before F10, $after after)" \
    test "$before" -lt 20 -a "$after" -gt 300

# The music logic's record made to count -1 packages (which once silenced
# the level without a word): the load says so in one line naming the layer,
# the music logic and the key, as "music check" does.
cp Levels/Hamlet/Town.export "$work/Town.export"
set_field Levels/Hamlet/Town.export AudioPackageCount:d -1 MusicLogic
timeout 240 "$game" /frames 30 > "$work/count.txt" 2> "$work/count.err"
check "-1 packages: the run exits 0" test $? -eq 0
grep -F 'AudioPackageCount' "$work/count.err"
check "-1 packages: a line names the layer, the music logic and the key" \
    grep -q -E '^MusicLogic::OnImport: .*Levels/Hamlet/Town.export: music logic[^:]*: AudioPackageCount -1 is outside 0\.\.100, held to 0$' \
    "$work/count.err"
"$tool" music check Levels/Hamlet/Town.export > "$work/music-check.txt" 2>&1
check "-1 packages: music check gives the same line" \
    grep -q -F "the game's reader warns: AudioPackageCount -1 is outside 0..100, held to 0" "$work/music-check.txt"
cp "$work/Town.export" Levels/Hamlet/Town.export
exit $fail
