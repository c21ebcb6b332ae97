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
# Beside it a second run walks the rune floor: by the gap between the floor
# and the way out to the north of the hall, east, then south along the
# floor's east row over Z, A and N (two spikes strike him and throw him
# back), on to the south wall, west along it and a step onto D, along it
# again and up over U to K: "ZANDUK" opens both Zanduk doors, the stone
# door is heard and the floor starts a new word.
# Usage: dumkin_cinderforge_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
cd "$work/data"

level=Ch10_Cinder_Crag
# The rune run: turns are in place (left, 10 degrees a frame, a quarter turn
# each), runs 10 cm a frame along the facing. Frames 10-47 face east and run
# to x 280; 60-128 three quarter turns face north; 150-204 north to z -100;
# 215-275 east to x 690; 285-391 south over Z (0,0), A (0,4), N (0,6) through
# the spikes to the south wall; 405-432 west to x 571; 445-469 a step north
# onto D (2,7) and 480-524 back; 535-574 west to x 371; 585-614 north over
# U (6,7); 625-689 west onto K (7,6).
rune="0:/10:KBD_LEFT/19:/20:KBD_UP/48:/60:KBD_LEFT/69:/90:KBD_LEFT/99:/120:KBD_LEFT/129:/150:KBD_UP/205"
rune="$rune:/215:KBD_LEFT/224:/235:KBD_UP/276:/285:KBD_LEFT/294:/305:KBD_UP/392:/405:KBD_LEFT/414:/425:KBD_UP/433"
rune="$rune:/445:KBD_LEFT/454:/465:KBD_UP/470:/480:KBD_LEFT/489:/500:KBD_LEFT/509:/520:KBD_UP/525:/535:KBD_LEFT/544"
rune="$rune:/555:KBD_UP/575:/585:KBD_LEFT/594:/605:KBD_UP/615:/625:KBD_LEFT/634:/645:KBD_LEFT/654:/665:KBD_LEFT/674"
rune="$rune:/685:KBD_UP/690:"
# (Its own settings, data and runtime folders: one copy of the game runs per folder.)
mkdir -p "$work/rune/cfg" "$work/rune/share" "$work/rune/run"
chmod 700 "$work/rune/run"
(XDG_CONFIG_HOME="$work/rune/cfg" XDG_DATA_HOME="$work/rune/share" XDG_RUNTIME_DIR="$work/rune/run" \
    timeout 600 "$game" /level $level /keys "$rune" /frames 700 /cues "$work/rune/cues.txt" \
    > "$work/rune/out.txt" 2> "$work/rune/err.txt"; echo $? > "$work/rune/status") &
# Program frames: 10-59 the stick left (to the south wall, the camera coming
# round behind), 60-115 forward along the wall to the cart's corner (the gear
# belt lying by the sluice is picked up on the way); 125 use, 130 down to the
# mold below the belt, 135 Return takes it; 145-154 forward into the switch's step;
# 560 use at the cart.
keys="0:/10:PC_STICK_X=-1/60:PC_STICK_Y=1/116:/125:PC_BTN_3/127:/130:KBD_DOWN/132:/135:KBD_RETURN/137:/145:PC_STICK_Y=1/155:"
keys="$keys/560:PC_BTN_3/562:"
timeout 600 "$game" /level $level /keys "$keys" /frames 580 /shots 215,240 /capture "$work/forge" \
    /cues "$work/cues.txt" /camera "$work/camera.txt" > "$work/out.txt" 2> "$work/err.txt"
status=$?
out="$work/out.txt"
grep -E '^dumkin: (frame [0-9]+: (cinder|trigger|collected Treasury)|quest-item|cinema "View)' "$out"
check "the run exits 0 (status $status)" test "$status" -eq 0
check "the level loaded" grep -q -E "^dumkin: level \"$level\" loaded" "$out"
check_data_log "$work/err.txt"
# From the start against the wall behind him, along the wall to the cart and
# through the forge's view the camera never comes near enough to draw him
# see-through.
check "the camera never comes near enough to fade him ($(camera_summary "$out"))" camera_not_near "$out" 350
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
    grep -q '^dumkin: quest-item pop-up opens at frame 125 with 2 items$' "$out"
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

wait
rune_out="$work/rune/out.txt"
grep -E '^dumkin: frame [0-9]+: (cinder (rune|door)|player hit)' "$rune_out"
check "the rune run exits 0" test "$(cat "$work/rune/status")" -eq 0
check_data_log "$work/rune/err.txt"
words=$(sed -n -E 's/^dumkin: frame [0-9]+: cinder rune word "([A-Z]*)".*/\1/p' "$rune_out" | tr '\n' ' ')
check "the walk spells Z, ZA, ZAN, ZAND, ZANDU, then the floor starts anew (got $words)" \
    test "$words" = "Z ZA ZAN ZAND ZANDU  "
done=$(sed -n -E 's/^dumkin: frame ([0-9]+): cinder rune word "" \(tile 62\)$/\1/p' "$rune_out")
check "K ends the word on tile 62 (frame ${done:-none})" test -n "$done"
for door in "AA Zanduk Door 001" "AA Zanduk Door 002"; do
    check "\"ZANDUK\" opens \"$door\"" grep -q "^dumkin: frame ${done:-x}: cinder door \"$door\" opens$" "$rune_out"
done
check "the name is logged" grep -q "^TILEPUZZLE: 'Zanduk' activated.$" "$work/rune/err.txt"
check "the stone door is heard as the name is spelled" grep -q "^${done:-x} Play StoneDoorOpen$" "$work/rune/cues.txt"
check "each of the six letters lights up (\"RuneActivate\")" \
    test "$(grep -c ' Play RuneActivate$' "$work/rune/cues.txt")" -eq 6
check "the spikes on the way strike" grep -q -E '^dumkin: frame [0-9]+: player hit, health 11[26]$' "$rune_out"
check "no other door opens" bash -c "! grep -q 'cinder door \"AA SD Main Hall' '$rune_out'"

finish "$out" "$work/err.txt" "$rune_out" "$work/rune/err.txt"
