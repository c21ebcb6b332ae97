#!/usr/bin/env bash
# Runs the real program headless on the sample's four other boss arenas, one
# recorded fight each, and checks the program's report of each: the boss
# leaves its idle (or holds its post) and fights, its clips asked for by name
# are there and play, its HUD meter shows where it has one, and the player is
# struck. Then each arena's NPC records through the game's import with the
# boss states, and the shape-changer's trap effects through the effect reader.
# The checks do not depend on exact frames.
# Usage: dumkin_arenas_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
cd "$work/data"

# Control-map slots: 25 takes the staff, 31 the sword, 16 locks on, 4
# attacks. The player starts at (0, 1, -300) facing +z.
# fight LEVEL FRAMES INPUT [SWITCH...]: plays the run into $work/LEVEL.txt
# with its sounds in $work/LEVEL-cues.txt and checks it ran; its last frame
# goes to $work/LEVEL.tga unless the switches ask for other captures.
# Each arena's dialogue holds the hero's words as he arrives.
declare -A said=([Bridge]="A troll's bridge" [Camp]="Goblins! And they" [Cave]="Something guards this cave"
    [Crypt]="A crypt")
fight() {
    local level=$1 frames=$2 input=$3
    shift 3
    [ $# -eq 0 ] && set -- /capture "$work/$level.tga"
    play "$level" "$level" "$frames" "$input" /cues "$work/$level-cues.txt" "$@"
    check_arrival "$level" "$out" "$work/$level.err" "${said[$level]}"
}

# The bridge troll. The player takes the sword and walks a few steps
# ahead, into the sight of the troll, which stands facing his start (a
# frame as he walks shows its heavy build), on guard since it heard him land
# there: it sees him before he stops and
# fights at once, comes and pounds the ground first (its first attack ever). He locks on and cuts at it every 25 frames (stick
# a little forward, after it): each cut flinches it while it walks, looks or
# taunts (its turns and blows go on through cuts) and fills its anger on the
# HUD's boss meter (60 a hit at full health); flinching with a full meter it
# turns to the arena's centre, runs there, prepares and charges him. Its
# blows hurt as the pain table has them (10 to 25 of his 120). Knowing it,
# he steps aside (stick right) as it charges and cuts on (its second charge
# misses him where he stands): it falls to the sword, and he lives (its fall
# wins the bridge: the victory sting, the level's end). In the
# second fight he steps aside as well and stops cutting when it is down to
# a third of its health: it jump smashes, four stalactites fall into the
# arena, and its blows kill him. The frames round the stalactites' fall are
# captured (program frames, as the sounds are counted). Back at his start
# (frame 784) he backs toward the camera: it keeps the room's distance from
# him (the restore at his return once dropped the room's camera tuning for
# good, and the keys' camera came to 100, where he is see-through). The camera shows him
# readably throughout and, locked on, follows him and the troll. Beside the
# first fight a third run backs away from the troll once locked on (stick
# back from frame 160): the locked-on camera follows him and the troll.
# Three more stand before it and cut at a flinch's pace, every 18, 20 and
# 22 frames: flinching at each cut with its meter full, it still turns to
# the arena's centre and charges (it once stood held in its turn, never
# charging, its meter full). A fifth runs past it into the north-west
# corner and stands there, out of its sight: it hears where he ran, comes
# and strikes him in the corner (it lost him while it pounded the ground,
# out of its sight and hearing, and fought the spot where it lost him).
# Beside them a short run of the cave (read with the cave's fight below).
cave_cuts=""
for f in 70 90 110 130; do
    cave_cuts="$cave_cuts/$f:0,0,5/$((f + 2)):0,0"
done
run_level CaveStands Cave /frames 150 /input "0:0,0/5:0,0,31/7:0,0/10:0,0.5/60:0,0/62:0,0,16/64:0,0$cave_cuts"
run_level BridgeCorner Bridge /frames 400 /input "0:0,0/5:0,0,46/11:0,0/20:0,0,47/320:0,0"
run_level BridgeBack Bridge /frames 450 /input "0:0,0/5:0,0,31/7:0,0/30:0,0.5/80:0,0/150:0,0,16/152:0,0/160:0,-1/440:0,0" \
    /camera "$work/BridgeBack/camera.txt"
lockon="0:0,0/5:0,0,31/7:0,0/30:0,0.5/80:0,0/85:0,0,16/87:0,0"
for step in 18 20 22; do
    run_level "Cuts$step" Bridge /frames 600 /input "$lockon$(swings 95 590 "$step" 0,0.3)"
done
# Creatures of one group strike at paces of their own: a player standing at
# his start is bitten by the camp's two guards, one walking a few steps in
# is struck by the crypt's two skeletons, each on frames of its own (of one
# pace they struck as one, the player's moment of grace after a blow
# swallowing the other's).
run_level PackCamp Camp /frames 600 /input "0:0,0/3:0,0,3/4:0,0"
run_level PackCrypt Crypt /frames 600 /input "0:0,0/5:0,0.5/60:0,0"
bridge="$lockon$(swings 95 202 25 0,0.3)/212:1,0/242:0,0.3"
fight Bridge 1000 "$bridge$(swings 252 980 25 0,0.3)" \
    /shots 60 /capture "$work/troll-shot" /camera "$work/Bridge-camera.txt"
wait
# The troll's own heavy shape: facing the player as he walks in, its olive
# body (green a little over red, blue well below) is more than half as wide
# as it is tall, where a man is less.
read -r tw th < <(tga_pixels "$work/troll-shot60.tga" |
    awk '$4 >= $3 && $4 - $3 <= 25 && $5 * 10 < $3 * 8 && $3 >= 40 && $2 > 60 { print $1, $2 }' | blobs 2000 |
    sort -n -r | awk 'NR == 1 { print $2, $3 }')
check "Bridge: the troll stands heavy, ${tw:-0} pixels wide and ${th:-0} tall" \
    test "${th:-0}" -ge 100 -a $((2 * ${tw:-0})) -ge "${th:-1}"
rm -f "$work/troll-shot60.tga"
# (The troll's fall, some 560 frames in, ends the level two and a half
# seconds on: the camera is measured until then.)
check "Bridge: the camera shows him readably through the fight ($(camera_summary "$out"))" camera_readable "$out" 600
check "Bridge: the locked-on camera follows the fight" camera_follows_lock "$work/Bridge-camera.txt" 300
check "BridgeBack: the run exits 0 (status $(cat "$work/BridgeBack/status"))" test "$(cat "$work/BridgeBack/status")" -eq 0
check "BridgeBack: he locks on the troll" grep -q -E '^dumkin: frame [0-9]+: lock on "BridgeTroll"$' "$work/BridgeBack/out.txt"
check "BridgeBack: backing away he stays in the picture, readably ($(camera_summary "$work/BridgeBack/out.txt"))" \
    camera_readable "$work/BridgeBack/out.txt" 400
check "BridgeBack: the locked-on camera follows him" camera_follows_lock "$work/BridgeBack/camera.txt" 200
idle=$(frame_of 'npc "BridgeTroll" state (Idle|Alert) -> ')
woke=$(frame_of 'npc "BridgeTroll" state [A-Za-z]+ -> BridgeTrollAttack')
check "Bridge: the troll leaves its idle or its guard (frame ${idle:-none}) for its fight (frame ${woke:-none})" \
    test -n "$idle" -a -n "$woke"
stands=$(frame_of 'player stands at')
check "Bridge: facing his start, it sees him as he walks in (frame ${woke:-none}, he stands at ${stands:-none})" \
    test -n "$woke" -a "${woke:-999999}" -le "${stands:-0}"
anger=$(frame_of "hud boss meter shown")
check "Bridge: its anger shows on the boss meter once it fights (frame ${anger:-none})" \
    test -n "$anger" -a "${anger:-0}" -ge "${woke:-999999}"
full=$(frame_of 'hud boss meter full')
check "Bridge: the anger fills up as the sword cuts it (frame ${full:-none})" test -n "$full"
played goblinguardanims GroundSmash GG_FlinchBack RunToCenter ChargePrep ChargeAttack ChargeRecover
struck=$(struck_after "$woke")
check "Bridge: the troll strikes the player (frame ${struck:-none})" test -n "$struck"
blows=$(sed -n -E 's/^dumkin: frame [0-9]+: player health ([0-9]+) -> ([0-9]+)$/\1 \2/p' "$out" | awk '$1 - $2 < 10' | wc -l)
check "Bridge: every blow that reached him took 10 or more ($blows lighter)" test "$blows" -eq 0
check "Bridge: he wins: the troll falls to the sword" grep -q -E '^dumkin: npc "BridgeTroll" at .* health (0|-[0-9]+), removed$' "$out"
check "Bridge: he lives" grep -q -E '^dumkin: player health ([1-9][0-9]?|1[01][0-9]) of 120' "$out"
won Bridge "$out" "$work/Bridge-cues.txt" BridgeTroll
# The troll roars as it yells and gathers itself, grunts behind its blows;
# the player's swings whoosh.
heard "$work/Bridge-cues.txt" BridgeTroll_Roar BridgeTroll_Grunt StickSwingSwoosh
play BridgeLoss Bridge 1100 "$bridge$(swings 252 427 25 0,0.3)/437:0,0/960:0,0,48/1000:0,0" /cues "$work/BridgeLoss-cues.txt" \
    /shots "$(seq -s, 520 560)" /capture "$work/bridge-shot" /camera "$work/BridgeLoss-camera.txt"
check "BridgeLoss: the camera never comes near enough to fade him, backing to it after his return too ($(camera_summary "$out"))" \
    camera_not_near "$out" 1000
back=$(frame_of 'player back at ')
backed=$(sed -n -E 's/^dumkin: frame ([0-9]+): player stands at .*/\1/p' "$out" | awk '$1 > 960' | head -1)
check "BridgeLoss: he is back at his start (frame ${back:-none}) before he backs to the camera (stops at frame ${backed:-none})" \
    test -n "$back" -a -n "$backed" -a "${back:-999999}" -lt 960
check "BridgeLoss: the sword hurts it below a third of its health" \
    grep -q -E '^dumkin: frame [0-9]+: npc "BridgeTroll" health [0-9]+ -> ([0-4][0-9]|50)$' "$out"
played goblinguardanims JumpSmash
died=$(frame_of 'player dies ')
check "BridgeLoss: standing before it without cutting he dies (frame ${died:-none})" test -n "$died"
# The stalactites hit the arena's floor: four rocks' impacts close together.
rocks=$(grep -c -E '^[0-9]+ Play3D PillarImpactStone$' "$work/BridgeLoss-cues.txt")
check "BridgeLoss: four stalactites fell after the jump smash (impacts: ${rocks:-none})" test "${rocks:-0}" -ge 4
# A falling stalactite is seen in one of the twelve frames before the first
# lands: its pale cream limestone (red and green high, blue well below), a
# colour nothing else in the arena or on the HUD has. The captures that show
# none are removed.
impact=$(sed -n -E 's/^([0-9]+) Play3D PillarImpactStone$/\1/p' "$work/BridgeLoss-cues.txt" | head -1)
check "BridgeLoss: the frames before the first impact were captured (impact ${impact:-none})" \
    test -f "$work/bridge-shot$((${impact:-0} - 12)).tga" -a -f "$work/bridge-shot$((${impact:-0} - 1)).tga"
seen=0 seen_at=none
for f in $(seq $((${impact:-0} - 12)) $((${impact:-0} - 1))); do
    [ -f "$work/bridge-shot$f.tga" ] || continue
    n=$(tga_pixels "$work/bridge-shot$f.tga" |
        awk '$3 >= 140 && $3 - $5 >= 35 && $4 * 5 >= $3 * 4 && $5 >= 70 { n++ } END { print n + 0 }')
    [ "$n" -gt "$seen" ] && seen=$n seen_at=$f
done
check "BridgeLoss: a falling stalactite is in view before the first lands (frame $seen_at, $seen pale cream pixels)" \
    test "$seen" -ge 100
for f in "$work"/bridge-shot*.tga; do
    [ "$f" = "$work/bridge-shot$seen_at.tga" ] || rm -f "$f"
done
npc_check Bridge BridgeTroll "Idle Alert BridgeTrollAttack"
for step in 18 20 22; do
    out="$work/Cuts$step/out.txt"
    check "Cuts$step: the run exits 0 (status $(cat "$work/Cuts$step/status"))" test "$(cat "$work/Cuts$step/status")" -eq 0
    cuts=$(grep -c -E '^dumkin: frame [0-9]+: npc "BridgeTroll" health ' "$out")
    check "Cuts$step: cut every $step frames ($cuts cuts landed), it flinches" \
        grep -q -E '^dumkin: animations by name from "goblinguardanims":.* GG_FlinchBack( |$)' "$out"
    check "Cuts$step: with its meter full it runs to the arena's centre and charges" \
        grep -q -E '^dumkin: animations by name from "goblinguardanims":.* RunToCenter( [A-Za-z_0-9]+)* ChargeAttack( |$)' "$out"
done
out="$work/BridgeCorner/out.txt"
check "BridgeCorner: the run exits 0 (status $(cat "$work/BridgeCorner/status"))" \
    test "$(cat "$work/BridgeCorner/status")" -eq 0
woke=$(frame_of 'npc "BridgeTroll" state [A-Za-z]+ -> BridgeTrollAttack')
corner=$(sed -n -E 's/^dumkin: frame ([0-9]+): player stands at -7[0-9]{2}\.[0-9] [-0-9.]+ 7[0-9]{2}\.[0-9]$/\1/p' "$out" | head -1)
struck=$(struck_after "${corner:-999999}")
check "BridgeCorner: it fights (frame ${woke:-none}), and strikes him where he stands in the north-west corner (frame ${corner:-none}, struck ${struck:-none})" \
    test -n "$woke" -a -n "$corner" -a -n "$struck"
# (The skeletons strike fewer times: the wight joins them and its blows
# take his moments of grace too.)
for pack in "Camp CampGuard[12] 3" "Crypt CryptMinion[01] 1"; do
    read -r level names least <<< "$pack"
    out="$work/Pack$level/out.txt"
    check "Pack$level: the run exits 0 (status $(cat "$work/Pack$level/status"))" \
        test "$(cat "$work/Pack$level/status")" -eq 0
    check "Pack$level: each of $names strikes on frames of its own (strikes, shared frames: $(strikes_apart "$names" "$least"))" \
        strikes_apart "$names" "$least"
done

# The camp. The player takes the sword and stands at his start: the
# chieftain's two guards see him and come to bite (8 of his 120 a bite);
# he locks on and cuts them down. Then he locks on the first shaman and
# runs at it cutting (the volume on his way shows the captive's meter, 3),
# runs on through the third (a touch further left) and, locked again, the
# fourth; turning he cuts down the second. Slots 46 and 45 turn him and 47
# runs him ahead, by his own facing (locked on, toward his target), so the
# camera's moves do not change his way. Each
# shaman's fall puts out its beam and makes the captive struggle, while the
# chieftain shoots at the captive in bursts, longer as fewer shamans hold
# the trap, and goes on shooting (harmless bursts of four) once they are
# all down; the last one's fall frees the captive. The chieftain stands on
# the ramp's top, its stone face between him and the camp's floor (a blow
# does not pass through it): the player runs round by the ramp's low end,
# climbs it and cuts him down, and the camp is won: the level ends.
camp="0:0,0/5:0,0,31/7:0,0/100:0,0,16/102:0,0$(swings 110 140 15 0,0)/160:0,0,16/162:0,0,47$(swings 200 230 15 0,0,47)"
camp="$camp/236:0,0,47,45/238:0,0,47$(swings 245 290 15 0,0,47)/310:0,0/315:0,0,16/317:0,0,47$(swings 330 330 15 0,0,47)"
camp="$camp/335:0,0,45/341:0,0/352:0,0,46/363:0,0/366:0,0,47/378:0,0"
camp="$camp$(swings 381 411 15 0,0)/420:0,0,46/421:0,0/422:0,0,47/486:0,0/488:0,0,46/497:0,0/500:0,0,47/527:0,0"
camp="$camp/530:0,0,46/539:0,0/542:0,0,47/573:0,0$(swings 576 666 15 0,0)"
fight Camp 800 "$camp" /camera "$work/Camp-camera.txt"
check "Camp: the camera never comes near enough to fade him ($(camera_summary "$out"))" camera_not_near "$out" 700
bitten=$(frame_of 'player hit by npc "CampGuard[12]"')
check "Camp: the chieftain's guards bite the player (frame ${bitten:-none}) for 8" \
    grep -q -E '^dumkin: frame [0-9]+: player health 120 -> 112$' "$out"
meter=$(frame_of "hud character meter 3 shown")
check "Camp: the captive's meter shows once the player comes near (frame ${meter:-none})" \
    test -n "$meter" -a "${meter:-0}" -gt 10
shot=$(frame_of 'npc "CampUrsk" health 200 -> 195')
check "Camp: the chieftain's first burst is one shot of 5 at the captive (frame ${shot:-none})" test -n "$shot"
last=0
for n in 1 2 3 4; do
    died=$(frame_of "npc \"CampShaman$n\" health [-0-9]+ -> (0|-[0-9]+)$")
    check "Camp: the player cuts shaman $n down (frame ${died:-none})" test -n "$died"
    [ "${died:-0}" -gt "$last" ] && last=$died
done
played goblinguardanims FirePrepare FireCrossbow FireFinish struggle1 struggle2 struggle3 BridgeIdle
freed=$(frame_of 'npc "CampUrsk" state UrskAlert -> UrskAttack')
check "Camp: the last shaman's fall frees the captive (frame ${freed:-none}, the last fell at $last)" \
    test -n "$freed" -a "${freed:-0}" -ge "$last"
# The bolts are heard (the crossbow's twang) and launched (the event
# manager's projectiles), and the chieftain shoots on once the trap is gone.
twangs=$(sed -n -E 's/^([0-9]+) Play3D Goblin_Ruzgul_FireCrossbow$/\1/p' "$work/Camp-cues.txt")
after=$(awk -v f="${freed:-999999}" '$1 > f' <<< "$twangs" | wc -l)
check "Camp: the chieftain shoots on after the trap is gone ($after shots heard after frame ${freed:-none})" \
    test "$after" -ge 4
bolts=$(sed -n -E 's/^dumkin: events: effects [0-9]+, projectiles ([0-9]+), .*/\1/p' "$out")
check "Camp: every shot heard launched its bolt ($(wc -l <<< "$twangs") shots, ${bolts:-no} projectiles)" \
    test "${bolts:-0}" -ge "$(wc -l <<< "$twangs")"
chief=$(frame_of 'npc "CampRuzgul" health [-0-9]+ -> (0|-[0-9]+)$')
check "Camp: up the ramp the player cuts the chieftain down (frame ${chief:-none})" test -n "$chief"
moved=$(grep -E '^dumkin: frame [0-9]+: npc "CampRuzgul" state ' "$out" | grep -c -v -E ' -> none$')
check "Camp: the chieftain held his post shooting until he fell ($moved other states)" test "$moved" -eq 0
check "Camp: the camp is won: the level ends" grep -q -E '^dumkin: the level ended by itself after [0-9]+ frames' "$out"
# The shamans' spell hums round the captive from the start (the sample
# carries the loop: its package decodes it).
spell=$(sed -n -E 's/^([0-9]+) Play3D UrskSpell_Loop$/\1/p' "$work/Camp-cues.txt" | head -1)
check "Camp: the spell's loop hums round the captive from the start (frame ${spell:-none})" test -n "$spell"
check "Camp: the sample carries the spell's loop" \
    "$tool" audiopkg wav common/Audio/SFX_Weapons.audiopkg UrskSpell_Loop "$work/spell.wav"
npc_check Camp CampUrsk "UrskAlert UrskAttack"
npc_check Camp CampRuzgul "RuzgulAttack"
for fx in ursk_trap ursk_trap_connector; do
    check "Camp: the effect $fx reads" "$tool" fx check "common/effects/$fx.fxo"
done
check "Camp: the beams' picture is there" "$tool" bitmap check Levels/Camp/fx/urskbeam.qbmp

# fights_back LEVEL BOSS STATE MINIONS MINION_STATE: the boss leaves its idle
# for its fight, a minion (name pattern) falls and the boss brings one back
# soon after the last fall (a call lasts 7 s), the minion brought back goes
# from its idle into its fight (MINION_STATE) again, and the player is struck.
fights_back() {
    local idle woke down last back raised struck
    idle=$(frame_of "npc \"$2\" state Idle -> ")
    woke=$(frame_of "npc \"$2\" state [A-Za-z]+ -> $3")
    check "$1: $2 leaves its idle (frame ${idle:-none}) for its fight (frame ${woke:-none})" \
        test -n "$idle" -a -n "$woke"
    down=$(frame_of "npc \"$4\" health [-0-9]+ -> (0|-[0-9]+)\$")
    back=$(frame_of "npc \"$4\" back")
    check "$1: a minion falls (frame ${down:-none}) and $2 brings one back (frame ${back:-none})" \
        test -n "$down" -a -n "$back" -a "${back:-0}" -gt "${down:-999999}"
    last=$(sed -n -E "s/^dumkin: frame ([0-9]+): npc \"($4)\" health [-0-9]+ -> (0|-[0-9]+)\$/\1/p" "$out" |
        awk -v b="${back:-0}" '$1 < b { f = $1 } END { print f }')
    check "$1: the minion is back within 10 s of the last fall before it (fell ${last:-none}, back ${back:-none})" \
        test -n "$last" -a $((${back:-99999} - ${last:-0})) -le 300
    raised=$(sed -n -E "s/^dumkin: frame ([0-9]+): npc \"($4)\" state [A-Za-z]+ -> $5\$/\1/p" "$out" |
        awk -v b="${back:-999999}" '$1 > b { print; exit }')
    check "$1: a minion brought back fights again (frame ${raised:-none})" test -n "$raised"
    struck=$(struck_after "$woke")
    check "$1: the player is struck (frame ${struck:-none})" test -n "$struck"
}

# The cave. The player takes the staff, walks to the room's middle and
# stands swinging: the guardian, warned by its badgers as they see him,
# turns to him and joins the fight as its two rock badgers come at him and
# fall. Then he runs round the room away from the guardian's bites (15 a
# bite: standing, he dies before the call); the guardian stands up, calls
# its badgers and they are back 7 s later and come at him again, while the
# ranged guardian shoots from its corner. The guardian fights him until he
# falls, late in the run (it may go alert once he is dead).
fight Cave 600 "0:0,0/5:0,0,25/7:0,0/10:0,0.5/90:0,0$(swings 100 260 20 0,0)/270:0.6,1/560:0,0" \
    /capture "$work/Cave.tga" /camera "$work/Cave-camera.txt"
check "Cave: the camera never comes near enough to fade him ($(camera_summary "$out"))" camera_not_near "$out" 550
fights_back Cave CaveGuardian CaveGuardianMinionAttack "CaveMinion[01]" RockBadgerAttack
died=$(frame_of 'player dies ')
calm=$(sed -n -E 's/^dumkin: frame ([0-9]+): npc "CaveGuardian" state CaveGuardianMinionAttack -> (Idle|Alert)$/\1/p' "$out" |
    awk -v d="${died:-999999}" '$1 < d' | head -1)
check "Cave: once fighting, the guardian never goes back to alert or idle while he lives (${calm:-never}, he died at ${died:-none})" \
    test -z "$calm"
meter=$(frame_of "hud character meter 5 shown, its picture loaded")
check "Cave: the guardian's health meter shows (frame ${meter:-none})" test -n "$meter"
ranged=$(frame_of 'npc "CaveRangedGuardian" state [A-Za-z]+ -> CaveGuardianRangedAttack')
check "Cave: the ranged guardian takes to shooting (frame ${ranged:-none})" test -n "$ranged"
played wildcreatureanims stand_up stand_attack
played goblinguardanims GG_Shoot
# The badgers cry as they are hit; the archer steps on dirt.
heard "$work/Cave-cues.txt" BadgerFlinchVox Goblin_Ruzgul_Guard_StepDirt
npc_check Cave CaveGuardian "Idle Alert CaveGuardianMinionAttack"
npc_check Cave CaveRangedGuardian "Idle Alert CaveGuardianRangedAttack"
# The player of another cave walks in only a few steps, 4.6 m from the
# guardian, and stands cutting at the badgers: the guardian, warned by them,
# turns, sees him and comes to bite him (it stood alert facing him, out of
# its sight, and went back to its idle).
out="$work/CaveStands/out.txt"
check "CaveStands: the run exits 0 (status $(cat "$work/CaveStands/status"))" test "$(cat "$work/CaveStands/status")" -eq 0
woke=$(frame_of 'npc "CaveGuardian" state [A-Za-z]+ -> CaveGuardianMinionAttack')
stands=$(frame_of 'player stands at 0\.0 1\.1 -161\.1')
bitten=$(frame_of 'player hit by npc "CaveGuardian"')
check "CaveStands: standing 4.6 m from it (frame ${stands:-none}) he sees the guardian join the fight (frame ${woke:-none}) and bite him (frame ${bitten:-none})" \
    test -n "$stands" -a -n "$woke" -a -n "$bitten"

# The crypt. The player takes the sword and cuts down the wight's two
# minions as they come, then steps ahead: the wight notices him, fights,
# casts and raises its minions at their volumes, and they come at him again.
# He cuts once a second from then on, so the wight lives through the run. The
# camera shows him readably all the while, the minions and the wight coming
# at him.
fight Crypt 600 "0:0,0/5:0,0,31/7:0,0$(swings 30 120 15 0,0)/130:0,0.5/170:0,0$(swings 180 580 30 0,0)" \
    /capture "$work/Crypt.tga" /camera "$work/Crypt-camera.txt"
fights_back Crypt CryptWight WightBossAttack "CryptMinion[01]" Attack
check "Crypt: the camera shows him readably through the fight ($(camera_summary "$out"))" camera_readable "$out" 550
meter=$(frame_of "hud character meter 5 shown, its picture loaded")
check "Crypt: the wight's health meter shows (frame ${meter:-none})" test -n "$meter"
# The meter in the last frame (the wight alive) reads as a meter: a red bar
# (224, 72, 48) on a dark plate (46, 42, 38) below the middle of the picture,
# where a plate of one colour left the fill looking like the plate.
read -r bar plate < <(tga_pixels "$work/Crypt.tga" | awk '$1 >= 236 && $1 < 404 && $2 >= 376 && $2 < 412 {
    if (($3 - 224) ^ 2 + ($4 - 72) ^ 2 + ($5 - 48) ^ 2 < 900) r++
    if (($3 - 46) ^ 2 + ($4 - 42) ^ 2 + ($5 - 38) ^ 2 < 400) p++ } END { print r + 0, p + 0 }')
check "Crypt: the health meter is a red bar (${bar:-0} pixels) on a dark plate (${plate:-0})" \
    test "${bar:-0}" -ge 60 -a "${plate:-0}" -ge 600
# It comes for the player standing in the middle and strikes him again and
# again (15 of his 120 a strike).
hits=$(grep -c -E '^dumkin: frame [0-9]+: player hit by npc "CryptWight"$' "$out")
check "Crypt: the wight strikes the player again and again ($hits strikes)" test "$hits" -ge 3
played goblinguardanims GG_Cast WightRise
# The wight and its warriors step on dirt, it voices its strikes and its
# soldiers cry as they are hit.
heard "$work/Crypt-cues.txt" WightBoss_StepDirt WightBoss_Attack WightWarrior_StepDirt WightSoldierFlinchVox
npc_check Crypt CryptWight "Idle Alert WightBossAttack"

# The cave and the crypt won (their fights above are not): every fighter
# felled by /dev's F7, which hurts each creature within 10 m (all of them,
# from the start) by 5, three times that one not yet aware of the player,
# pressed every fourth frame; the minions fall before the boss can call
# them back. The boss's fall with its minions' wins the arena: the victory
# sting, and the level ends (nothing happened: he stood in an empty room).
# EXIT then quits from the front end the level's end returns to.
f7="0:"
for f in $(seq 40 4 160); do
    f7="$f7/$f:KBD_F7/$((f + 2)):"
done
for level in Cave Crypt; do
    play "${level}Won" "$level" 400 "0:0,0" /dev /keys "$f7/300:EXIT" /cues "$work/${level}Won-cues.txt"
done
won Cave "$work/CaveWon.txt" "$work/CaveWon-cues.txt" CaveGuardian CaveMinion0 CaveMinion1
won Crypt "$work/CryptWon.txt" "$work/CryptWon-cues.txt" CryptWight CryptMinion0 CryptMinion1

finish "$work"/{Bridge,BridgeLoss,Camp,Cave,Crypt,CaveWon,CryptWon}.{txt,err}
