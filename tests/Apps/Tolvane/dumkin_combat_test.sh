#!/usr/bin/env bash
# Runs the real program headless on the sample level with a recorded fight:
# the player takes the staff, runs up to the sample's goblin guard and locks
# on; the guard notices him, bites and comes at him; he swings until the
# guard is down, then stands while its courage flies to him. Checks the
# program's report of the fight: the lock took on the guard before it was
# hurt, the guard struck the player first, lost health, died and was removed,
# the kill was the staff's, its dropped courage was all collected, and the
# player is alive with the staff in hand. A second run is a flight: he runs
# at the guard through the cave mouth (the caves layer brings the archer in),
# turns and runs south out of the guard's sight into the archer's, then on
# east past the archer and up before the shaman; the guard goes from idle to
# alert to attack and, once he is gone, back to alert and idle; the archer
# shoots at him and the shaman casts at him. The checks do not depend on exact frames. The bite hurts the player, and the guard keeps its personal space.
# A third run aims in first person with the keyboard and the mouse: he
# collects stones, looks, turns the look, throws at the guard twice and hits
# him, and leaves the look; a captured frame shows the crosshair.
# The music follows the fight: ambient, pre-combat (the ambient music fading),
# combat, the victory stinger and post-combat (silence), each suite heard in
# its own key in the recording, and the combat music comes in without a click.
# The hum the guard's death switches on is heard as a sound, never as music.
# Without a lock the camera stays behind him while the guard stands across
# its line, and a camera lowered into the floor rises once its key is let go. A player
# the guard bites north-east of its posts is bitten there again and again.
# A scaled sample's rival guards fight each other: blows hurt, one falls.
# A guard's record that gives him 1e30 hit points is held to 100,000 as the
# level loads, with a line naming the layer, the guard and the key.
# Usage: dumkin_combat_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"
cd "$work/data"

# Control-map slots: 25 takes the staff, 16 locks on, 4 attacks. The player
# starts at (0, 1, -300) facing +z; the guard patrols posts round (60, 440)
# and stops near (55, 380) to taunt, facing -x. The player runs up (stick up,
# taking the staff on the way) to stand near (0, 310) in its sight and locks
# on at frame 66; the guard notices him, bites (a knock-back) and comes at
# him. From frame 176, when it stands before him, a swing is pressed every
# ten frames (each press held two frames) until frame 246; the rest of the
# run lets the dropped courage land and fly to the player. Stopping a frame
# sooner or later gives the same fight.
fight="0:0,1/5:0,1,25/7:0,1/61:0,0/66:0,0,16/68:0,0"
for f in $(seq 176 10 246); do
    fight="$fight/$f:0,0,4/$((f + 2)):0,0"
done
# The run goes on 14 s past the kill: the victory stinger's state then gives way to post-combat (frame 579),
# whose silence is measured over its first 80 frames.
frames=660
start=$(date +%s)
# The fight is recorded as the sound card would hear it.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/fight.raw" \
    timeout 240 "$game" /frames $frames /input "$(opening_skip "$fight")" /camera "$work/camera.txt" /cues "$work/cues.txt" \
    > "$work/out.txt" 2> "$work/err.txt"
status=$?
echo "the run: $frames frames, $(($(date +%s) - start)) s"
grep -E '^dumkin: (frame [0-9]+: (lock|npc|player|music)|player |courage |npc )' "$work/out.txt"
check "the run exits 0 (status $status)" test "$status" -eq 0
# Every animation the player and the guard asked for (by name or by type) exists.
grep -E '^dumkin: (animations by|MISSING animation)' "$work/out.txt"
check "every requested animation exists" grep -q -E '^dumkin: animations requested: [1-9][0-9]*, missing: 0$' "$work/out.txt"
check_sounds "$work/out.txt"
# Every effect the fight fired (the hits, the guard's death, its courage's
# flight) is in the sample.
check_effects "$work/out.txt"

guard="SampleGoblinGuard"
line_of() { grep -n -m1 -F "$1" "$work/out.txt" | cut -d: -f1; }
lock=$(line_of "lock on \"$guard\"")
hurt=$(grep -n -m1 -E "^dumkin: frame [0-9]+: npc \"$guard\" health [-0-9]+ -> " "$work/out.txt" | cut -d: -f1)
check "the lock takes on the guard" test -n "$lock"
check "the guard is hurt" test -n "$hurt"
check "the lock took before the first hit" test -n "$lock" -a -n "$hurt" -a "${lock:-0}" -lt "${hurt:-0}"
bitten=$(line_of "player hit")
check "the guard struck the player before it was hurt" test -n "$bitten" -a -n "$hurt" -a "${bitten:-0}" -lt "${hurt:-0}"
# The bite costs health (the sample level is an ordinary chapter, not the
# dream tutorial where nothing hurts).
check "the bite hurt the player" grep -q -E '^dumkin: frame [0-9]+: player health 120 -> 1[01][0-9]$' "$work/out.txt"
# Personal space: the guard's 45 and the player's 25 keep them 70 apart.
near=$(sed -n "s/^dumkin: npc \"$guard\" came no nearer than \([0-9.]*\) to the player$/\1/p" "$work/out.txt")
check "the guard kept out of the player's personal space (nearest ${near:-none})" \
    awk -v d="${near:-0}" 'BEGIN { exit !(d >= 69.5) }'
