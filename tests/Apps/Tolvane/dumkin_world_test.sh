#!/usr/bin/env bash
# Runs the real program headless on the sample level with nine recorded runs
# at once and checks what the program reports of the player and the level's
# objects: a long fall off the tower hurts and the HUD shows the lost health
# (probe pixels in the captured frame); he walks to the far wall with no
# invisible wall on the way, crossing the shrine while the guard lives
# gives nothing, the hot coals burn and poison him by their pain-table row; the spike pit in the south-west corner, its spikes in
# sight, kills him and he comes back at the start, while the way south to the
# gate the opening cinema shows is plain floor; the
# chest opens and gives its contents, the sword cuts the web; the staff breaks
# the crate and the plank at the top of the ramp gives way under him, his
# steps sounding stone on the floor and wood on the ramp (a disk recording); he
# catches the 150 cm block's ledge and pulls up, and pushes the push box off
# its ledge; locked on the guard, its red target cone is seen; standing in
# the guard's sight short of its posts, he is come for and bitten; backed up
# to the south wall and jumping there, the camera never comes near enough to
# fade him; locked on the guard with the north wall at his back, he stays in
# the picture. The checks do not depend on exact frames.
# Usage: dumkin_world_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"

# Control-map slots: 47 forward and 45 turn left (10 degrees a frame, so 9
# frames turn a quarter) steer by the player's own heading; 0 jumps, 4
# attacks, 8 uses, 25 takes the staff, 31 the sword. The stick (x, y) moves
# him relative to the camera. The player starts at (0, 1, -300) facing +z.
#
# fall: the course up the ladder onto the tower (660 high), a few steps west,
# then south off its edge: a drop of 660 costs (660 - 500) / 300 of his 120.
fall="0:0,0/20:0,0,47/40:0,0/50:0,0,45/59:0,0/60:0,0,47/133:0,0/140:0,0,45/167:0,0/175:0,0,47/362:0,0"
fall="$fall/370:0,0,45/397:0,0/400:0,0,47/406:0,0/410:0,0,45/437:0,0/440:0,0,47/470:0,0"
# coals: north to the far wall, west along it, south over the edge of the hot
# coals, whose row "Environmental" burns 4 and poisons (2 a tick). The guard
# he runs past follows him along the wall (its ground) and bites him: he
# turns south a little east of the crate north of the coals, which the
# guard at his side would push him into.
coals="0:0,0/10:0,1/115:0,0/125:0,0,45/152:0,0/155:0,0,47/183:0,0/186:0,0,45/212:0,0/215:0,0,47/259:0,0"
# west: west to the chest's south side, use it; east a little, south with the
# sword to the web, two swings, then on south through the cut web.
west="0:0,0/20:0,0,45/47:0,0/50:0,0,47/95:0,0/100:0,0,45/109:0,0/115:0,0,8/117:0,0/125:0,0,45/134:0,0"
west="$west/137:0,0,47/152:0,0/155:0,0,45/164:0,0/167:0,0,47,31/170:0,0,47/200:0,0/210:0,0,4/212:0,0/225:0,0,4/227:0,0"
west="$west/240:0,0,47/252:0,0"
# ramp: west past the chest, north to the breakable crate, two staff swings;
# back south and up the ramp onto the plank at its top.
ramp="0:0,0/20:0,0,45/47:0,0/50:0,0,47/119:0,0/122:0,0,45/131:0,0/134:0,0,47/209:0,0/212:0,0,45/221:0,0"
ramp="$ramp/222:0,0,25/224:0,0/226:0,0,47/232:0,0/240:0,0,4/242:0,0/255:0,0,4/257:0,0/270:0,0,45/279:0,0"
ramp="$ramp/282:0,0,47/314:0,0/317:0,0,45/344:0,0/347:0,0,47/417:0,0"
# east: to the 150 cm block, jump at its face, pull up; on top, west a step,
# then a running jump south onto the push ledge; turn west, use, push.
east="0:0,0/10:0,0,47/30:0,0/35:0,0,45/44:0,0/45:0,0,47/80:0,0/85:0,0,45/112:0,0/115:0,0,47/125:0,0,47,0"
east="$east/128:0,0,47/150:0,0/165:0,0,47/175:0,0/190:0,0,45/217:0,0/220:0,0,47/225:0,0/228:0,0,45/255:0,0"
east="$east/258:0,0,47/260:0,0,47,0/263:0,0,47/275:0,0/292:0,0,45/301:0,0/305:0,0,8/307:0,0/315:0,0,47/375:0,0"

