#!/usr/bin/env bash
# Runs the real program headless on the sample's third level, the boss
# spider's nest, with a recorded fight: the player stands at the start with
# the staff and swings while the three minions come at him; the spider hangs
# from its web until the last minion dies, then cuts it, drops and fights.
# Its wild form shrugs off the staff (an armoured flinch, no damage) and
# strikes him; he takes the sword, locks on and cuts it down, which wins the
# nest. Checks the program's report: the spider left its idle only after the
# minions were dead, played its named clips, struck the player, was hurt by
# the sword alone and died, the victory sting played and the level ended,
# and the player lived; and a frame captured early, with the
# camera lowered, shows it hanging on its web strand, its eight legs spread. The report's checks do
# not depend on exact frames. A second run stands at the start without
# fighting: each minion bites on frames of its own. Then the nest's NPC
# records through the game's import.
# Usage: dumkin_nest_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
cd "$work/data"

# Control-map slots: 25 takes the staff, 31 the sword, 16 locks on, 4
# attacks. The player starts at (0, 1, -300) facing +z, the minions stand
# 140 to 160 ahead of him and the spider hangs over the room's middle. A
# swing every 20 frames (each press held two frames) until frame 190, when
# the minions are dead; then he stands while the spider comes down, locks on
# it at frame 300 and goes after it with the stick half forward, swinging
# the staff every 15 frames once near (its armour shrugs them off), at frame
# 440 takes the sword, then swings every 15 frames, keeping after it. Until
# frame 45 he holds the camera's down key (slot 42): the camera sinks behind
# him and looks up, so the spider hanging 5 m ahead and its strand up to the
# ceiling come into view; frame 45, between two swings, is captured.
sword=440
shot=45
fight="0:0,0/5:0,0,25/7:0,0,42$(swings 30 30 20 0,0,42)/$shot:0,0$(swings 50 190 20 0,0)"
fight="$fight/300:0,0,16/302:0,0.5$(swings 360 420 15 0,0.5)"
fight="$fight/$sword:0,0.5,31/$((sword + 2)):0,0.5$(swings 455 620 15 0,0.5)"
play out Nest 660 "$fight" /shots $shot /capture "$work/shot" /camera "$work/out-camera.txt" /cues "$work/out-cues.txt"
check_arrival Nest "$out" "$work/out.err" "Webs everywhere"
# (The spider's fall ends the level two and a half seconds on: the camera
# is measured until then.)
check "Nest: the camera never comes near enough to fade him ($(camera_summary "$out"))" camera_not_near "$out" 550

spider="NestBossSpider"
last_minion=0
for m in 0 1 2; do
    died=$(frame_of "npc \"NestMinion$m\" health [-0-9]+ -> (0|-[0-9]+)$")
    check "minion $m dies (frame ${died:-none})" test -n "$died"
    [ -n "$died" ] && [ "$died" -gt "$last_minion" ] && last_minion=$died
done
woke=$(frame_of "npc \"$spider\" state BossSpiderIdle -> BossSpiderWildAttack")
check "the spider leaves its idle for its attack (frame ${woke:-none})" test -n "$woke"
check "the spider hangs while a minion lives (woke ${woke:-none}, last minion died ${last_minion})" \
    test "${woke:-0}" -ge "$last_minion" -a "$last_minion" -gt 0
check "the spider hung and cut its web" \
    grep -q -E '^dumkin: animations by name from "wildspideranims":( [A-Za-z_]+)* HangingIdle( [A-Za-z_]+)* CutWeb( |$)' \
    "$out"
# The captured frame, taken while it hung: its strand, drawn with the web's
# pale grey picture, runs up from its back to the ceiling over the screen's
# middle, with its dark body (red above green, unlike the blue-grey ceiling)
# below it. Rows from the top of the picture.
check "the frame was captured while the spider hung (shot $shot, woke ${woke:-none})" \
    test -f "$work/shot$shot.tga" -a "${woke:-0}" -gt "$shot"
read -r strand strand_top strand_bottom body body_top < <(tga_pixels "$work/shot$shot.tga" |
    awk '$2 < 240 && $1 >= 260 && $1 < 380 {
        if ($3 >= 120 && $4 >= 120 && $5 >= 120 && $3 - $5 < 40 && $5 - $3 < 40) {
            s++; if (!st || $2 < st) st = $2; if ($2 > sb) sb = $2 }
        else if ($3 < 80 && $3 > $4 + 4 && $5 < 60) { b++; if (!bt || $2 < bt) bt = $2 } }
        END { print s + 0, st + 0, sb + 0, b + 0, bt + 0 }')
check "the spider's web strand is in view (${strand:-0} pale pixels, rows ${strand_top:-?}-${strand_bottom:-?})" \
    test "${strand:-0}" -ge 40 -a $((strand_bottom - strand_top)) -ge 20