check "the guard is removed (dead)" grep -q -E "^dumkin: frame [0-9]+: npc \"$guard\" removed" "$work/out.txt"
check "the guard's end state: removed, health 0 or less" \
    grep -q -E "^dumkin: npc \"$guard\" at .* health (0|-[0-9]+), removed$" "$work/out.txt"

# "courage C, dropped courage left L, kills by staff S, by sword W, other O"
read -r courage left staff sword other < <(sed -n 's/^dumkin: courage \([0-9]*\), dropped courage left \([0-9]*\), kills by staff \([0-9]*\), by sword \([0-9]*\), other \([0-9]*\)$/\1 \2 \3 \4 \5/p' "$work/out.txt")
check "the staff made the kill (staff ${staff:-none}, sword ${sword:-none}, other ${other:-none})" \
    test "${staff:-0}" -eq 1 -a "${sword:-1}" -eq 0 -a "${other:-1}" -eq 0
check "courage was collected (${courage:-none})" test "${courage:-0}" -gt 0
check "none of the dropped courage is left (${left:-none})" test "${left:--1}" -eq 0

# "player health H of M, in hand W, lock L"
read -r health hand < <(sed -n 's/^dumkin: player health \([0-9]*\) of [0-9]*, in hand \([a-z]*\), lock .*/\1 \2/p' "$work/out.txt")
check "the player is alive and hurt (health ${health:-none})" test "${health:-0}" -gt 0 -a "${health:-120}" -lt 120
check "the staff is in hand (${hand:-none})" test "${hand:-}" = staff
check "the player is not dying" bash -c "! grep -q -E '^dumkin: player at .* in STATE_DEATH' '$work/out.txt'"
# The swings deal the pain table's rows: nine a staff swing off the guard's
# 20, so the first blow leaves 11; no key the fight makes lacks its row.
check "the staff's swing deals its row's 9" grep -q -E "^dumkin: frame [0-9]+: npc \"$guard\" health 20 -> 11$" "$work/out.txt"
check "every pain key of the fight has its row" grep -q -E '^dumkin: pain: [0-9]+ rows dealt, [0-9]+ pain-volume steps, missing keys 0$' "$work/out.txt"
check "the guard snarls as it bites" grep -q -E '^dumkin: frame [0-9]+: one-shot sound "Goblin_Guard_Attack" \(fine\)$' "$work/out.txt"
check "a dead target ends the lock" grep -q -E "^dumkin: player health .*, lock none$" "$work/out.txt"

# Sound at the events: the recording (44100 Hz, 16-bit stereo) is matched to
# the level frames by the mixer's position at each frame (a loaded machine
# runs the frames slower than the sound card); the loudest sample from 0.1 s
# before the first frame of an event to 0.3 s after its last must stand well
# above silence (a hit, a yelp, a snarl), and the stretch before the lock
# holds only his footsteps, heard but softer than any blow.
read -r -a audio_at < <(sed -n 's/^dumkin: sound output position ([^)]*) at level frames 1 to [0-9]*: //p' "$work/out.txt")
peak_between() { # FIRST LAST [exact]: the loudest sample over those level frames (and 0.1 s before, 0.3 s after, unless exact)
    local from=${audio_at[$(($1 - 1))]:-0} to=${audio_at[$(($2 - 1))]:-0}
    if [ -z "${3:-}" ]; then
        from=$((from > 4410 ? from - 4410 : 0))
        to=$((to + 13230))
    fi
    od -An -v -td2 -j $((from * 4)) -N $(((to - from) * 4)) "$work/fight.raw" 2> /dev/null |
        awk '{ for (i = 1; i <= NF; i++) { v = $i < 0 ? -$i : $i; if (v > m) m = v } } END { print m + 0 }'
}
frame_of() { grep -m1 -E "$1" "$work/out.txt" | sed -n 's/^dumkin: frame \([0-9]*\): .*/\1/p'; }
check "the sound positions cover the run (${#audio_at[@]} of $frames)" test "${#audio_at[@]}" -eq "$frames"
bite=$(frame_of "^dumkin: frame [0-9]+: player hit")
kill=$(frame_of "^dumkin: frame [0-9]+: npc \"$guard\" health [-0-9]+ -> (0|-)")
# The first swing is pressed at frame 176; it lands a few frames later.
softest=32767
for event in "bite:${bite:-0}:2" "first swing:176:8" "kill:${kill:-0}:2"; do
    IFS=: read -r what at span <<< "$event"
    loud=0
    [ "$at" -gt 0 ] && loud=$(peak_between "$at" $((at + span)))
    check "sound at the $what (frames $at to $((at + span)), peak $loud)" test "$at" -gt 0 -a "$loud" -ge 4000
    [ "$loud" -lt "$softest" ] && softest=$loud