# pit: a turn of 240 degrees from the start to face the room's south-west
# corner, then forward until he steps onto the spike pit's spikes, whose row
# "SpikePit" takes all his health; the death runs its course and he is back.
# A frame on his way there shows the spikes ahead of him (program frame 90).
# His return replays the opening cinema, which holds him until use skips it
# (frame 390, some 15 frames after its return).
pit="0:0,0/10:0,0,45/34:0,0/36:0,0,47/200:0,0/390:0,0,3/391:0,0"
# south: the way the opening cinema shows, south from the start to the gate
# it opens by the near wall: plain floor all the way.
south="0:0,0/10:0,-1/100:0,0"
# backwall: backing (slot 48) from the start to the south wall under the
# raised gate, jumping twice there: the camera, with the wall at his back and
# the gate over his head, keeps its distance from him all the way.
backwall="0:0,0/10:0,0,48/120:0,0,48,0/122:0,0,48/150:0,0,48,0/152:0,0,48/180:0,0"

# lock: toward the guard with the staff and lock on (slot 16): its target cone
# stands on its head. He stops short of the guard, so that the camera, which
# keeps its distance from him and turns to the locked target, still has the
# guard's head and its crown below the HUD's top rows.
lock="0:0,1/5:0,1,25/7:0,1/40:0,0/66:0,0,16/68:0,0"

# before: north from the start, stopping before the guard's posts (z 150),
# where it sees him from them: it comes and bites him there, rather than
# turning back to its posts as if he could not be reached.
before="0:0,1/50:0,0"

# lockwall: north (slot 47) with the staff past the guard's posts to the
# north wall, locking on (slot 16) at frame 150 as he comes to it and
# swinging (slot 4) every 15 frames: locked on with the wall at his back,
# the camera is lifted over him and looks a third of the way to the guard;
# he stays in the picture all the same.
lockwall="0:0,0,47/5:0,0,47,25/7:0,0,47/150:0,0,47,16"
for f in $(seq 160 15 265); do
    lockwall="$lockwall/$f:0,0,16,4/$((f + 2)):0,0,16"
done

# name | frames | sequence [| captures, instead of the last frame's]
rows=("fall|560|$fall" "coals|600|$coals" "west|270|$west" "ramp|480|$ramp" "east|400|$east" "lock|90|$lock"
      "pit|400|$pit|/shots 90,364,368,372,380,399 /capture {W}/shot" "south|200|$south" "before|360|$before"
      "backwall|200|$backwall|/camera {W}/camera.txt" "lockwall|320|$lockwall|/camera {W}/camera.txt")
