#!/bin/bash
# The creatures' level "Wilds" as the program plays it: it loads from the
# level list's second entry with every file it names, and two recorded runs
# show its creatures at work. In the first the player takes the staff, turns
# right toward the training scarecrow (100 ahead, 250 to his right), runs up to
# it, locks on and swings three times: two flinches and a strong one, the
# scarecrow's health unchanged, and its two crows hop back and fly off,
# switched off. He stays there, where the bats and the wolf spider that roost
# to the west come for him and hit him; he cuts at the spider twice, then
# runs back from under a bat's swoop. In the second he runs from the start
# past the chickens (they run from him) and the wisp (it follows him) and
# stands by the eels' holes, where the rock badger, the water leapers and the
# eels come at him and hit him until he dies. Both hear the level's own music
# and breeze, the hero's arrival line and the creatures' steps and cries.
# Frames captured on the way show the creatures' own shapes: a bat's wings,
# an eel's long body, a hen's comb and legs. In a third run he stands at his
# start: neither band notices him and the practice archer's arrows hurt
# nobody. Its loading card names it and gives its own hint. In a fourth he locks on the scarecrow with his back to a wall: the
# camera stands back from him, swung along the wall. In a fifth he fights
# the bats without a lock, knocked back to the wall: the camera turns along
# it rather than look down on his head. Every creature's pain keys, on every sample level, are in the pain
# table.
# Each band holds at most three melee attackers, so that every fighter gets
# its turn. The checks do not depend on exact frames.
# Usage: dumkin_wilds_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
cd "$work/data"

check "the level list names the Wilds after the hamlet" grep -q -i '"Wilds"' LevelList.txt
# Control-map slots: 25 takes the staff, 46 and 45 turn right and left, 47
# runs forward (the keys steer by his own facing, whatever the camera does),
# 16 locks on (and off), 4 swings.
west="0:0,0,25/3:0,0,46/9:0,0,47/29:0,0/30:0,0,16/32:0,0/33:0,0,4/35:0,0/55:0,0,4/57:0,0/77:0,0,4/79:0,0"
west="$west/100:0,0,16/102:0,0"
# At frame 440 he locks on the wolf spider biting him and cuts at it twice
# (it cries as it is hit), lets go of the lock and at frames 474-493 runs
# back from the scarecrow, out from under a bat's swoop, which misses him.
west="$west/440:0,0,16/442:0,0/445:0,0,4/447:0,0/460:0,0,4/462:0,0/470:0,0,16/472:0,0/474:0,-1/494:0,0"
east="0:0,0,45/2:0,0/3:0,1/77:0,0"
# Each creature's bite takes its pain table row's share of his 120 (a bat's
# 4, a wolf spider's or a leaper's 8, an eel's 10): by the scarecrow he lives
# through 20 s of the bats and the spider; by the holes, standing among the
# badger, two leapers and the eels, he is worn down and dies within 15 s.
# Frames captured for the creatures' shapes: the bats swooping at the
# scarecrow's (west); the chickens before the player runs, and the eels
# rising by their holes (east).
frames_west=620 frames_east=450
west_shots=$(seq -s, 120 10 440)
east_shots="30,$(seq -s, 100 10 200)"
for run in west east; do
    frames=frames_$run shots=${run}_shots
    timeout 400 "$game" /level Wilds /frames "${!frames}" /input "${!run}" /shots "${!shots}" /capture "$work/$run-" \
        /cues "$work/$run-cues.txt" /camera "$work/$run-camera.txt" > "$work/$run.txt" 2> "$work/$run-err.txt"
    status=$?
    check "the $run run ended well (status $status)" \
        bash -c "test $status -eq 0 && grep -q -E '^dumkin: player at .* after ${!frames} frames' '$work/$run.txt'"
    check "the Wilds was played" grep -q -E '^dumkin: +level load 1 of "Wilds"' "$work/$run.txt"
    check_data_log "$work/$run-err.txt"
    check "no animation a state asked for is missing" grep -q "^dumkin: animations requested: [0-9]*, missing: 0$" "$work/$run.txt"
    check_sounds "$work/$run.txt"
    check_arrival Wilds "$work/$run.txt" "$work/$run-err.txt" "The wilds. Better keep"
    # Its loading card names it and gives its own hint (the scarecrow's).
    check "the loading card names the Wilds, with their own hint" \
        grep -q -E '^dumkin: loading card: "The Wilds", first hint "[^"]*scarecrow[^"]*"$' "$work/$run.txt"
    # The level's own music (not the hamlet's) plays from the start, and its
    # breeze; the elves and the soldier step on dirt.
    check "the Wilds' own music plays from the start" grep -q -E '^dumkin: frame 1: music track Wilds_Ambient_[0-9]+$' "$work/$run.txt"
    heard "$work/$run-cues.txt" SFX_Wilds_Breeze ElfCommon_StepDirt WarHuman_StepDirt
    check "every creature's bite has its pain row" \
        bash -c "! grep -q -i -E '^dumkin: missing pain key \"[^\"]*_Bite\"' '$work/$run.txt'"
    # Knocked about by the creatures, against the walls too, he is not drawn
    # see-through: the camera keeps its distance from him. Allowed: the first
    # two frames of each run, where the camera starts against the wall 116
    # behind his start, inside his fade distance by the tolerance and the
    # allowance for his next step that the distance it keeps carries (it
    # swings away once he moves), and in the west run the frame
    # he runs backwards into the camera a wall holds, one frame before the
    # camera object follows its new goal away from him. His fade deepens by
    # a thirtieth a frame, so those frames still show him whole.
    allowed=2
    [ "$run" = west ] && allowed=3
    check "the $run run: the camera comes near enough to fade him in $allowed frames at most ($(camera_summary "$work/$run.txt"))" \
        camera_not_near "$work/$run.txt" $((${!frames} - 50)) $allowed
