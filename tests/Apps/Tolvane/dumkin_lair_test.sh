#!/usr/bin/env bash
# Runs the real program headless on the sample's dragon lair with five
# recorded runs. The escape: the player runs from the start across the gold
# ahead of him, where every step rings; the sleeping dragon's awareness meter
# fills and at 50 it half wakes ("sleep_wake50"). He runs on into the hall,
# whose AI link wakes the dragon to fight and sets the burnt wood alight,
# and straight back to the nearest hiding place, behind a stone blocker,
# while it breathes in (heard over the lair for all four seconds); there,
# the camera showing him, the stone and the dragon's jaws beyond it, he
# lives through two breaths, each roaring over the lair's music and falling
# silent as it ends, that strike the blocker (it glows at the second and
# crumbles), and the stomps' stalactites, which fall where he stands;
# between breaths he runs on to the lair's mouth, which ends the level: he
# escaped. The fire in the open: he stays in the hall, the camera showing
# the dragon beyond him, and the first breath kills him, the fire drawn
# from the dragon's mouth to him in the frame he dies. The noise: he runs to
# and fro on the gold until the meter reaches 100; the death cinema looks at
# the dragon for three seconds and he dies at its end. The blow: he walks up
# to the sleeping dragon's head (it fills the picture, drawn at its size)
# and cuts at it; the cinema starts at once. The hand-back: he strafes out
# of the hall's view and the chase camera takes over, his head in the
# picture all the while; while the view held, its eye stood steady. Checks
# the program's report,
# its sounds (the escape is recorded) and captured frames; then the lair's
# NPC records through the game's import.
# Usage: dumkin_lair_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
# The script's own folder, taken before the cd (it may be given relative).
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$work/data"
dragon="LairVarnox"
# count FILE CONDITION: the pixels of a captured frame below the HUD's
# bubbles and above its bars (rows 80 to 419) whose "R G B" ($3 $4 $5) meet
# the awk condition.
count() {
    tga_pixels "$1" | awk "\$2 >= 80 && \$2 < 420 && ($2) { n++ } END { print n + 0 }"
}
cue_frames() { sed -n -E "s/^([0-9]+) Play(3D)? $2\$/\\1/p" "$1"; }
hide='$3 >= 70 && $3 >= 2 * $4 && $3 >= 2 * $5'
flame='$3 >= 240 && $4 >= 200 && $5 >= 110'

# The escape. The player starts at (420, 1, -400) facing +z, the gold 550
# ahead, the hall beyond it. He runs across the gold into the hall (the
# meter climbs while he is on it), stops there and turns round (slot 45
# turns him, 47 runs him forward, by his own facing), runs straight back
# over the gold into the hiding place east of the dragon's mouth and waits
# out two breaths; once the second has died down he turns a little and runs
# west past the dragon's jaws to the lair's mouth. Frames as he runs back
# (the wood burning), round the two breaths, before the first stomp's
# stalactites land and as he passes its jaws are captured, and the sound is
# recorded.
escape="0:0,1/121:0,0/126:0,0,45/144:0,0,47/240:0,0/630:0,0,45/639:0,0,47/820:0,0"
breath1=$(seq -s, 250 10 330)
breath2=$(seq -s, 540 10 620)
rocks=$(seq -s, 411 2 431)
jaws="692,696,700"
mkdir -p "$work/escape-sound"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/escape-sound/sound.raw"
play escape Lair 860 "$escape" /cues "$work/escape-cues.txt" /shots "100,190,$breath1,$breath2,$rocks,$jaws" \
    /capture "$work/escape-" /camera "$work/escape-camera.txt"
export SDL_AUDIODRIVER=dummy
unset SDL_DISKAUDIOFILE
cues="$work/escape-cues.txt"
check_arrival Lair "$out" "$work/escape.err" "Quiet now"
check "escape: the camera never comes near enough to fade him ($(camera_summary "$out"))" camera_not_near "$out" 700
# The gold's noise: the meter shows and climbs past 50; the dragon half wakes.
shown=$(frame_of "hud awareness meter [0-9]")
half=$(frame_of "hud awareness meter (5[0-9]|6[0-9]|7[0-9]|8[0-9]|9[0-9])$")
check "escape: the awareness meter shows (frame ${shown:-none}) and passes 50 (frame ${half:-none})" \
    test -n "$shown" -a -n "$half"