pids=()
start=$(date +%s)
for row in "${rows[@]}"; do
    IFS='|' read -r name frames input captures <<< "$row"
    dir="$work/$name"
    mkdir -p "$dir/cfg" "$dir/share" "$dir/run"
    chmod 700 "$dir/run"
    # The ramp's sound is recorded as the sound card would hear it.
    driver=dummy
    [ "$name" = ramp ] && driver=disk
    captures=${captures:-"/capture {W}/frame.tga"}
    # shellcheck disable=SC2086
    (cd "$work/data" && XDG_CONFIG_HOME="$dir/cfg" XDG_DATA_HOME="$dir/share" XDG_RUNTIME_DIR="$dir/run" \
        SDL_AUDIODRIVER=$driver SDL_DISKAUDIOFILE="$dir/sound.raw" timeout 240 "$game" /frames "$frames" /input "$(opening_skip "$input")" ${captures//\{W\}/$dir} > "$dir/out.txt" 2> "$dir/err.txt"
     echo $? > "$dir/status") &
    pids+=($!)
done
wait "${pids[@]}"
echo "the runs: $(($(date +%s) - start)) s"
for row in "${rows[@]}"; do
    IFS='|' read -r name frames input captures <<< "$row"
    echo "--- $name"
    grep -E '^dumkin: (frame [0-9]+: |player |push box )' "$work/$name/out.txt"
    check "$name: the run exits 0 (status $(cat "$work/$name/status"))" test "$(cat "$work/$name/status")" -eq 0
done
has() { grep -q -E "$2" "$work/$1/out.txt"; }
line_of() { grep -n -m1 -E "$2" "$work/$1/out.txt" | cut -d: -f1; }

# The fall: 120 -> 56 on landing, alive and standing at the foot of the tower.
check "fall: the drop costs 64 of 120" has fall '^dumkin: frame [0-9]+: player health 120 -> 56$'
check "fall: he lands alive" has fall '^dumkin: player at .* in STATE_IDLE after'
# The HUD over the fall's last frame (640 x 480): the health panel from (18, 34),
# berries 16 apart in two rows of 15, a full berry for every 4 of health (14
# for 56), the empty ones of the 30 beyond; the coin icon by the bottom-right
# corner. Our HUD art: HUD_Berrie (240, 112, 48), HUD_EmptyBerrie (112, 176, 48),
# silver_penny_mf (240, 112, 112).
tga_pixel() { # X Y: the pixel's "R G B" (32-bit, top-left origin as the game writes it)
    local f=$work/fall/frame.tga w
    w=$(od -An -tu2 -j12 -N2 "$f" | tr -d ' ')
    od -An -tu1 -j$((18 + 4 * ($2 * w + $1))) -N3 "$f" | awk '{ print $3, $2, $1 }'
}
colour_count() { # RUN R G B Y0 Y1: pixels of the run's frame within 20 of the colour on rows Y0..Y1
    local f=$work/$1/frame.tga w
    w=$(od -An -tu2 -j12 -N2 "$f" | tr -d ' ')
    od -An -v -tu1 -w4 -j18 "$f" | awk -v w="$w" -v r="$2" -v g="$3" -v b="$4" -v y0="$5" -v y1="$6" '
        { y = int((NR - 1) / w); if (y >= y0 && y <= y1 && ($3 - r) ^ 2 <= 400 && ($2 - g) ^ 2 <= 400 && ($1 - b) ^ 2 <= 400) n++ }
        END { print n + 0 }'
}
near() { # "R G B" R G B: each channel within 8
    awk -v p="$1" -v r="$2" -v g="$3" -v b="$4" 'BEGIN { split(p, c, " ");
        exit !((c[1] - r) ^ 2 <= 64 && (c[2] - g) ^ 2 <= 64 && (c[3] - b) ^ 2 <= 64) }'
}
check "fall: the HUD names its health panel and coin counter" \
    has fall '^dumkin: HUD over the captured frame: chapter 1, widgets health coins'
check "fall: a full berry in cell 0 (got $(tga_pixel 27 42))" near "$(tga_pixel 27 42)" 240 112 48
check "fall: a full berry in cell 13 (got $(tga_pixel 235 42))" near "$(tga_pixel 235 42)" 240 112 48
check "fall: an empty berry in cell 14 (got $(tga_pixel 253 43))" near "$(tga_pixel 253 43)" 112 176 48
check "fall: an empty berry in cell 20 (got $(tga_pixel 109 57))" near "$(tga_pixel 109 57)" 112 176 48
check "fall: the coin icon (got $(tga_pixel 610 432))" near "$(tga_pixel 610 432)" 240 112 112

# The far wall: he stands against it (z 740: the room's wall at 766.5 less
# his radius) at its middle, where an invisible wall once stood at z 560.
check "coals: no invisible wall short of the far wall" \
    has coals '^dumkin: frame [0-9]+: player stands at -?[0-9]{1,3}\.[0-9] 1\.1 7[34][0-9]\.[0-9]$'
check "coals: the coals burn him by their row" has coals '^dumkin: frame [0-9]+: player health 120 -> 116$'
check "coals: they poison him" \
    has coals '^dumkin: animations by name from "wemblepcanims":.* damage_poison( |$)'
check "coals: a poison tick of 2 follows" \
    awk '/^dumkin: frame [0-9]+: player health [0-9]+ -> [0-9]+$/ { if ($6 - $8 == 2) found = 1 } END { exit !found }' \
    "$work/coals/out.txt"
check "coals: every pain key has its row" has coals '^dumkin: pain: [0-9]+ rows dealt, [0-9]+ pain-volume steps, missing keys 0$'
# His way north crosses the shrine while the guard lives: the shrine's link
# (the guard back, the quest) waits for the guard's fall.
check "coals: he crosses the shrine" has coals '^dumkin: frame [0-9]+: AITrigger: AtTheShrine triggered \(Link#2\)$'
check "coals: the shrine gives nothing while the guard lives" \
    bash -c "! grep -q -E '^dumkin: frame [0-9]+: (AI link 2 fired|AI action 2 \"GuardReturns\"|quest)' '$work/coals/out.txt'"
check "coals: he is alive and idle at the end" has coals '^dumkin: player at .* in STATE_IDLE after'