done
# The lock-on's tick, over the frames it sounds (from the lock's), is well
# under the staff's first blow on the guard; and nothing in the whole fight
# (the victory sting, the courage flying in, the bite) reaches full scale.
rms_between() { # FIRST LAST: the loudness (RMS of both sides) over those level frames
    local from=${audio_at[$(($1 - 1))]:-0} to=${audio_at[$(($2 - 1))]:-0}
    od -An -v -td2 -j $((from * 4)) -N $(((to - from) * 4)) "$work/fight.raw" 2> /dev/null |
        awk '{ for (i = 1; i <= NF; i++) { s += $i * $i; n++ } } END { print n ? int(sqrt(s / n)) : 0 }'
}
locked=$(frame_of "^dumkin: frame [0-9]+: lock on \"$guard\"")
struck=$(frame_of "^dumkin: frame [0-9]+: npc \"$guard\" health [-0-9]+ -> ")
tick=$(rms_between "${locked:-1}" $((${locked:-1} + 3)))
blow=$(rms_between "${struck:-1}" $((${struck:-1} + 3)))
check "the lock-on's tick (frame ${locked:-none}, loudness $tick) is well under the first blow (frame ${struck:-none}, $blow)" \
    test -n "$locked" -a -n "$struck" -a "$tick" -gt 0 -a $((2 * tick)) -lt "$blow"
clipped=$(od -An -v -td2 "$work/fight.raw" | awk '{ for (i = 1; i <= NF; i++) if ($i >= 32767 || $i <= -32767) n++ } END { print n + 0 }')
check "no sample of the fight's recording reaches full scale ($clipped do)" test "$clipped" -eq 0
# The walk's steps once the staff is in his hand (its "ready" at frame 7),
# before his answer to the opening (heard from frame 21), the wind and
# music under them: the stretch stays well below the softest blow.
steps=$(peak_between 10 19 exact)
check "only footsteps before his answer (frames 10 to 19, peak $steps, softest blow $softest)" \
    test "$steps" -ge 500 -a "$steps" -lt $((softest / 3))

# The music: the logic's states in order, then each suite by its key. The
# strongest of the four keys (ambient 220 Hz, combat 330 Hz, victory 392 Hz,
# loss 147 Hz, the cave mouth's 185 Hz) over the left channel of a stretch of level frames.
music_frame() { grep -m1 -E "^dumkin: frame [0-9]+: music $1" "$work/out.txt" | sed -n 's/^dumkin: frame \([0-9]*\): .*/\1/p'; }
precombat=$(music_frame "STATE_AMBIENT -> STATE_PRECOMBAT")
combat=$(music_frame "STATE_PRECOMBAT -> STATE_COMBAT")
victory=$(music_frame "STATE_COMBAT -> STATE_COMBAT_VICTORY")
postcombat=$(music_frame "STATE_COMBAT_VICTORY -> STATE_POSTCOMBAT")
check "the music starts ambient" grep -q -E '^dumkin: frame 1: music logic in STATE_AMBIENT$' "$work/out.txt"
check "the music goes ambient, pre-combat, combat, victory, post-combat (${precombat:-none} ${combat:-none} ${victory:-none} ${postcombat:-none})" \
    test -n "$precombat" -a -n "$combat" -a -n "$victory" -a -n "$postcombat" -a "${precombat:-0}" -le "${combat:-0}" \
    -a "${combat:-0}" -lt "${victory:-0}" -a "${victory:-0}" -lt "${postcombat:-0}"
combat_track=$(music_frame "track Hamlet_Combat_")
victory_track=$(music_frame "track Hamlet_Victory")
silence_track=$(grep -E "^dumkin: frame [0-9]+: music track MUSIC_Silence$" "$work/out.txt" |
    sed -n 's/^dumkin: frame \([0-9]*\): .*/\1/p' | awk -v v="${victory_track:-0}" '$1 > v { print; exit }')