done
check "by the scarecrow the player was hurt and lives" \
    grep -q -E '^dumkin: player health ([1-9][0-9]?|1[01][0-9]) of 120' "$work/west.txt"
check "by the holes the pack wears him down: he dies" grep -q -E '^dumkin: frame [0-9]+: player dies ' "$work/east.txt"
# The creatures cry as they are hit: the wolf spider by the scarecrow, the
# badger and the leapers by the holes.
heard "$work/west-cues.txt" SpiderWolfFlinchVox
heard "$work/east-cues.txt" BadgerFlinchVox LeaperFlinchVox
# hit CREATURE_PATTERN RUN: that creature's attack landed on the player.
hit() {
    check "$1 hit the player in the $2 run" grep -q -E "^dumkin: npc \"$1\" hit the player [1-9][0-9]* times$" "$work/$2.txt"
}

# The scarecrow: three hits, two flinches and a strong one, no damage.
check "the scarecrow flinched, backward or forward, and strongly" \
    grep -q -E '^dumkin: animations by type from "WildsScarecrow": .*FLINCH_(BACK|FORWARD).*STRONG_FLINCH|STRONG_FLINCH.*FLINCH_(BACK|FORWARD)' "$work/west.txt"
check "the scarecrow's health is unchanged" grep -q -E '^dumkin: npc "WildsScarecrow" at .* health 100, alive$' "$work/west.txt"
for crow in WildsCrow1 WildsCrow2; do
    check "$crow flew off and is switched off" grep -q -E "^dumkin: npc \"$crow\" at .* switched off$" "$work/west.txt"