check "the spider hangs below its strand (${body:-0} dark pixels from row ${body_top:-?})" \
    test "${body:-0}" -ge 200 -a "${body_top:-0}" -ge $((strand_bottom - 20))
# A spider of eight legs spread round it as it hangs: its legs (the darkest
# of its colours) reach out on both sides to twice the width of its fore and
# hind bodies.
tga_pixels "$work/shot$shot.tga" | awk '$2 < 240 && $3 < 90 && $3 >= $4 + 3 && $5 < 90 { print $1, $2, $3 }' \
    > "$work/spider.px"
legs=$(awk '{ print $1, $2 }' "$work/spider.px" | blobs 20 | sort -n -r | awk 'NR == 1 { print $2 }')
trunk=$(awk '$3 >= 34 { print $1, $2 }' "$work/spider.px" | blobs 20 | sort -n -r | awk 'NR == 1 { print $2 }')
check "the spider's legs spread twice as wide as its body (${legs:-0} against ${trunk:-0} pixels)" \
    test "${legs:-0}" -ge $((2 * ${trunk:-999}))
# Its health on the HUD's character meter (kind 5), with its picture: the
# nest is no story level, and loads every meter.
meter=$(frame_of "hud character meter 5 shown, its picture loaded")
check "the spider's health meter shows with its picture once it is awake (frame ${meter:-none})" \
    test -n "$meter" -a "${meter:-0}" -ge "${woke:-999999}"
check "no meter without its picture" bash -c "! grep -q 'picture missing' '$out'"
# Only the spider lives after it wakes: a hit on the player then is its strike.
struck=$(struck_after "$woke")
check "the spider strikes the player (frame ${struck:-none})" test -n "$struck"
# It comes for him where he stands and strikes again and again (15 of his
# 120 a strike): he lives, narrowly, by the sword.
hits=$(grep -c -E "^dumkin: frame [0-9]+: player hit by npc \"$spider\"$" "$out")
check "the spider strikes him again and again ($hits strikes)" test "$hits" -ge 4
check "a refused staff hit gives the spider its armoured flinch" \
    grep -q -E '^dumkin: animations by type from "BossSpider":.* ARMORED_FLINCH( |$)' "$out"
hurt=$(frame_of "npc \"$spider\" health ")
check "the spider is hurt only once the sword is in hand (frame ${hurt:-none})" \
    test -n "$hurt" -a "${hurt:-0}" -gt "$sword"
check "the spider dies and is removed" grep -q -E "^dumkin: frame [0-9]+: npc \"$spider\" removed" "$out"
# Its fall (the minions fell before it) wins the nest: nothing happened.
won Nest "$out" "$work/out-cues.txt" "$spider"
read -r staff sword_kills < <(sed -n 's/^dumkin: courage [0-9]*, dropped courage left [0-9]*, kills by staff \([0-9]*\), by sword \([0-9]*\), .*/\1 \2/p' "$out")
check "the staff killed the minions, the sword the spider (staff ${staff:-none}, sword ${sword_kills:-none})" \
    test "${staff:-0}" -eq 3 -a "${sword_kills:-0}" -eq 1
check "the player is alive and hurt" grep -q -E '^dumkin: player health ([1-9][0-9]?|1[01][0-9]) of 120' "$out"
# Locked on the spider (camera mode 2), once the camera has come round
# (half a second), it looks down on him from high enough that the spider,
# half his height at arm's length, stands clear of him: the ground his body
# (100 tall) hides from the eye reaches less than 2 m past him, where from
# the lower default it reached four and he hid the spider. Eye and feet are
# columns 4 to 6 and 12 to 14 of the camera's log.
shade=$(awk '$2 == 2 && ++n > 15 { dx = $4 - $12; dz = $6 - $14; h = $5 - $13 - 100
    s = h > 0 ? sqrt(dx * dx + dz * dz) * 100 / h : 99999; if (s > m) m = s } END { printf "%d", m }' "$work/out-camera.txt")
check "locked on the spider, the ground he hides from the eye reaches ${shade:-?} cm past him" \
    test "${shade:-99999}" -gt 0 -a "${shade:-99999}" -lt 200

# The minions bite at paces of their own: a player standing at his start
# without fighting back is bitten by each of them, on frames of its own (of
# one pace, the three bit as one and his moment of grace after a bite
# swallowed the other two).
play pack Nest 450 "0:0,0"
check "Nest: each minion bites on frames of its own (bites, shared frames: $(strikes_apart 'NestMinion[0-2]' 3))" \
    strikes_apart 'NestMinion[0-2]' 3

# The nest's NPC records through the game's import with the boss states:
# every state's animations there, every minion a reference to the layer's NPCs.
npc_check Nest "$spider" "BossSpiderIdle BossSpiderWildAttack" BossSpiderWild
finish "$work/out.txt" "$work/out.err" "$work/pack.txt"