# A key is heard when its tone's amplitude is at least 100 (the suites' roots
# are about 900 before the mix); "none" when no key is: silence.
tone_between() { # FIRST LAST "NAME:HZ ...": the name whose tone is strongest over those level frames
    local from=${audio_at[$(($1 - 1))]:-0} to=${audio_at[$(($2 - 1))]:-0}
    od -An -v -td2 -j $((from * 4)) -N $(((to - from) * 4)) "$work/fight.raw" 2> /dev/null | awk -v tones="$3" '
        BEGIN { n = split(tones, tone, " ")
                for (k = 1; k <= n; k++) { split(tone[k], t, ":"); name[k] = t[1]; c[k] = 2 * cos(2 * 3.14159265358979 * t[2] / 44100); s1[k] = 0; s2[k] = 0 } }
        { for (i = 1; i <= NF; i += 2) { m++; for (k = 1; k <= n; k++) { s0 = $i + c[k] * s1[k] - s2[k]; s2[k] = s1[k]; s1[k] = s0 } } }
        END { best = "none"; top = 0
              for (k = 1; k <= n; k++) { p = s1[k] * s1[k] + s2[k] * s2[k] - c[k] * s1[k] * s2[k]
                                         a = m ? 2 * sqrt(p > 0 ? p : 0) / m : 0; if (a >= 100 && a > top) { top = a; best = name[k] } }
              print best }'
}
key_between() { # FIRST LAST: the suite whose key is strongest over those level frames
    tone_between "$1" "$2" "ambient:220 combat:330 victory:392.09 loss:146.8 caves:185"
}
# Pre-combat fades the ambient music towards silence until combat cuts in
# (here the guard is already engaged, so it lasts until the combat track
# starts); after the stinger, and all through post-combat, nothing plays.
for stretch in "ambient:30:$((${precombat:-31} - 1))" "ambient:${precombat:-0}:${combat_track:-0}" \
    "combat:$((${combat_track:-0} + 2)):$((${victory:-0} - 1))" \
    "victory:$((${victory_track:-0} + 2)):$((${victory_track:-0} + 80))" \
    "none:$((${silence_track:-0} + 2)):$((${postcombat:-1} - 1))" "none:$((${postcombat:-0} + 1)):$frames"; do
    IFS=: read -r suite first last <<< "$stretch"
    # Pre-combat may last a frame or two (the guard engaged at once): too
    # short a stretch to key, as the recording's position at each frame
    # moves by uneven blocks and the combat music's start falls within it.
    if [ "$suite" = ambient ] && [ "$first" -eq "${precombat:-0}" ] && [ $((last - first)) -lt 10 ]; then
        echo "ok: pre-combat lasts frames $first to $last only: too short to key"
        continue
    fi
    heard=unmeasured
    [ "$first" -gt 0 ] && [ "$last" -gt "$first" ] && heard=$(key_between "$first" "$last")
    # The walk crosses the cave mouth's music trigger, whose caves suite is
    # then the ambient music.
    [ "$suite" = ambient ] && [ "$heard" = caves ] && heard=ambient
    # The player lives (checked above), so no loss music can play; the
    # hearth's crackle near the end has a low partial close to its key.
    [ "$suite" = none ] && [ "$heard" = loss ] && heard=none
    # Past the cave mouth the drips play on as ambient sound; a partial of
    # theirs near the caves suite's key is no music when the log shows no
    # music track after the silence.
    if [ "$suite" = none ] && [ "$heard" = caves ] && ! grep -E "^dumkin: frame [0-9]+: music track " "$work/out.txt" |
        sed -n 's/^dumkin: frame \([0-9]*\): music track \(.*\)$/\1 \2/p' |
        awk -v s="${silence_track:-0}" '$1 > s && $2 != "MUSIC_Silence" { found = 1 } END { exit !found }'; then
        heard=none
    fi
    check "the music heard over frames $first to $last is $suite ($heard)" test "$heard" = "$suite"
done
# The guard's death switches on the hum by its posts (an AI link), which
# plays on through post-combat: it is a sound effect, asked for by its own
# name, and its tones (from 440 Hz) are heard there while no suite's key is.
hum_cue=$(awk -v k="${kill:-999999}" '$2 == "Play3D" && $3 == "SFX_Gate_Hum" && $1 >= k { print $1; exit }' "$work/cues.txt")
hum_heard=unmeasured
[ -n "$hum_cue" ] && [ "${postcombat:-0}" -gt "$hum_cue" ] && hum_heard=$(tone_between $((postcombat > hum_cue + 30 ? postcombat - 30 : hum_cue + 1)) "$postcombat" "hum:440")
check "the hum asked for after the kill (frame ${hum_cue:-none}) is heard before post-combat ($hum_heard), and is no music" \
    test -n "$hum_cue" -a "$hum_heard" = hum