check "escape: the meter never reaches 100: no death cinema" \
    bash -c "! grep -q -E 'hud awareness meter 1[0-9][0-9]$|cinema \"VarnoxDeathCinema\"' '$out'"
played varnoxanims sleep_wake50
# It growls as it half wakes and roars as it rises to fight and stomps.
heard "$cues" VarnoxSleeping_Growl VarnoxSleeping_Roar
# The hall's link wakes it to fight.
link=$(frame_of 'AI link 0 fired')
woke=$(frame_of "npc \"$dragon\" state VarnoxIdle -> VarnoxAttack")
check "escape: the hall's link fired (frame ${link:-none}) after the meter passed 50" \
    test -n "$link" -a "${link:-0}" -gt "${half:-999999}"
check "escape: the dragon went from its sleep to its fight (frame ${woke:-none})" test -n "$woke"
played varnoxanims attack_breathin attack_base attack_stomp attack_look0100
# The fight lights the burnt wood by the east wall: running back over the
# gold (the wood on his right) its torches' flames are in the picture there,
# where before the fight (running in, the wood on his left) none burns. They
# are small torch flames: the largest patch of bright flame (yellow to white,
# brighter than the gold) is a single flame's, where the grown flames of all
# thirty torches made one blaze of some 7,000 pixels.
lit=$(count "$work/escape-190.tga" "\$1 >= 520 && $flame")
unlit=$(count "$work/escape-100.tga" "\$1 < 200 && $flame")
check "escape: the fight lights the burnt wood (flame pixels by the wood: $unlit before, $lit once it fights)" \
    test "$lit" -ge 40 -a "$unlit" -lt 50
largest=$(tga_pixels "$work/escape-190.tga" | awk '$1 >= 520 && $2 >= 80 && $2 < 420 && $3 >= 245 && $4 >= 150 { print $1, $2 }' |
    blobs 1 | sort -n -r | head -1)
check "escape: the wood burns in small torch flames (the largest bright patch: ${largest:-none}, pixels width height x y)" \
    test -n "$largest" -a "${largest%% *}" -le 1000
# Each breath is drawn in, heard over the lair, for four seconds before the
# fire roars: the time the hiding place is six metres away.
inhale=$(cue_frames "$cues" VarnoxSleeping_BreathIn | awk -v w="${woke:-999999}" '$1 > w' | head -1)
fire=$(cue_frames "$cues" Varnox_FireBreath_Loop | head -1)
check "escape: the breath in is heard (frame ${inhale:-none}) four seconds before the fire roars (frame ${fire:-none})" \
    test -n "$inhale" -a -n "$fire" -a $((${fire:-0} - ${inhale:-0})) -ge 110
# He reached the hiding place (its volume) before the fire: his place each
# frame in the camera's log (columns 12 and 14).
hidden=$(awk -v w="${woke:-999999}" '$1 > w && $12 >= 393 && $12 <= 573 && $14 >= -199 && $14 <= -59 { print $1; exit }' \
    "$work/escape-camera.txt")
check "escape: he reached the hiding place (frame ${hidden:-none}) before the fire (frame ${fire:-none})" \
    test -n "$hidden" -a "${hidden:-999999}" -lt "${fire:-0}"
# Hiding, he sees where the fire comes from: the dragon (its dark red hide)
# is in the picture behind the stone, where the camera behind him showed
# the lair's far wall.
seen=$(count "$work/escape-300.tga" "$hide")
check "escape: hiding, the dragon is in the picture ($seen pixels of its hide)" test "$seen" -ge 10000
# The blocker crumbles after its second strike; the other blockers stand.
crumbled=$(frame_of '"LairBlocker0" hidden')
check "escape: the struck blocker and its glow crumbled away (frame ${crumbled:-none})" \
    test -n "$crumbled" -a "${crumbled:-0}" -gt "${fire:-999999}" -a -n "$(frame_of '"LairGlow0" hidden')"
