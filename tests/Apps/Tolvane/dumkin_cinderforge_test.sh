#!/usr/bin/env bash
# Runs the real program headless on the mountain chapter's stand-in
# ("Ch10_Cinder_Crag") with a recorded pad: the player runs to the south wall
# and along it east, through the forge hall's sluice (the bellows and cooler
# canals fill through the level's own setters, and the dwarf turns from his
# introduction to the fire), picking up the Treasury Key Mold, through the
# brazier's step (the fire is lit), to the forge cart in the corner, where use
# opens the quest-item pop-up and Return puts the mold into the cart. A step
# on into the corner pulls the forge switch: the view of the working forge
# starts, the pour window fills the mold with hot metal 2.5 s into the run
# ("KeyMoldWhoosh"), the cool window casts the key at 8 s ("MetalSteam") and
# the run ends at 13 s, by the frame clock. Use at the cart then hands the
# Treasury Key (item 145) over and the dwarf's conversation becomes "Conv
# Morvit Forge 006 - Done". A frame captured during the pour shows the fire
# and the sparks over the cart.
# Usage: dumkin_cinderforge_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
cd "$work/data"

level=Ch10_Cinder_Crag
# Program frames: 10-59 the stick left (to the south wall, the camera coming
# round behind), 60-117 forward along the wall to the cart's corner; 125 use,
# 135 Return takes the one item; 145-154 forward into the switch's step;
# 560 use at the cart.
keys="0:/10:PC_STICK_X=-1/60:PC_STICK_Y=1/118:/125:PC_BTN_3/127:/135:KBD_RETURN/137:/145:PC_STICK_Y=1/155:"
keys="$keys/560:PC_BTN_3/562:"
timeout 600 "$game" /level $level /keys "$keys" /frames 580 /shots 215,240 /capture "$work/forge" \
    /cues "$work/cues.txt" > "$work/out.txt" 2> "$work/err.txt"
status=$?
out="$work/out.txt"
grep -E '^dumkin: (frame [0-9]+: (cinder|trigger|collected Treasury)|quest-item|cinema "View)' "$out"
check "the run exits 0 (status $status)" test "$status" -eq 0
check "the level loaded" grep -q -E "^dumkin: level \"$level\" loaded" "$out"
check_data_log "$work/err.txt"
check "every requested animation exists" grep -q -E '^dumkin: animations requested: [1-9][0-9]*, missing: 0$' "$out"

forge() { # FRAME STATE: the forge's report line of that frame
    grep -q -E "^dumkin: frame $1: cinder forge $2$" "$out"
}
check "the forge starts idle, cold and dry, the dwarf at his introduction" \
    bash -c "grep -q '^dumkin: frame 1: cinder forge phase 0, mold kind 0 stage 0, fire 0, bellows 0, cooler 0, treasury keys 0$' '$out' &&
             grep -q '^dumkin: frame 1: cinder dwarf talks \"Conv Morvit Forge 001 - Intro\"$' '$out'"
water=$(frame_of 'cinder forge phase 0, mold kind 0 stage 0, fire 0, bellows 1, cooler 1,')
check "the sluice fills the bellows and cooler canals (frame ${water:-none}); the dwarf asks for fire" \
    grep -q "^dumkin: frame ${water:-x}: cinder dwarf talks \"Conv Morvit Forge 004 - Fire\"$" "$out"
fire=$(frame_of 'cinder forge phase 0, mold kind 0 stage 0, fire 1, bellows 1, cooler 1,')
check "the brazier's step lights the fire after the sluice (frame ${fire:-none}); the dwarf asks for a mold" \
    bash -c "test '${fire:-0}' -gt '${water:-0}' &&
             grep -q '^dumkin: frame ${fire:-x}: cinder dwarf talks \"Conv Morvit Forge 002 - Mold\"$' '$out'"
check "the mold is picked up on the way" grep -q -E '^dumkin: frame [0-9]+: collected Treasury Key Mold 1$' "$out"
check "use at the cart opens the pop-up with the mold" \
    grep -q '^dumkin: quest-item pop-up opens at frame 125 with 1 items$' "$out"
check "Return puts the mold into the cart" \
    grep -q '^dumkin: frame 135: trigger "ForgePlacementTrigger" takes Treasury Key Mold$' "$out"
check "the cart holds a cold Treasury Key Mold (kind 3, stage 1)" \
    forge 136 'phase 0, mold kind 3 stage 1, fire 1, bellows 1, cooler 1, treasury keys 0'
check "the mold goes in with a clank" grep -q '^136 Play EnemyBladeImpactEnemyBlade$' "$work/cues.txt"

# The run, by the frame clock (30 frames a second) from the pull.
pull=$(frame_of 'cinder forge phase 1, mold kind 3 stage 1,')
check "the step into the corner pulls the switch (frame ${pull:-none}) and the view starts" \
    bash -c "test -n '$pull' && grep -q '^dumkin: cinema \"View Working Forge\" begin at level frame' '$out'"
p=${pull:-0}
check "2.5 s in, the pour fills the mold with hot metal" \
    forge $((p + 75)) 'phase 2, mold kind 3 stage 2, fire 1, bellows 1, cooler 1, treasury keys 0'
check "the pour is heard" grep -q "^$((p + 75)) Play KeyMoldWhoosh$" "$work/cues.txt"
check "5.5 s in, the pour window closes" forge $((p + 165)) 'phase 1, mold kind 3 stage 2, .*'
check "8 s in, the cooler casts the key" \
    forge $((p + 240)) 'phase 3, mold kind 3 stage 3, fire 1, bellows 1, cooler 1, treasury keys 0'
check "the steam is heard" grep -q "^$((p + 240)) Play MetalSteam$" "$work/cues.txt"
check "13 s in, the run ends and the switch plays back" \
    bash -c "grep -q '^dumkin: frame $((p + 390)): cinder forge phase 4, ' '$out' &&
             grep -q '^dumkin: frame $((p + 391)): cinder forge phase 0, mold kind 3 stage 3, ' '$out'"
check "use at the cart hands the Treasury Key over" \
    forge 560 'phase 0, mold kind 0 stage 0, fire 1, bellows 1, cooler 1, treasury keys 1'
check "the key is heard taken" grep -q '^560 Play QuestItemPickup$' "$work/cues.txt"
check "with the key held the dwarf is done" \
    grep -q '^dumkin: frame 560: cinder dwarf talks "Conv Morvit Forge 006 - Done"$' "$out"

# The frames before and during the pour (640 x 480, the view's letterbox
# bars at the top and bottom): the fire's yellow to orange over the cart, and
# the sparks spiralling up from it adding their white.
counts() { # FILE: flame and white pixels between the bars
    tga_pixels "$1" | awk '$2 < 90 || $2 >= 390 { next }
        $3 >= 200 && $4 >= 90 && $5 <= $4 - 50 { f++ }
        $3 >= 230 && $4 >= 230 && $5 >= 200 { s++ }
        END { print f + 0, s + 0 }'
}
read -r flames before < <(counts "$work/forge215.tga")
read -r flames_pour during < <(counts "$work/forge240.tga")
check "the fire burns by the cart before the pour ($flames flame pixels)" test "${flames:-0}" -ge 300
check "the fire still burns mid-pour ($flames_pour flame pixels)" test "${flames_pour:-0}" -ge 300
check "the sparks fly mid-pour ($before white pixels before, $during during)" \
    test "${during:-0}" -ge $((${before:-0} + 1000))

finish "$out" "$work/err.txt"