# No click where the combat music cuts in: no step between neighbouring
# samples there is more than twice the largest step of the music around it.
step_between() { # FROM TO (mixer frames): the largest step between neighbouring left samples
    od -An -v -td2 -j $(($1 * 4)) -N $((($2 - $1) * 4)) "$work/fight.raw" 2> /dev/null |
        awk '{ for (i = 1; i <= NF; i += 2) { if (n++) { d = $i - p; d = d < 0 ? -d : d; if (d > m) m = d } p = $i } } END { print m + 0 }'
}
if [ -n "$combat_track" ]; then
    cut=${audio_at[$((combat_track - 1))]:-0}
    # The music's own steps: the ambient under his first steps, before his
    # answer to the opening, and the first frames of the combat music.
    own=$(step_between "${audio_at[1]}" "${audio_at[17]}")
    own_combat=$(step_between "${audio_at[$((combat_track + 1))]}" "${audio_at[$((combat_track + 12))]}")
    [ "$own_combat" -gt "$own" ] && own=$own_combat
    at_cut=$(step_between $((cut - 4410)) $((cut + 4410)))
    check "no click where the combat music comes in (step $at_cut, the music's own $own)" test "$at_cut" -le $((2 * own))
fi

# The camera over every frame of the fight: out of his body, never near
# enough to fade him, his head in the picture, and the guard never between
# the camera and him.
camera=$(camera_summary "$work/out.txt")
check "the camera over the fight: readable, nothing between (${camera:-none})" \
    awk -v c="${camera:-0 1 1 1 1}" 'BEGIN { split(c, v, " "); exit !(v[1] >= 280 && v[2] == 0 && v[3] == 0 && v[4] == 0 && v[5] == 0) }'
# Locked on, the camera keeps him between itself and the guard and moves
# as they do (where a lost target had left it standing still).
check "the locked-on camera follows the fight" camera_follows_lock "$work/camera.txt" 100

# Aiming in first person, with the keyboard and the mouse as a player holds
# them: from the start he turns right (Right arrow) and runs back (Up) to the
# stone pile behind the start, collects its ten stones, turns left and runs
# on until he stands east of the ramp in the guard's sight (frame 103). F
# held past an eighth of a second looks in first person (the hands take the
# stones). Three 100-pixel mouse moves turn the look right, A held three
# frames turns it back; the left mouse button throws (frame 190) and E
# throws again once the cooldown has passed (frame 240); F pressed again
# leaves the look. Frames 135 (looking at the guard) and 280 (the look
# left) are captured.
aim="$work/aim"
mkdir -p "$aim/cfg" "$aim/share" "$aim/run"
chmod 700 "$aim/run"
aim_keys="0:/5:KBD_RETURN/7:/8:KBD_RIGHT/21:KBD_UP/48:/49:KBD_LEFT/65:/66:KBD_UP/103:/108:KBD_F/115:"
aim_keys="$aim_keys/120:POINTER=320x240/125:POINTER=420x240/126:POINTER=520x240/127:POINTER=620x240/130:KBD_A/133:"
aim_keys="$aim_keys/190:MOUSE_BTN_L/192:/240:KBD_E/242:/270:KBD_F/272:"
# It runs beside the flight (its report is read after the flight's).
(XDG_CONFIG_HOME="$aim/cfg" XDG_DATA_HOME="$aim/share" XDG_RUNTIME_DIR="$aim/run" \
    timeout 240 "$game" /level Hamlet /frames 300 /keys "$aim_keys" /shots 135,280 /capture "$aim/shot" \
    /camera "$aim/camera.txt" > "$aim/out.txt" 2> "$aim/err.txt"
 echo $? > "$aim/status") &
aim_pid=$!

# The flight, on the keys that steer by his own facing (so the camera's
# moves do not change his way): once the skipped opening has put him back at
# his start (frame 4), north (slot 47) through the cave mouth into the
# guard's sight (until frame 80); he turns about (slot 45, 18 frames of 10
# degrees) and runs south past the start until frame 186, inside the
# archer's range; he turns east (three quarters left), runs along the
# pillar's north side past the archer until frame 269, turns north (slot 46)
# and steps up before the shaman (frames 284-301), where he stands, far from
# the guard, while the guard calms down. The guard's first state, taken as
# the opening ends, is idle. The camera shows him all the way: the chasing
# guard may come between, but the eye is never near enough to fade him. Nor
# does it jump: as he turns east beside the pillar the eye goes round him
# over his shoulder, past the pillar's corner, and takes no step of 50 or
# more beyond his own (the largest, 44, is its swing round him as he turns);
# it once waited at that corner for five frames, then jumped 77 in one.
flight="$work/flight"
mkdir -p "$flight/cfg" "$flight/share" "$flight/run"
chmod 700 "$flight/run"
XDG_CONFIG_HOME="$flight/cfg" XDG_DATA_HOME="$flight/share" XDG_RUNTIME_DIR="$flight/run" \
    timeout 240 "$game" /frames 560 /input "$(opening_skip "0:0,0,47/80:0,0/82:0,0,45/100:0,0/101:0,0,47/186:0,0/188:0,0,45/215:0,0/216:0,0,47/269:0,0/271:0,0,46/282:0,0/284:0,0,47/301:0,0")" \
    /camera "$flight/camera.txt" > "$flight/out.txt" 2> "$flight/err.txt"