# The pit: dead at a touch, dead until the death has played out, then back at
# the level's start (0, 0, -300) with his full 120, and idle there at the end.
check "pit: the spike pit takes all his health" has pit '^dumkin: frame [0-9]+: player health 120 -> 0$'
frame_of() { sed -n -E "s/^dumkin: frame ([0-9]+): $2.*/\\1/p" "$work/$1/out.txt" | head -n1; }
died=$(frame_of pit 'player dies \(STATE_DEATH\) at ')
back=$(frame_of pit 'player back at 0\.0 1\.1 -300\.0 in [A-Z_]+, health 120$')
check "pit: he dies (frame ${died:-none})" test -n "$died"
check "pit: he stays dead a while, then is back at the start with full health (frames ${died:-none} to ${back:-none})" \
    awk -v d="$died" -v b="$back" 'BEGIN { exit !(d ~ /^[0-9]+$/ && b ~ /^[0-9]+$/ && b - d >= 60) }'
check "pit: one death, one return" test "$(grep -c -E '^dumkin: frame [0-9]+: player (dies|back at) ' "$work/pit/out.txt")" -eq 2
# He comes back as a death has it: the camera looks at him lying there for
# six seconds, the screen fades to black over three, he is put back in the
# black and it fades in. The last frame captured before his return (program
# frames 364-372) is near black (mean brightness under 25), frame 399 the
# level again (over 40).
mean() { od -An -v -tu1 -w4 -j18 "$1" | awk '{ s += $1 + $2 + $3; n++ } END { print int(s / (3 * n)) }'; }
before=""
for f in 364 368 372; do [ "$f" -lt "${back:-0}" ] && before=$f; done
dark=$([ -n "$before" ] && mean "$work/pit/shot$before.tga")
light=$(mean "$work/pit/shot399.tga")
check "pit: black before he is back (frame ${before:-none}, back at ${back:-none}: mean ${dark:-?}), the level after (frame 399: mean ${light:-?})" \
    test -n "$before" -a "${dark:-999}" -lt 25 -a "${light:-0}" -gt 40
# His return opens an iris over two thirds of a second: a few frames on
# (frame 380) the screen's left and right edges are the iris's opaque black
# round the level in the middle; by frame 399 it has opened off the edges.
black() { read -r r g b <<< "$1"; test "$r" -eq 0 -a "$g" -eq 0 -a "$b" -eq 0; }
left=$(probe "$work/pit/shot380.tga" 6 240)
right=$(probe "$work/pit/shot380.tga" 633 240)
middle=$(probe "$work/pit/shot380.tga" 320 240)
check "pit: frame 380, after his return, shows the iris opening: black edges ($left, $right) round the level ($middle)" \
    bash -c "$(declare -f black); black '$left' && black '$right' && ! black '$middle'"
open=$(probe "$work/pit/shot399.tga" 6 240)
check "pit: by frame 399 the iris has opened off the left edge ($open)" bash -c "$(declare -f black); test -n '$open' && ! black '$open'"
check "pit: he is alive and idle at the start at the end" \
    has pit '^dumkin: player at 0\.0 1\.1 -300\.0 in STATE_IDLE after .*'
