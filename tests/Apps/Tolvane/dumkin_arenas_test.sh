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
fight() {
    local level=$1 frames=$2 input=$3
    shift 3
    [ $# -eq 0 ] && set -- /capture "$work/$level.tga"
    play "$level" "$level" "$frames" "$input" /cues "$work/$level-cues.txt" "$@"
}

# The bridge troll. The player takes the sword and walks a few steps
# ahead, into the sight of the troll, which stands facing his start: it sees
# him before he stops and fights at once, comes and pounds the ground first
# (its first attack ever), stomps in, slaps, yells and smashes. From frame
# 150 he locks on and cuts at it every 25 frames: the cuts fill its anger on
# the HUD's boss meter (60 a hit at full health), and at a full meter its
# flinch sends it to the arena's centre to charge him. Below a third of its health it jump smashes, and
# four stalactites fall into the arena. The frames round their fall are
# captured (program frames, as the sounds are counted).
fight Bridge 1000 "0:0,0/5:0,0,31/7:0,0/30:0,0.5/80:0,0/150:0,0,16/152:0,0$(swings 170 980 25 0,0.3)" \
    /shots "60,$(seq -s, 992 1026)" /capture "$work/bridge-shot"
# The troll's own heavy shape: facing the player as he walks in, its olive
# body (green a little over red, blue well below) is more than half as wide
# as it is tall, where a man is less.
read -r tw th < <(tga_pixels "$work/bridge-shot60.tga" |
    awk '$4 >= $3 && $4 - $3 <= 25 && $5 * 10 < $3 * 8 && $3 >= 40 && $2 > 60 { print $1, $2 }' | blobs 2000 |
    sort -n -r | awk 'NR == 1 { print $2, $3 }')
check "Bridge: the troll stands heavy, ${tw:-0} pixels wide and ${th:-0} tall" \
    test "${th:-0}" -ge 100 -a $((2 * ${tw:-0})) -ge "${th:-1}"
idle=$(frame_of 'npc "BridgeTroll" state Idle -> ')
woke=$(frame_of 'npc "BridgeTroll" state [A-Za-z]+ -> BridgeTrollAttack')
check "Bridge: the troll leaves its idle (frame ${idle:-none}) for its fight (frame ${woke:-none})" \
    test -n "$idle" -a -n "$woke"
stands=$(frame_of 'player stands at')
check "Bridge: facing his start, it sees him as he walks in (frame ${woke:-none}, he stands at ${stands:-none})" \
    test -n "$woke" -a "${woke:-999999}" -le "${stands:-0}"
anger=$(frame_of "hud boss meter shown")
check "Bridge: its anger shows on the boss meter once it fights (frame ${anger:-none})" \
    test -n "$anger" -a "${anger:-0}" -ge "${woke:-999999}"
check "Bridge: the anger fills up as the sword cuts it" grep -q -E '^dumkin: frame [0-9]+: hud boss meter full' "$out"
played goblinguardanims GroundSmash CombatWalkForward SlapLow RunToCenter ChargePrep ChargeAttack JumpSmash
struck=$(struck_after "$woke")
check "Bridge: the troll strikes the player (frame ${struck:-none})" test -n "$struck"
check "Bridge: the sword hurts it below a third of its health" \
    grep -q -E '^dumkin: frame [0-9]+: npc "BridgeTroll" health [0-9]+ -> ([0-4][0-9]|50)$' "$out"
# The stalactites hit the arena's floor: four rocks' impacts close together.
rocks=$(grep -c -E '^[0-9]+ Play3D PillarImpactStone$' "$work/Bridge-cues.txt")
check "Bridge: four stalactites fell after the jump smash (impacts: ${rocks:-none})" test "${rocks:-0}" -ge 4
# A falling stalactite is seen in one of the twelve frames before the first
# lands: its pale cream limestone (red and green high, blue well below), a
# colour nothing else in the arena or on the HUD has. The captures that show
# none are removed.
impact=$(sed -n -E 's/^([0-9]+) Play3D PillarImpactStone$/\1/p' "$work/Bridge-cues.txt" | head -1)
check "Bridge: the frames before the first impact were captured (impact ${impact:-none})" \
    test -f "$work/bridge-shot$((${impact:-0} - 12)).tga" -a -f "$work/bridge-shot$((${impact:-0} - 1)).tga"
seen=0 seen_at=none
for f in $(seq $((${impact:-0} - 12)) $((${impact:-0} - 1))); do
    [ -f "$work/bridge-shot$f.tga" ] || continue
    n=$(tga_pixels "$work/bridge-shot$f.tga" |
        awk '$3 >= 140 && $3 - $5 >= 35 && $4 * 5 >= $3 * 4 && $5 >= 70 { n++ } END { print n + 0 }')
    [ "$n" -gt "$seen" ] && seen=$n seen_at=$f
done
check "Bridge: a falling stalactite is in view before the first lands (frame $seen_at, $seen pale cream pixels)" \
    test "$seen" -ge 100
for f in "$work"/bridge-shot*.tga; do
    [ "$f" = "$work/bridge-shot$seen_at.tga" ] || rm -f "$f"
done
npc_check Bridge BridgeTroll "Idle Alert BridgeTrollAttack"

# The camp. The player takes the sword and walks ahead: the volume a few
# steps on shows the captive's meter (3). The first shaman stands in his way;
# he locks on it and cuts it down, its beam goes out and the captive
# struggles, while the chieftain shoots at the captive in bursts. Between
# bursts the chieftain now and then (20 waits in 101) shouts his orders: the
# game's random numbers start from the same seed every run and the run is
# played in fixed steps, so with a swing every 14 frames the wait after his
# first burst is one of them.
fight Camp 500 "0:0,0/5:0,0,31/7:0,0/10:0,0.5/150:0,0.5,16/152:0,0.5$(swings 170 400 14 0,0.5)/420:0,0"
check "Camp: the chieftain holds his post shooting" \
    bash -c "! grep -q -E '^dumkin: frame [0-9]+: npc \"CampRuzgul\" state ' '$out'"
meter=$(frame_of "hud character meter 3 shown")
check "Camp: the captive's meter shows once the player comes near (frame ${meter:-none})" \
    test -n "$meter" -a "${meter:-0}" -gt 10
shot=$(frame_of 'npc "CampUrsk" health 200 -> 195')
check "Camp: the chieftain's first burst is one shot of 5 at the captive (frame ${shot:-none})" test -n "$shot"
died=$(frame_of 'npc "CampShaman1" health [-0-9]+ -> (0|-[0-9]+)$')
check "Camp: the player cuts the first shaman down (frame ${died:-none})" test -n "$died"
played goblinguardanims FireCrossbow struggle1 give_orders
taunt=$(sed -n -E 's/^([0-9]+) Play3D RUZGUL_11_05$/\1/p' "$work/Camp-cues.txt" | head -1)
check "Camp: the chieftain shouts his orders between bursts (frame ${taunt:-none})" test -n "$taunt"
# The shamans' spell hums round the captive from the start (the sample
# carries the loop: its package decodes it).
spell=$(sed -n -E 's/^([0-9]+) Play3D UrskSpell_Loop$/\1/p' "$work/Camp-cues.txt" | head -1)
check "Camp: the spell's loop hums round the captive from the start (frame ${spell:-none})" test -n "$spell"
check "Camp: the sample carries the spell's loop" \
    "$tool" audiopkg wav common/Audio/SFX_Weapons.audiopkg UrskSpell_Loop "$work/spell.wav"
check "Camp: the other shamans hold the trap" \
    bash -c "! grep -q -E '^dumkin: frame [0-9]+: npc \"CampShaman[234]\" (health|removed)' '$out'"
npc_check Camp CampUrsk "UrskAlert UrskAttack"
npc_check Camp CampRuzgul "RuzgulAttack"
for fx in ursk_trap ursk_trap_connector; do
    check "Camp: the effect $fx reads" "$tool" fx check "Levels/Camp/effects/$fx.fxo"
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
# stands swinging: the guardian hears him, turns to him and joins the fight
# as its two rock badgers come at him and fall; the guardian stands up,
# calls them and they are back 7 s later and come at him again, while the
# ranged guardian shoots from its corner.
fight Cave 700 "0:0,0/5:0,0,25/7:0,0/10:0,0.5/90:0,0$(swings 100 680 20 0,0)"
fights_back Cave CaveGuardian CaveGuardianMinionAttack "CaveMinion[01]" RockBadgerAttack
check "Cave: once fighting, the guardian never goes back to alert or idle" \
    bash -c "! grep -q -E '^dumkin: frame [0-9]+: npc \"CaveGuardian\" state CaveGuardianMinionAttack -> (Idle|Alert)\$' '$out'"
meter=$(frame_of "hud character meter 5 shown, its picture loaded")
check "Cave: the guardian's health meter shows (frame ${meter:-none})" test -n "$meter"
ranged=$(frame_of 'npc "CaveRangedGuardian" state [A-Za-z]+ -> CaveGuardianRangedAttack')
check "Cave: the ranged guardian takes to shooting (frame ${ranged:-none})" test -n "$ranged"
played wildcreatureanims stand_up stand_attack
played goblinguardanims GG_Shoot
npc_check Cave CaveGuardian "Idle Alert CaveGuardianMinionAttack"
npc_check Cave CaveRangedGuardian "Idle Alert CaveGuardianRangedAttack"

# The crypt. The player takes the sword and cuts down the wight's two
# minions as they come, then steps ahead: the wight notices him, fights,
# casts and raises its minions at their volumes, and they come at him again.
fight Crypt 600 "0:0,0/5:0,0,31/7:0,0$(swings 30 120 15 0,0)/130:0,0.5/170:0,0$(swings 180 580 15 0,0)"
fights_back Crypt CryptWight WightBossAttack "CryptMinion[01]" Attack
meter=$(frame_of "hud character meter 5 shown, its picture loaded")
check "Crypt: the wight's health meter shows (frame ${meter:-none})" test -n "$meter"
played goblinguardanims GG_Cast WightRise
npc_check Crypt CryptWight "Idle Alert WightBossAttack"

finish "$work"/{Bridge,Camp,Cave,Crypt}.{txt,err}