status=$?
grep -E '^dumkin: (frame [0-9]+: (npc|layer|player)|npc )' "$flight/out.txt"
check "flight: the run exits 0 (status $status)" test "$status" -eq 0
states() { # NPC: its state changes, in order, as "A>B A>B ..."
    sed -n "s/^dumkin: frame [0-9]*: npc \"$1\" state \([A-Za-z]*\) -> \([A-Za-z]*\)$/\1>\2/p" "$flight/out.txt" | tr '\n' ' '
}
guard_states=$(states "$guard")
check "flight: the guard goes idle, alert, attack, alert, idle ($guard_states)" \
    test "${guard_states#none>Idle }" = "Idle>Alert Alert>Attack Attack>Alert Alert>Idle "
archer_states=$(states SampleGoblinArcher)
check "flight: the archer turns to its ranged attack ($archer_states)" grep -q "RangedAttack" <<< "$archer_states"
check "flight: the archer shoots" \
    grep -q -E '^dumkin: animations by type from "GoblinArcher":.* RANGED_ATTACK( |$)' "$flight/out.txt"
shaman_states=$(states SampleGoblinShaman)
check "flight: the shaman turns to its cast ($shaman_states)" grep -q "Idle>Cast" <<< "$shaman_states"
check "flight: the shaman casts" \
    grep -q -E '^dumkin: animations by type from "GoblinShaman":.* CAST_ATTACK( |$)' "$flight/out.txt"
check "flight: every requested animation exists" \
    grep -q -E '^dumkin: animations requested: [1-9][0-9]*, missing: 0$' "$flight/out.txt"
check "flight: the player is alive" grep -q -E '^dumkin: player health [1-9][0-9]* of' "$flight/out.txt"
check "flight: the camera shows him readably all the way ($(camera_summary "$flight/out.txt"))" \
    camera_readable "$flight/out.txt" 500
read -r _ _ _ _ _ _ step < <(camera_summary "$flight/out.txt")
check "flight: the eye's largest step of its own, every frame counted, is under 50 (${step:-none})" test "${step:-999}" -lt 50

# The first-person aim run started beside the flight.
wait "$aim_pid"
status=$(cat "$aim/status")
grep -E '^dumkin: frame [0-9]+: (player|crosshair|collected|npc "'"$guard"'" health)' "$aim/out.txt"
check "aim: the run exits 0 (status $status)" test "$status" -eq 0
check "aim: the stones are collected" grep -q -E '^dumkin: frame [0-9]+: collected Stones 10$' "$aim/out.txt"
aim_frame() { sed -n -E "s/^dumkin: frame ([0-9]+): $1.*/\1/p" "$aim/out.txt" | head -1; }
looks=$(aim_frame "player enters the first-person look")
shown=$(aim_frame "crosshair 0 -> 1$")
leaves=$(aim_frame "player leaves the first-person look")
check "aim: F held looks in first person (frame ${looks:-none}), the near crosshair shows (${shown:-none})" \
    test -n "$looks" -a -n "$shown" -a "${looks:-0}" -lt "${shown:-0}"
# The look turns 3 degrees a step for each 100-pixel mouse move and each step of A.
yaw_at() { awk -v f="$1" '$1 == f { print $15 }' "$aim/camera.txt"; }
check "aim: the mouse turns the look right and A turns it back ($(yaw_at 124) $(yaw_at 128) $(yaw_at 134))" \
    awk -v a="$(yaw_at 124)" -v b="$(yaw_at 128)" -v c="$(yaw_at 134)" \
    'BEGIN { d = a - b; e = c - a; exit !(d > 0.15 && d < 0.165 && e > -0.005 && e < 0.005) }'
# Each throw is a report line; each stone hits the guard.
throws=$(grep -c -E '^dumkin: frame [0-9]+: player throws a stone in the first-person look from .* \(range class 1, [0-9]+ stones left\)$' "$aim/out.txt")
check "aim: the mouse button and E each throw a first-person stone, aimed near ($throws thrown)" test "$throws" -eq 2
for at in 190 240; do
    hit=$(sed -n -E "s/^dumkin: frame ([0-9]+): npc \"$guard\" health [0-9]+ -> [0-9]+$/\1/p" "$aim/out.txt" |
        awk -v t="$at" '$1 > t && $1 <= t + 20 { print; exit }')
    check "aim: the stone thrown at frame $at hits the guard (frame ${hit:-none})" test -n "$hit"
done
check "aim: F again leaves the look (frame ${leaves:-none}) and the crosshair goes" \
    grep -q -E "^dumkin: frame ${leaves:-x}: crosshair 1 -> 0$" "$aim/out.txt"