check "escape: the other blockers stand" bash -c "! grep -q -E '\"LairBlocker[12]\" hidden' '$out'"
# Its glow: orange where the stone stands in the frames of the second
# breath, where the first (which lights it to the strikes counted before,
# none) shows the fire alone.
glow() { # FRAMES: the most orange pixels among those captures
    local f n most=0
    for f in ${1//,/ }; do
        [ -f "$work/escape-$f.tga" ] || continue
        n=$(count "$work/escape-$f.tga" '$3 >= 170 && $4 >= 80 && $4 <= 160 && $5 <= 70 && $3 - $4 >= 60')
        [ "$n" -gt "$most" ] && most=$n
    done
    echo "$most"
}
first=$(glow "$breath1")
second=$(glow "$breath2")
check "escape: the blocker glows at its second strike (orange pixels: first breath $first, second $second)" \
    test "$second" -ge 1500 -a "$second" -ge $((4 * first))
# The sound: each breath roars well over the lair's music (everything heard
# while it breathes against the music heard after it, before the next
# stomp's roar) and falls silent as it ends (the roar's ring, 137 Hz, in the
# second after it against its breath); the second breath starts its roar
# anew. The breath in is heard through its four seconds (its wheeze, 466 Hz,
# in its first and its last second against the second before it).
ln -sf "$out" "$work/escape-sound/out.txt"
fire2=$(cue_frames "$cues" Varnox_FireBreath_Loop | sed -n 2p)
inhale2=$(cue_frames "$cues" VarnoxSleeping_BreathIn | awk -v f="${fire:-999999}" '$1 > f' | head -1)
read -r roar music ring silent drawn_before drawn_first drawn_last < <(python3 \
    "$here/tone_levels.py" "$work/escape-sound" \
    "$((${fire:-1} + 5)):$((${fire:-1} + 75)):0" "$((${fire:-1} + 95)):$((${fire:-1} + 130)):0" \
    "$((${fire:-1} + 5)):$((${fire:-1} + 75)):137" "$((${fire:-1} + 100)):$((${fire:-1} + 160)):137" \
    "$((${inhale2:-31} - 25)):$((${inhale2:-31} - 3)):466" "$((${inhale2:-1} + 2)):$((${inhale2:-1} + 30)):466" \
    "$((${inhale2:-1} + 85)):$((${inhale2:-1} + 113)):466")
check "escape: the fire roars over the lair's music (loudness ${roar:-?} breathing, ${music:-?} after)" \
    python3 -c "import sys; sys.exit(not ${roar:-0} >= 4 * ${music:-1e9})"
check "escape: the roar falls silent as the breath ends (137 Hz: ${ring:-?} breathing, ${silent:-?} after)" \
    python3 -c "import sys; sys.exit(not ${ring:-0} >= 20 * max(${silent:-1e9}, 1))"
check "escape: the second breath roars anew (frames ${fire:-none}, ${fire2:-none})" test -n "$fire2"
check "escape: the breath in is heard for its four seconds (466 Hz: ${drawn_before:-?} before, ${drawn_first:-?} and ${drawn_last:-?} in its first and last second)" \
    python3 -c "import sys; b = max(${drawn_before:-1e9}, 1); sys.exit(not (${drawn_first:-0} >= 10 * b and ${drawn_last:-0} >= 10 * b))"
# The stomps' stalactites fall where he stands: four rocks strike the floor
# after each stomp, the first hurting him; a falling rock is seen (light
# stone where the floor was) in the frames before the first stomp's land.
impacts=$(cue_frames "$cues" PillarImpactStone | awk -v f="${fire:-999999}" '$1 > f' | wc -l)
check "escape: the stomps' stalactites strike the floor (${impacts} impacts)" test "$impacts" -ge 8
struck=$(sed -n -E 's/^dumkin: frame ([0-9]+): player hit, .*/\1/p' "$out" | awk -v f="${fire:-999999}" '$1 > f' | head -1)
check "escape: a stalactite hits him (frame ${struck:-none})" test -n "$struck"
falling=0
tga_pixels "$work/escape-411.tga" > "$work/before-rocks.txt"
for f in ${rocks//,/ }; do
    n=$(tga_pixels "$work/escape-$f.tga" | paste -d' ' "$work/before-rocks.txt" - | awk '
        $2 >= 60 && $2 < 420 && $8 >= 100 && $10 >= 90 && $8 - $10 >= 5 && $8 - $10 <= 35 &&
        ($8 - $3) + ($9 - $4) + ($10 - $5) >= 90 { n++ } END { print n + 0 }')
    [ "$n" -gt "$falling" ] && falling=$n
done
check "escape: falling stalactites are seen ($falling pixels of stone in the air)" test "$falling" -ge 1000
# Running past its jaws he is seen from outside the dragon: its box, its
# whole length, holds him there, so every line to him crossed it and the
# eye swung round him into its body (its red hide filled half the picture
# and more, the whole of it at frame 700).
for f in ${jaws//,/ }; do
    n=$(count "$work/escape-$f.tga" "$hide")
    check "escape: passing its jaws (frame $f) the picture is no red screen ($n pixels of its hide)" \
        test -f "$work/escape-$f.tga" -a "$n" -lt 50000
done
# Between breaths he runs to the lair's mouth: the level ends, he lives.
escaped=$(frame_of 'AI link 2 fired')
check "escape: he reached the lair's mouth while it fights (frame ${escaped:-none}): the level ends" \
    grep -q -E '^dumkin: the level ended by itself after [0-9]+ frames' "$out"
check "escape: he lives" bash -c "! grep -q -E 'player dies' '$out'"
rm -f "$work"/escape-*.tga "$work/before-rocks.txt" "$work/escape-sound/sound.raw"

# The fire in the open: he stops in the hall and turns round, where the
# first breath kills him. The camera shows him from the hall's far corner,
# the dragon beyond him. The frames round his death are captured: bright
# flame (whitish yellow, left of the burning wood at the picture's right
# edge) fills the frame he dies in, and none is there a little before.
play open Lair 300 "0:0,1/121:0,0/126:0,0,45/144:0,0" /shots "200,$(seq -s, 225 255)" /capture "$work/open-" \
    /camera "$work/open-camera.txt"
check "open: the camera never comes near enough to fade him ($(camera_summary "$out"))" camera_not_near "$out" 250
seen=$(count "$work/open-200.tga" "$hide")
check "open: in the hall the dragon is in the picture ($seen pixels of its hide)" test "$seen" -ge 10000
died=$(frame_of 'player health [0-9]+ -> 0$')
check "open: the first breath kills him in the open (frame ${died:-none})" test -n "$died" -a -n "$(frame_of 'player dies ')"
before=none now=none
[ -f "$work/open-$((${died:-0} - 6)).tga" ] && before=$(count "$work/open-$((died - 6)).tga" "\$1 < 520 && $flame")
[ -f "$work/open-${died:-0}.tga" ] && now=$(count "$work/open-$died.tga" "\$1 < 520 && $flame")
check "open: the fire is drawn in the frame he dies (flame pixels $now, six frames before $before)" \
    test "$now" != none -a "$before" != none -a "${now/none/0}" -ge 1000 -a "${before/none/0}" -lt 100
rm -f "$work"/open-*.tga

# The noise: he runs onto the gold and to and fro on it until the meter is
# full; the death cinema holds the camera on the dragon for three seconds,
# and its end is his death.
play noise Lair 260 "0:0,1/75:0,-1/100:0,1/125:0,-1/150:0,1/175:0,0" /camera "$work/noise-camera.txt"
check "noise: the camera never comes near enough to fade him ($(camera_summary "$out"))" camera_not_near "$out" 150
full=$(frame_of 'hud awareness meter 1[0-9][0-9]$')
begin=$(sed -n -E 's/^dumkin: cinema "VarnoxDeathCinema" begin at level frame ([0-9]+)$/\1/p' "$out")
end=$(sed -n -E 's/^dumkin: cinema "VarnoxDeathCinema" end at level frame ([0-9]+)$/\1/p' "$out")
check "noise: the meter reaches 100 (frame ${full:-none}) and the death cinema plays three seconds (frames ${begin:-none} to ${end:-none})" \
    test -n "$full" -a -n "$begin" -a -n "$end" -a $((${end:-0} - ${begin:-0})) -ge 80
eaten=$(frame_of 'player health [0-9]+ -> 0$')
check "noise: he dies as the cinema ends (frame ${eaten:-none})" \
    test -n "$eaten" -a "${eaten:-0}" -ge "${end:-999999}" -a -n "$(frame_of 'player dies ')"

# The blow: the sword in hand, he turns toward the sleeping dragon's head
# and walks up under it (the dragon fills the picture) and cuts at it: the
# cut reaches it and the cinema starts at once.
play blow Lair 200 "0:0,0,31/3:0,0,46/8:0,0/10:0,0,47/62:0,0/70:0,0,4/72:0,0" /shots 60 /capture "$work/blow-" \
    /camera "$work/blow-camera.txt"
check "blow: the camera never comes near enough to fade him ($(camera_summary "$out"))" camera_not_near "$out" 100
red=$(count "$work/blow-60.tga" "$hide")
check "blow: the sleeping dragon is drawn at its size ($red pixels of its hide)" test "$red" -ge 10000
meter=$(frame_of 'hud awareness meter 200$')
begin=$(sed -n -E 's/^dumkin: cinema "VarnoxDeathCinema" begin at level frame ([0-9]+)$/\1/p' "$out")
check "blow: his cut reaches it and wakes it (frame ${meter:-none}, cinema from ${begin:-none})" \
    test -n "$meter" -a -n "$begin" -a "${begin:-999999}" -le 75
rm -f "$work"/blow-*.tga

# The hand-back: he runs into the hall, where its view (camera mode 4)
# shows him from its corner, looking at the hall's middle; he turns this
# way and that there, then strafes out of its volume (frame 246), and the
# keys' chase takes the camera back. Its look-at point eases from the
# view's toward him, so its first goals lie beyond him, the eye's way to
# them through him and its way round him into the hall's wall. The eye
# waits three frames where the view left it, his head in the picture, then
# eases in behind him (its largest step 204, a third of its way, as the
# camera eases); it once flew 318 up over him, to 3.96 m, still looking at
# the hall's middle, his head out of the picture for three frames. Each frame from 244 to 254
# (the log's columns: 2 mode, 4-6 eye, 11 head shown, 16-18 goal) shows his
# head, and the eye rises above neither its last place nor its last goal
# and takes no step longer than a third of its way to that goal.
play handback Lair 260 "0:0,0/3:0,0,3/4:0,0/5:0,0,47/125:0,0/130:0,0,45/148:0,0,48/158:0,0,45/194:0,0,46/230:0,0,49/250:0,0,50" \
    /camera "$work/handback-camera.txt"
back=$(awk '$1 >= 244 && $1 <= 254 && $2 == 1 && last == 4 { print $1 } { last = $2 }' "$work/handback-camera.txt")
check "handback: the hall's view hands the camera back to the chase between frames 244 and 254 (frame ${back:-none})" \
    test -n "$back"
bad=$(awk 'function len(x, y, z) { return sqrt(x * x + y * y + z * z) }
    $1 >= 244 && $1 <= 254 {
        n++
        if ($11 != 1) print $1 ": his head out of the picture"
        if (have) {
            top = ey > gy ? ey : gy
            if ($5 > top + 1) printf "%d: the eye rose to %.1f over %.1f\n", $1, $5, top
            step = len($4 - ex, $5 - ey, $6 - ez); way = len(gx - ex, gy - ey, gz - ez)
            if (step > way / 3 + 1) printf "%d: a step of %.1f on a way of %.1f\n", $1, step, way
        }
    }
    { ex = $4; ey = $5; ez = $6; gx = $16; gy = $17; gz = $18; have = 1 }
    END { if (n != 11) print "frames logged: " n + 0 }' "$work/handback-camera.txt")
check "handback: frames 244-254 show his head; the eye does not fly up, nor jump past the easing${bad:+:
$bad}" test -z "$bad"
# While the hall's view holds (mode 4 from frame to frame) its eye closes on
# the view's place and stays there: it never steps back from it. (Placed
# within the camera's size of the hall's wall, the eye touched the wall,
# was swept back 16 to 25 toward the look-at point and crept out again,
# every third frame.)
backs=$(awk 'function len(x, y, z) { return sqrt(x * x + y * y + z * z) }
    { d = len($16 - $4, $17 - $5, $18 - $6) }
    $2 == 4 && last == 4 && d > prev + 1 { n++; if (n <= 5) f = f " " $1 }
    { prev = d; last = $2 }
    END { if (n) print n " (frames" f (n > 5 ? " ..." : "") ")" }' "$work/handback-camera.txt")
check "handback: the hall's view holds its eye steady (steps back from its place: ${backs:-none})" test -z "$backs"

# The lair's NPC records through the game's import: the dragon's three states.
npc_check Lair "$dragon" "VarnoxIdle VarnoxAlert VarnoxAttack" VarnoxSleeping
finish "$work"/{escape,open,noise,blow,handback}.txt