done
check "the crows hopped back and flew" grep -q -E '^dumkin: animations by type from "WildsCrow": .*EVADE_BACK.*FLY|FLY.*EVADE_BACK' "$work/west.txt"
# The bats swoop and the spider strikes.
hit "WildsBat[12]" west
hit WildsSpider west
check "the bats went after him" grep -q -E '^dumkin: frame [0-9]+: npc "WildsBat[12]" state BatIdle -> BatAttack$' "$work/west.txt"
# The bats' own shape: seen flying, a bat (purple, its red and blue well
# above its green) is a pair of wings far wider than it is tall, in more than
# one frame.
wide=0
for f in ${west_shots//,/ }; do
    n=$(tga_pixels "$work/west-$f.tga" | awk '$3 >= $4 + 14 && $5 >= $4 + 14 && $3 <= 160 && $5 <= 180 { print $1, $2 }' |
        blobs 40 | awk '$2 >= 3 * $3 { n++ } END { print n + 0 }')
    [ "$n" -gt 0 ] && wide=$((wide + 1))
done
check "a bat's wing span shows three times its height ($wide frames)" test "$wide" -ge 2
# Told by the player that its swoop landed, a bat recovers from the hit, and
# from the miss as he runs back; the bats alone play these clips.
check "a bat recovered from a hit and from a miss" \
    grep -q -E '^dumkin: animations by name from "wildbatanims": (.* )?(attack_recover .*miss_recover|miss_recover .*attack_recover)( |$)' "$work/west.txt"

# By the holes: a chicken ran on the way (only the run from the player asks a
# chicken for a RUN; its patrol walks), then the badger, a leaper and an eel hit him.
check "a chicken ran from the player" grep -q -E '^dumkin: animations by type from "WildsChicken": .*RUN' "$work/east.txt"
hit WildsBadger east
hit "WildsLeaper[12]" east
hit "WildsEel[024]" east
check "the eels went after him" grep -q -E '^dumkin: frame [0-9]+: npc "WildsEel[024]" state EelIdle -> EelAttack$' "$work/east.txt"
# The eels' own shape: risen from a hole, an eel (golden: red and green
# close, blue far below) is a long body standing twice as tall as it is wide.
tall=0
for f in $(seq 100 10 200); do
    n=$(tga_pixels "$work/east-$f.tga" |
        awk '$3 >= 60 && $3 <= 200 && $5 * 3 < $3 && $4 * 4 >= $3 * 3 && $2 > 70 { print $1, $2 }' |
        blobs 300 | awk '$3 >= 2 * $2 { n++ } END { print n + 0 }')
    [ "$n" -gt 0 ] && tall=$((tall + 1))
done
check "an eel's body rises twice as tall as it is wide ($tall frames)" test "$tall" -ge 1
# The chickens' own shape: before the player sets off, the hens ahead on
# his left are white birds with a red comb above and yellow legs below.
tga_pixels "$work/east-30.tga" > "$work/east-30.px"
awk '$3 > 150 && $4 > 140 && $5 > 120 && $3 - $5 < 60 && $2 > 60 { print $1, $2 }' "$work/east-30.px" | blobs 30 \
    > "$work/east-30.white"
hens=$(awk 'NR == FNR { n++; w[n] = $2; h[n] = $3; x[n] = $4; y[n] = $5; next }
    { for (i = 1; i <= n; i++) {
        if ($1 < x[i] - 2 || $1 > x[i] + w[i] + 2) continue
        if ($3 > 120 && $4 < 80 && $5 < 80 && $2 >= y[i] - h[i] / 2 - 3 && $2 <= y[i] + h[i] / 3) red[i]++
        if ($3 > 120 && $4 > 80 && $5 < 60 && $2 >= y[i] + h[i] - 2 && $2 <= y[i] + 2 * h[i]) yellow[i]++ } }
    END { for (i = 1; i <= n; i++) if (red[i] >= 2 && yellow[i] >= 2) hens++; print hens + 0 }' \
    "$work/east-30.white" "$work/east-30.px")
check "a hen shows its red comb above its white body and yellow legs below ($hens seen)" test "$hens" -ge 1
rm -f "$work"/west-*.tga "$work"/east-*.tga "$work"/east-30.px
# The wisp, hovering beside his way, notices him and flies after him.
check "the wisp followed him" grep -q -E '^dumkin: frame [0-9]+: npc "WildsWisp" state WispIdle -> WispFollow$' "$work/east.txt"
check "the wisp flew" grep -q -E '^dumkin: animations by type from "WildsWisp": .*FLY' "$work/east.txt"
# Every hit the player took has its line in the report: each creature's
# count of its hits matches its lines.
for run in west east; do
    lines=$(grep -c -E '^dumkin: frame [0-9]+: player hit by npc ' "$work/$run.txt")
    counted=$(sed -n -E 's/^dumkin: npc ".*" hit the player ([0-9]+) times$/\1/p' "$work/$run.txt" | awk '{ s += $1 } END { print s + 0 }')
    check "the $run run's report shows each of the player's $counted hits ($lines lines)" test "$lines" -eq "$counted"
done

# A third run: the player only draws his sword and, on the next frame,
# presses lock-on with nothing near (the sword stays in his hand), then
# stands at his start. Neither band comes upon him, the practice archer's
# arrows hurt nobody that crosses their lane, nobody dies, no hit is dealt by
# a pain the table lacks.
timeout 400 "$game" /level Wilds /frames 720 /input "0:0,0,31/1:0,0,16/3:0,0" > "$work/still.txt" 2> "$work/still-err.txt"
status=$?
check "the still run ended well (status $status)" \
    bash -c "test $status -eq 0 && grep -q -E '^dumkin: player at .* after 720 frames' '$work/still.txt'"
check "still: the sword drawn before the lock-on press stays in his hand" \
    grep -q -E '^dumkin: player health 120 of 120, in hand sword' "$work/still.txt"
check "still: neither band leaves its idle" bash -c "! grep -E '^dumkin: frame [0-9]+: npc \"Wilds(Bat[12]|Spider|Badger|Leaper[12])\" state (Bat)?Idle -> ' '$work/still.txt'"
check "still: nobody dies" bash -c "! grep -E '^dumkin: frame [0-9]+: npc \".*\" health [-0-9]+ -> (0|-[0-9]+)\$' '$work/still.txt'"
check "still: every pain dealt is in the pain table" bash -c "! grep 'missing pain key' '$work/still.txt'"

# A fourth run locks on with his back to a wall: he turns round at the
# start, runs to the south wall and, standing with it at his back, locks on
# the scarecrow. Straight behind him the wall held the eye short and lifted
# it over his head, looking straight down at him with the scarecrow out of
# the picture; once the camera has come round (a second into the lock) it
# stands back from him, swung along the wall, his head in the picture. Eye
# and feet are columns 4 to 6 and 12 to 14 of the camera's log, the mode
# column 2 (2: locked on).
timeout 400 "$game" /level Wilds /frames 360 /input "0:0,0,25/3:0,0,45/21:0,0,47/40:0,0/50:0,0,16/52:0,0" \
    /camera "$work/wall-camera.txt" > "$work/wall.txt" 2> "$work/wall-err.txt"
status=$?
check "the wall run ended well (status $status)" \
    bash -c "test $status -eq 0 && grep -q -E '^dumkin: frame [0-9]+: lock on \"WildsScarecrow\"$' '$work/wall.txt'"
read -r locked nearest < <(awk '$2 == 2 && ++n > 30 { dx = $4 - $12; dz = $6 - $14; d = sqrt(dx * dx + dz * dz)
    if (!m || d < m) m = d } END { printf "%d %d\n", n - 30, m }' "$work/wall-camera.txt")
check "wall: locked on with the wall at his back the eye stands back from him ($locked frames, at least ${nearest:-0} cm off)" \
    test "${locked:-0}" -ge 250 -a "${nearest:-0}" -ge 150
check "wall: his head stays in the picture ($(camera_summary "$work/wall.txt"))" camera_readable "$work/wall.txt" 300

# A fifth run fights the bats by the scarecrow without a lock: he draws his
# sword, turns right, runs on past the scarecrow and cuts every ten frames
# where the bats knock him back against the south wall. With the wall at his back the
# chase camera rose until it looked straight down on his helmet (524 of the
# 820 frames), the bats biting him out of the picture; it now turns round
# him along the wall and stands back, what he faces in the picture: the
# upper part of frames 400, 600 and 800 (rows 70 to 199) shows the walls
# beyond him, where it showed the floor under him (floor grey: red, green
# and blue close). Over every frame of the run the eye takes no step of 50
# or more beyond his own (128 when a swing off a bat jumped).
north="0:0,0/3:0,0,31/5:0,0,46/15:0,0/18:0,0,47/60:0,0$(swings 62 812 10 0,0)"
timeout 400 "$game" /level Wilds /frames 820 /input "$north" /shots 400,600,800 /capture "$work/north-" \
    /camera "$work/north-camera.txt" > "$work/north.txt" 2> "$work/north-err.txt"
status=$?
check "the north run ended well (status $status)" \
    bash -c "test $status -eq 0 && grep -q -E '^dumkin: player at .* after 820 frames' '$work/north.txt'"
read -r _ inside near headout _ overhead step < <(camera_summary "$work/north.txt")
check "north: the eye is over his head in 10 frames at most, never in him or near enough to fade him ($(camera_summary "$work/north.txt"))" \
    test "${overhead:-999}" -le 10 -a "${inside:-1}" -eq 0 -a "${near:-1}" -eq 0 -a "${headout:-1}" -eq 0
check "north: the eye's largest step of its own, every frame counted, is under 50 (${step:-none})" test "${step:-999}" -lt 50
for f in 400 600 800; do
    floor=$(tga_pixels "$work/north-$f.tga" | awk '$2 >= 70 && $2 < 200 { n++
        d = ($3 > $4 ? $3 - $4 : $4 - $3) + ($4 > $5 ? $4 - $5 : $5 - $4); if (d < 24) g++ } END { print int(100 * g / n) }')
    check "north: frame $f shows the walls beyond him, not the floor under him (${floor:-100}% floor grey)" \
        test "${floor:-100}" -lt 10
done
rm -f "$work"/north-*.tga

# Every creature of every sample level: the pain keys its attacks make (its
# animations' bites and shots, the stalactites its states drop) are in the
# pain table.
for f in Levels/*/*.export; do
    "$tool" npc check "$f" 2>&1 | grep 'which the pain table lacks'
done > "$work/pain-keys.txt"
check "every creature's pain keys are in the pain table" test ! -s "$work/pain-keys.txt"

# The level's NPC records through the game's import with the generic and the
# creatures' states: every animation a state plays or names is there, every
# reference is to an object of the level.
"$tool" npc check Levels/Wilds/Wilds.export > "$work/npc-check.txt" 2>&1
status=$?
check "npc check: accepted (status $status)" test "$status" -eq 0
check "npc check: the 21 creatures, nothing lacking, nothing held back" \
    bash -c "grep -q '21 npc records, 0 refused' '$work/npc-check.txt' && ! grep -q -E 'lacks|does not hold|held back' '$work/npc-check.txt'"
[ $fail = 0 ] || for run in west east still; do echo "--- $run output:"; grep -v "sound output" "$work/$run.txt" | tail -40; done
[ $fail = 0 ] || cat "$work/pain-keys.txt"
exit $fail