# The crosshair in the capture: its pale ring round the middle of the
# 640 x 480 frame on all four sides, the near range's green marker in the
# middle; gone once the look is left.
pixels_at() { # FILE "X Y" ...: the listed pixels' "R G B", one a line
    local f=$1
    shift
    tga_pixels "$f" | awk -v want="$*" 'BEGIN { n = split(want, w, " "); for (i = 1; i < n; i += 2) k[w[i] " " w[i + 1]] = 1 }
        ($1 " " $2) in k { print $3, $4, $5 }'
}
ring_pixels() { pixels_at "$1" 320 218 320 262 298 240 342 240 | awk '$1 >= 228 && $2 >= 220 && $3 >= 190 && $3 <= 225 { n++ } END { print n + 0 }'; }
check "aim: the crosshair's ring shows in the look ($(ring_pixels "$aim/shot135.tga") of 4)" test "$(ring_pixels "$aim/shot135.tga")" -eq 4
middle=$(pixels_at "$aim/shot135.tga" 320 240)
check "aim: its marker in the middle is the near range's green ($middle)" \
    awk -v p="$middle" 'BEGIN { split(p, c, " "); exit !(c[1] <= 40 && c[2] >= 215 && c[3] <= 40) }'
check "aim: no crosshair once the look is left" test "$(ring_pixels "$aim/shot280.tga")" -eq 0

# Without a lock on the guard: he runs north past its posts and stands there,
# his back to it, swinging every ten frames while it comes at him from
# behind; once on the stick (the chase camera keeps its eye where it is while
# he stands), once on the keys that steer by his facing (the camera straight
# behind him). The guard standing across the eye's line does not move the
# eye: the keys' camera stays within 5 degrees of straight behind him
# (a swing round him off the guard took it 60 degrees round), and over
# every frame of either run the eye takes no step of 50 or more beyond his
# own (the largest, 49, is the stick's camera easing out to its distance as
# he sets off after the opening; a swing once jumped it 219 in a frame). A third run
# on the keys holds camera-down (slot 42) 18 frames once he stands: the
# ground held the lowered eye at his feet (16 above them, looking up at him
# past whatever stood there) for the rest of the fight; let go, it rises
# back level with him and stays up.
# Beside them a fourth run goes north-east of the posts: he runs north into
# the guard's sight, turns a little left and runs on past its posts, where it
# bites him and knocks him back north-east (near 340, 490), and he stands.
# The ground there is on the guard's network: it comes and bites again and
# again, never leaving its fight (off the network it ran back to its post
# from beside him after the first bite and stood alert, never to bite again).
past_input="0:0,0/5:0,1/10:0,1,25/12:0,1/80:0,0$(swings 101 391 10 0,0)"
keys_input="0:0,0/5:0,0,47/10:0,0,47,25/12:0,0,47/80:0,0"
run_rows "pastfight|/level Hamlet /frames 450 /input $(opening_skip "$past_input") /camera {W}/camera.txt" \
    "pastkeys|/level Hamlet /frames 450 /input $(opening_skip "$keys_input$(swings 101 391 10 0,0)") /camera {W}/camera.txt" \
    "downkeys|/level Hamlet /frames 450 /input $(opening_skip "$keys_input/95:0,0,42/113:0,0$(swings 131 391 10 0,0)") /camera {W}/camera.txt" \
    "northeast|/level Hamlet /frames 300 /input $(opening_skip "0:0,0/5:0,0,47/45:0,0/46:0,0,45/50:0,0/51:0,0,47/95:0,0")"
for run in pastfight pastkeys downkeys; do
    check "$run: the run exits 0 (status $(cat "$work/$run/status"))" test "$(cat "$work/$run/status")" -eq 0
    check "$run: the camera shows him readably all the way ($(camera_summary "$work/$run/out.txt"))" \
        camera_readable "$work/$run/out.txt" 440
done
for run in pastfight pastkeys; do
    read -r _ _ _ _ _ _ step < <(camera_summary "$work/$run/out.txt")
    check "$run: the eye's largest step of its own, every frame counted, is under 50 (${step:-none})" test "${step:-999}" -lt 50
done
# The eye's yaw round his feet against his facing (columns 4 and 6 the eye,
# 12 and 14 his feet, 15 his yaw), in degrees, over the fight, and the frames
# of it with the guard between the eye and him (column 22).
between=$(awk '$1 >= 100 && $22 == 1 { n++ } END { print n + 0 }' "$work/pastkeys/camera.txt")
off=$(awk '$1 >= 100 { d = atan2($12 - $4, $14 - $6) - $15; while (d > 3.14159265) d -= 6.28318531
    while (d < -3.14159265) d += 6.28318531; d = d < 0 ? -d : d; if (d > m) m = d } END { printf "%.1f", m * 57.29578 }' \
    "$work/pastkeys/camera.txt")
check "pastkeys: the guard across its line ($between of 350 frames), the eye stays within 5 degrees of straight behind him ($off)" \
    awk -v n="$between" -v d="$off" 'BEGIN { exit !(n >= 50 && d < 5) }'