check "pit: it kills by its own row (no pain key missing)" has pit '^dumkin: pain: [1-9][0-9]* rows dealt, [1-9][0-9]* pain-volume steps, missing keys 0$'
# The pit is seen before it kills: its spikes (steel tips over rusty feet, lit
# red, a colour the floor and walls do not have) in the picture below the HUD.
spikes=$(tga_pixels "$work/pit/shot90.tga" | awk '$2 >= 150 && $2 <= 400 && $3 >= 90 && $3 - $4 >= 40 && $3 - $5 >= 40 { n++ }
    END { print n + 0 }')
check "pit: its spikes are in the picture as he walks up to it ($spikes red pixels)" test "$spikes" -ge 500
# The way the opening cinema shows, south from the start to the gate, is
# plain floor: no pain, no death, and he gets there.
check "south: he walks to the gate unhurt" \
    bash -c "! grep -q -E '^dumkin: frame [0-9]+: player (health|dies)' '$work/south/out.txt'"
check "south: he reaches the gate by the near wall" \
    awk '/^dumkin: player at / { found = 1; near = ($6 < -560) } END { exit !(found && near) }' "$work/south/out.txt"

check "backwall: he backs up to the south wall" \
    awk '/^dumkin: player at / { found = 1; near = ($6 < -730) } END { exit !(found && near) }' "$work/backwall/out.txt"
check "backwall: he jumps there" grep -q -E '^[0-9]+ [0-9]+ STATE_JUMP ' "$work/backwall/camera.txt"
check "backwall: the camera shows him readably against the wall ($(camera_summary "$work/backwall/out.txt"))" \
    camera_readable "$work/backwall/out.txt" 190
check "lockwall: he reaches the north wall and locks on the guard" \
    bash -c "grep -q -E '^dumkin: frame [0-9]+: lock on \"SampleGoblinGuard\"' '$work/lockwall/out.txt' &&
             awk '/^dumkin: player at / { found = 1; near = (\$6 > 650) } END { exit !(found && near) }' '$work/lockwall/out.txt'"
check "lockwall: locked on against the wall, the camera keeps him in the picture ($(camera_summary "$work/lockwall/out.txt"))" \
    camera_readable "$work/lockwall/out.txt" 310

check "west: the chest opens and gives its contents" \
    has west '^dumkin: frame [0-9]+: chest "ChestA" opened: Coin 20, Health 15$'
check "west: its coins reach him" has west '^dumkin: frame [0-9]+: collected Coin 20$'
# Holding three coins (the Gold_Amount trigger) has him say so, once.
check "west: the coins trigger reports once" \
    test "$(grep -c -E '^dumkin: frame [0-9]+: AITrigger: ThreeCoins triggered \(Link#4\)$' "$work/west/out.txt")" -eq 1
check "west: his line plays" has west '^dumkin: frame [0-9]+: AI action 11 "CoinsLine" \(Play_Dialog\) executed$'
check "west: its subtitle shows, true to any purse of three coins or more" has west 'Coins! That buys a potion\.'
# The web (z -600) bars the way until it is cut: he stands before it, then goes on through.
web=$(line_of west '^dumkin: frame [0-9]+: player stands at -?[0-9.]+ 1\.1 -57[0-9]\.[0-9]$')
cut=$(line_of west '^dumkin: frame [0-9]+: web "PassageWeb" cut$')
through=$(line_of west '^dumkin: frame [0-9]+: player stands at -?[0-9.]+ 1\.1 -6[5-9][0-9]\.[0-9]$')
check "west: the web bars his way" test -n "$web"
check "west: the sword cuts the web" test -n "$web" -a -n "$cut" -a "${web:-0}" -lt "${cut:-0}"
check "west: he goes through where it was" test -n "$cut" -a -n "$through" -a "${cut:-0}" -lt "${through:-0}"
check "west: the sword was in hand" has west '^dumkin: player health .* in hand sword'

check "ramp: the staff breaks the crate" has ramp '^dumkin: frame [0-9]+: "BreakableCrate" breaks$'
check "ramp: the plank gives way under him at the ramp's top" \
    has ramp '^dumkin: frame [0-9]+: breakaway "Plank" gives way at -106\.0 220\.0 130\.0$'
check "ramp: the plank is gone after its fall" has ramp '^dumkin: frame [0-9]+: breakaway "Plank" gone$'
check "ramp: he rode it down to the floor" has ramp '^dumkin: player at -?[0-9.]+ 1\.1 [0-9.]+ in STATE_IDLE'
# His steps: stone on the floor, then wood up the ramp, each leaving a
# footprint; the recording is loud at the first stone and the first wood step
# (the mixer's position at each level frame maps frames to the recording).
stone=$(line_of ramp '^dumkin: frame [0-9]+: contact sound "WembleStepStone" \(fine\)$')
wood=$(line_of ramp '^dumkin: frame [0-9]+: contact sound "WembleStepWood" \(fine\)$')
check "ramp: stone steps, then wood steps" test -n "$stone" -a -n "$wood" -a "${stone:-0}" -lt "${wood:-0}"
check "ramp: his steps leave footprints and puffs" \
    has ramp '^dumkin: contacts by surface: .*Stone [1-9][0-9]* .*Wood [1-9][0-9]*;.* footprints [1-9][0-9]*, footfalls [1-9][0-9]*$'
read -r -a ramp_at < <(sed -n 's/^dumkin: sound output position ([^)]*) at level frames 1 to [0-9]*: //p' "$work/ramp/out.txt")
ramp_peak() { # FIRST LAST: the loudest sample from 0.1 s before level frame FIRST to 0.3 s after LAST
    local from=${ramp_at[$(($1 - 1))]:-0} to=${ramp_at[$(($2 - 1))]:-0}
    from=$((from > 4410 ? from - 4410 : 0))
    to=$((to + 13230))
    od -An -v -td2 -j $((from * 4)) -N $(((to - from) * 4)) "$work/ramp/sound.raw" 2> /dev/null |
        awk '{ for (i = 1; i <= NF; i++) { v = $i < 0 ? -$i : $i; if (v > m) m = v } } END { print m + 0 }'
}
frame_at() { sed -n "${1}s/^dumkin: frame \([0-9]*\): .*/\1/p" "$work/ramp/out.txt"; }
first_stone=$(frame_at "${stone:-0}")
first_wood=$(frame_at "${wood:-0}")
for step in "stone:${first_stone:-0}" "wood:${first_wood:-0}"; do
    IFS=: read -r what at <<< "$step"
    loud=0
    [ "$at" -gt 0 ] && loud=$(ramp_peak "$at" "$at")
    check "ramp: the first $what step is heard (frame $at, peak $loud)" test "$at" -gt 0 -a "$loud" -ge 1000
done

grab=$(line_of east '^dumkin: frame [0-9]+: player grabs a ledge at [0-9.]+ 57\.0 ')
pull=$(line_of east '^dumkin: frame [0-9]+: player pulls up onto the ledge$')
check "east: he grabs the block's ledge" test -n "$grab"
check "east: and pulls up onto it" test -n "$grab" -a -n "$pull" -a "${grab:-0}" -lt "${pull:-0}"
check "east: he stands on the block (150 high)" has east '^dumkin: frame [0-9]+: player stands at [0-9.]+ 151\.1 '
check "east: he takes hold of the push box" \
    has east '^dumkin: frame [0-9]+: player takes hold of push box "SamplePushBox"$'
# "push box NAME at X Y Z, moved D": pushed west off its 60 cm ledge onto the floor.
read -r bx by moved < <(sed -n 's/^dumkin: push box "SamplePushBox" at \([-0-9.]*\) [-0-9.]* \([-0-9.]*\), moved \([0-9.]*\)$/\1 \2 \3/p' "$work/east/out.txt")
check "east: the box went west off its ledge (x ${bx:-none}, moved ${moved:-none})" \
    awk -v x="${bx:-999}" -v m="${moved:-0}" 'BEGIN { exit !(x < 150 && m > 60) }'

# The lock-on marker: the red cone (its texture 224, 48, 32, unlit) drawn over the
# scene below the HUD's top rows; it was drawn black before.
check "lock: the lock takes the guard" has lock '^dumkin: frame [0-9]+: lock on "SampleGoblinGuard"$'
check "lock: one target marker drawn" has lock '^dumkin: glow over the captured frame: .*target markers 1,'
cone=$(colour_count lock 224 48 32 70 400)
check "lock: the red cone is seen ($cone pixels)" test "$cone" -ge 100
# A small crown over the guard's head, not a wide bar across the view: the
# columns its colour spans (a flat ring 64 cm across spanned some 60 here).
span=$(od -An -v -tu1 -w4 -j18 "$work/lock/frame.tga" | awk -v w=640 '
    { y = int((NR - 1) / w); x = (NR - 1) % w
      if (y >= 70 && y <= 400 && ($3 - 224) ^ 2 <= 400 && ($2 - 48) ^ 2 <= 400 && ($1 - 32) ^ 2 <= 400) {
          if (n++ == 0 || x < lo) lo = x; if (x > hi) hi = x } }
    END { print n ? hi - lo + 1 : 0 }')
check "lock: the cone is a small crown ($span columns wide)" test "$span" -gt 0 -a "$span" -le 48

# Before the posts: he stands short of them, the guard attacks and bites
# him there, and it does not give up on him first.
stood=$(sed -n -E 's/^dumkin: frame [0-9]+: player stands at [-0-9.]+ [-0-9.]+ ([-0-9.]+)$/\1/p' "$work/before/out.txt" | head -1)
check "before: he stops short of the guard's posts (z ${stood:-none})" \
    awk -v z="${stood:-999}" 'BEGIN { exit !(z < 200) }'
check "before: the guard comes and bites him there" \
    has before '^dumkin: frame [0-9]+: player hit by npc "SampleGoblinGuard"$'
check "before: the guard never turns back from him" \
    bash -c "! grep -q -E '^dumkin: frame [0-9]+: npc \"SampleGoblinGuard\" state Attack -> ' '$work/before/out.txt'"

if [ "$fail" -ne 0 ]; then
    for row in "${rows[@]}"; do
        IFS='|' read -r name frames input <<< "$row"
        echo "--- $name (last lines)"
        tail -8 "$work/$name/out.txt"
        tail -5 "$work/$name/err.txt"
    done
fi
exit $fail