lowest=$(awk '$1 >= 135 { h = $5 - $13; if (m == "" || h < m) m = h } END { print m + 0 }' "$work/downkeys/camera.txt")
check "downkeys: let go, the lowered eye rises off the floor and stays at least 50 above his feet (lowest $lowest)" \
    awk -v h="$lowest" 'BEGIN { exit !(h >= 50) }'
ne="$work/northeast/out.txt"
check "northeast: the run exits 0 (status $(cat "$work/northeast/status"))" test "$(cat "$work/northeast/status")" -eq 0
grep -E "^dumkin: (frame [0-9]+: (npc \"$guard\" state|player (hit by|stands))|player at)" "$ne"
fought=$(sed -n -E "s/^dumkin: frame ([0-9]+): npc \"$guard\" state Alert -> Attack$/\1/p" "$ne" | head -1)
bites=$(grep -c -E "^dumkin: frame [0-9]+: player hit by npc \"$guard\"$" "$ne")
check "northeast: the guard fights (frame ${fought:-none}) and bites him there again and again ($bites bites)" \
    test -n "$fought" -a "$bites" -ge 3
check "northeast: the guard never leaves its fight while he stands there" \
    bash -c "! grep -q -E '^dumkin: frame [0-9]+: npc \"$guard\" state Attack -> ' '$ne'"

# A scaled sample (--scale 4): every second copy of the guard joins a rival
# side, and the copies standing near each other on the apron fight without
# the player: their blows land and hurt (a goblin's blow hurts a goblin of the
# other side there, never in the plain sample), and one of them falls and is
# removed.
"$tool" sample build "$work/scaled" --scale 4 > "$work/scaled-build.txt" 2>&1
check "scaled sample: built (--scale 4)" grep -q "level scaled 4 times" "$work/scaled-build.txt"
(cd "$work/scaled" && timeout 600 "$game" /frames 270 > "$work/scaled.txt" 2> "$work/scaled.err")
check "scaled sample: the run exits 0" test $? -eq 0
grep -E '^dumkin: frame [0-9]+: npc "SampleGoblinGuard_[0-9]+" (health|removed|state)' "$work/scaled.txt"
check "scaled sample: a guard's copy is hurt by a rival's blow" \
    grep -q -E '^dumkin: frame [0-9]+: npc "SampleGoblinGuard_[0-9]+" health 20 -> 1?[0-9]$' "$work/scaled.txt"
check "scaled sample: a guard's copy falls and is removed" \
    grep -q -E '^dumkin: frame [0-9]+: npc "SampleGoblinGuard_[0-9]+" removed$' "$work/scaled.txt"

# The sample's NPC records through the game's import with the generic states:
# every state's animations there, every reference to an object of the layer.
for layer in Town Caves; do
    "$tool" npc check "Levels/Hamlet/$layer.export" > "$work/npc-$layer.txt" 2>&1
    status=$?
    cat "$work/npc-$layer.txt"
    check "npc check $layer: accepted (status $status)" test "$status" -eq 0
    check "npc check $layer: nothing lacking, nothing held back" \
        bash -c "! grep -q -E 'lacks|does not hold|held back' '$work/npc-$layer.txt'"
done

# The guard's record made to give him 1e30 hit points: the game holds them to
# 100,000 as it loads the level and says so in one line naming the layer, the
# guard and the key (as "npc check" does), and he stands with the held health.
cp Levels/Hamlet/Town.export "$work/Town.export"
set_field Levels/Hamlet/Town.export MaxHitPoints:f 1e30 "" SampleGoblinGuard
timeout 240 "$game" /frames 30 > "$work/held.txt" 2> "$work/held.err"
check "1e30 hit points: the run exits 0" test $? -eq 0
grep -F 'MaxHitPoints' "$work/held.err"
check "1e30 hit points: held, with a line naming the layer, the guard and the key" \
    grep -q -E '^NPCObject::OnImport: .*Levels/Hamlet/Town.export: NPC "SampleGoblinGuard": MaxHitPoints 1e\+30 is outside 1\.\.100000, held to 100000$' "$work/held.err"
check "1e30 hit points: no load line names an NPC NONAME" bash -c "! grep -q NONAME '$work/held.err'"
check "1e30 hit points: the guard stands with 100000" \
    grep -q -E '^dumkin: npc "SampleGoblinGuard" at .* health 100000, ' "$work/held.txt"
"$tool" npc check Levels/Hamlet/Town.export > "$work/npc-held.txt" 2>&1
check "1e30 hit points: npc check names the guard and the same line" \
    grep -q -F 'npc "SampleGoblinGuard": a value held back: MaxHitPoints 1e+30 is outside 1..100000, held to 100000' \
    "$work/npc-held.txt"
cp "$work/Town.export" Levels/Hamlet/Town.export

if [ "$fail" -ne 0 ]; then
    echo "--- output (last lines)"
    tail -30 "$work/out.txt"
    tail -20 "$work/err.txt"
fi
exit $fail
