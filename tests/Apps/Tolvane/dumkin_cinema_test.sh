#!/usr/bin/env bash
# Runs the real program headless on the sample level, which opens with its
# cinema "Hamlet Opening": watched to its end (the report's
# begin, shots, end and the globals' messages; the line, the music under it
# with no silence before the sting, and the sting heard in the recorded
# sound; captured in shot 0, no leaves filling the picture, and in shot 2,
# the whole gate in the picture as it rises, no one before it), captured in
# shot 1 (the letterbox bars and the line's subtitle, there still 1.5 s
# into the line), just after its end and
# later (the HUD's fade in from black), skipped with use in shot 0, holding
# the player still while the stick and the buttons are pressed, and ended
# by the restore of a saved state in the reloaded level (nothing starts after
# it). A copy of the level whose opening cinema has no shot ("nShots" 0)
# ends it as it begins: the globals hear of its end, its link's trigger fires
# and the player is his own at once, walking off.
# Usage: dumkin_cinema_test.sh DUMKIN DUMKIN_DATA_TOOL WORK_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/program_test_setup.sh"

# The level NoShot: the sample level with "Hamlet Opening" holding no shot
# (its count 0 through the tool's JSON form of the layer file).
cp -R "$work/data/Levels/Hamlet" "$work/data/Levels/NoShot"
"$tool" fields dump --json "$work/data/Levels/NoShot/Town.export" > "$work/noshot.json"
python3 - "$work/noshot.json" <<'PY'
import json, sys
j = json.load(open(sys.argv[1]))
n = 0
for h in j["headers"]:
    for r in h["records"]:
        if any(f["text"] == "ObjName:s" and f.get("value") == ["Hamlet Opening"] for f in r["fields"]):
            for f in r["fields"]:
                if f["text"] == "nShots:d":
                    f["value"] = [0]
                    n += 1
assert n == 1, n
json.dump(j, open(sys.argv[1], "w"))
PY
"$tool" fields build "$work/noshot.json" "$work/data/Levels/NoShot/Town.export"

# name | sound driver | switches
# The subtitle's segments run by the wall clock, so the "line" run is captured a few
# frames after the line starts, however slowly a loaded machine plays them.
# The watched run's pictures: shot 0 at frames 30-110, shot 1 at 185 (a
# second and a half into the guard's line), shot 2 at 256 (the gate
# starting to rise) and 300 (risen), and the last frame.
flight="30 50 70 90 110"
rows=("watch|disk|/frames 420 /input 0:0,0 /cues {D}/cues.txt /shots ${flight// /,},185,256,300,418 /capture {D}/s"
    "line|dummy|/frames 141 /input 0:0,0 /capture {D}/frame.tga"
    "ended|dummy|/frames 368 /input 0:0,0 /capture {D}/frame.tga"
    "skip|dummy|/frames 60 /input 0:0,0/5:0,0,3/6:0,0"
    "held|dummy|/frames 300 /input 0:0,1/10:0,1,16/12:0,1/40:-1,0,0/42:-1,0/200:0,1,16/202:0,1"
    "restore|dummy|/frames 40 /savetest /input 0:0,0/3:0,0,3/4:0,0"
    "noshot|dummy|/level NoShot /frames 70 /input 0:0,0/20:0,0,47/50:0,0")
pids=()
for row in "${rows[@]}"; do
    IFS='|' read -r name driver switches <<< "$row"
    dir="$work/$name"
    mkdir -p "$dir/cfg" "$dir/share" "$dir/run"
    chmod 700 "$dir/run"
    (cd "$work/data" && XDG_CONFIG_HOME="$dir/cfg" XDG_DATA_HOME="$dir/share" XDG_RUNTIME_DIR="$dir/run" \
        SDL_AUDIODRIVER=$driver SDL_DISKAUDIOFILE="$dir/sound.raw" \
        timeout 240 "$game" ${switches//\{D\}/$dir} > "$dir/out.txt" 2> "$dir/err.txt"
     echo $? > "$dir/status") &
    pids+=($!)
done
wait "${pids[@]}"
for row in "${rows[@]}"; do
    IFS='|' read -r name driver switches <<< "$row"
    echo "--- $name"
    grep -E '^dumkin: (cinema |frame [0-9]+: (the globals|subtitle))' "$work/$name/out.txt"
    check "$name: the run exits 0 (status $(cat "$work/$name/status"))" test "$(cat "$work/$name/status")" -eq 0
done
out() { cat "$work/$1/out.txt"; }
at() { # RUN EVENT: the level frame of the cinema's first EVENT ("begin", "shot 1", "end")
    out "$1" | sed -n -E "s/^dumkin: cinema \"Hamlet Opening\" $2 at level frame ([0-9]+)$/\1/p" | head -1
}
frame_of() { out "$1" | grep -m1 -F "$2" | sed -E 's/^dumkin: frame ([0-9]+):.*/\1/'; }

# Watched: it begins as the level opens, plays its three shots in order (a
# tenth of a second's fade in, then four seconds each) and ends; the globals
# object hears of its begin, the AI message of its last shot and its end.
begin=$(at watch begin) s0=$(at watch "shot 0") s1=$(at watch "shot 1") s2=$(at watch "shot 2") end=$(at watch end)
check "it begins with the level (frame ${begin:-none})" test "${begin:-9}" -le 1
check "shots 0, 1 and 2 at ${s0:-?}, ${s1:-?}, ${s2:-?}, the end at ${end:-?}" \
    test -n "$s0" -a -n "$s1" -a -n "$s2" -a -n "$end" -a "${s0:-0}" -le 4 \
    -a $(( ${s1:-0} - ${s0:-0} )) -ge 115 -a $(( ${s1:-0} - ${s0:-0} )) -le 125 \
    -a $(( ${s2:-0} - ${s1:-0} )) -ge 115 -a $(( ${s2:-0} - ${s1:-0} )) -le 125 -a "${end:-0}" -gt "${s2:-0}"
check "nothing skipped it" test -z "$(at watch skip)"
check "the globals got its begin" test -n "$(frame_of watch 'the globals got "Cinema Begins" from "Hamlet Opening"')"
opening=$(frame_of watch 'the globals got "Cinema Action" "OpeningDone"')
finished=$(frame_of watch 'the globals got "Cinema Finished" from "Hamlet Opening"')
check "the globals got \"OpeningDone\" in shot 2 (frame ${opening:-none})" \
    test -n "$opening" -a "${opening:-0}" -gt "${s2:-0}" -a "${opening:-0}" -lt "${end:-0}"
check "the globals got its end (frame ${finished:-none})" test -n "$finished" -a "${finished:-0}" -ge "${end:-0}"
# The opening's AI message fires its trigger's link once, watched or skipped;
# held, and with the cinema's end, the player answers the guard half a
# second after it ends (before he can reach a fight or a talk), his line's
# subtitle showing.
for run in watch skip; do
    check "$run: the link of \"OpeningDone\" is reported once" \
        test "$(grep -c -E '^dumkin: frame [0-9]+: AITrigger: OpeningDone triggered \(Link#[0-9]+\)$' "$work/$run/out.txt")" -eq 1
    reply=$(frame_of "$run" 'subtitle "WEMBLE_OPENING_REPLY" shows "We will see about that.')
    ended=$(at "$run" end)
    check "$run: his answer comes half a second after the end (frames ${ended:-none}, ${reply:-none})" \
        test -n "$reply" -a -n "$ended" -a "${reply:-0}" -ge $(( ${ended:-0} + 10 )) -a "${reply:-0}" -le $(( ${ended:-0} + 25 ))
done
said=$(frame_of watch 'subtitle "HAMLET_OPENING_LINE" shows "Halt, stranger! Nobody passes the hamlet gate unseen.<5>"')
check "the guard's line and its subtitle in shot 1 (frame ${said:-none})" \
    test -n "$said" -a "${said:-0}" -gt "${s1:-0}" -a "${said:-0}" -lt "${s2:-0}"
check "the line is played" grep -q -E ' Play HAMLET_OPENING_LINE$' "$work/watch/cues.txt"
check "the sting is played" grep -q -E ' Play Hamlet_Victory$' "$work/watch/cues.txt"

# The recording (the mixer's position at each level frame maps frames to it):
# the line's tone (about 150 Hz) in the second after it starts against the
# second before the shot; the sting's root (392 Hz) in the second after its
# sync point against the second before.
read -r line_before line_after sting_before sting_after line_loud sting_loud < <(python3 \
    "$(dirname "${BASH_SOURCE[0]}")/tone_levels.py" \
    "$work/watch" "$(( ${s1:-1} - 30 )):${s1:-1}:150" "$(( ${said:-1} + 2 )):$(( ${said:-1} + 32 )):150" \
    "$(( ${opening:-1} - 30 )):${opening:-1}:392" "$(( ${opening:-1} + 2 )):$(( ${opening:-1} + 32 )):392" \
    "$(( ${said:-1} + 2 )):$(( ${said:-1} + 32 )):0" "$(( ${opening:-1} + 2 )):$(( ${opening:-1} + 32 )):0")
check "the line is heard (150 Hz: ${line_before:-?} before the shot, ${line_after:-?} after the line starts)" \
    python3 -c "import sys; sys.exit(not ${line_after:-0} >= 4 * max(${line_before:-1}, 1))"
check "the sting is heard (392 Hz: ${sting_before:-?} before, ${sting_after:-?} after)" \
    python3 -c "import sys; sys.exit(not ${sting_after:-0} >= 4 * max(${sting_before:-1}, 1))"
# Heard as a sting, not under the scene: the whole mix in its first second
# is within 6 dB of the mix in the guard line's first second (the stinger at
# the pads' level lay some 14 dB under it).
check "the sting is near the line's loudness (everything heard: ${line_loud:-?} in the line, ${sting_loud:-?} in the sting)" \
    python3 -c "import sys; sys.exit(not 2 * ${sting_loud:-0} >= ${line_loud:-1} > 100)"
# The music never falls silent before the sting (the level's own music gives
# way to silence five seconds in, the guard being near): its root (220 Hz) in
# every half second from the line to the sting keeps at least a third of its
# level over the flight of shot 0.
windows=()
for ((f = ${said:-1}; f + 15 <= ${opening:-0}; f += 15)); do windows+=("$f:$((f + 15)):220"); done
said_windows=${#windows[@]}
[ "$said_windows" -gt 0 ] || windows=("1:2:220")
read -r flight_level music < <(python3 "$(dirname "${BASH_SOURCE[0]}")/tone_levels.py" "$work/watch" \
    "$(( ${s0:-1} + 30 )):${s1:-1}:220" "${windows[@]}" | awk '{ m = $2; for (i = 3; i <= NF; i++) if ($i < m) m = $i; print $1, m }')
check "no silence before the sting (220 Hz: ${flight_level:-?} in shot 0, at least ${music:-?} in each half second from the line to the sting)" \
    python3 -c "import sys; sys.exit(not (${said_windows} >= 6 and ${music:-0} * 3 >= ${flight_level:-1} > 20))"

# Frames (640 x 480, top-left origin as the game writes them): the share of
# dark pixels on rows Y0..Y1, the mean brightness, and how far bright (text)
# pixels reach on rows Y0..Y1; then, in the picture between the letterbox
# bars (every other pixel of every other row), the share of leaf green (the
# tree's leaves), the gate's orange panel, its box, how much of its box it
# fills and the share of near white (a face or shirt before it) in its box.
tga() { # FILE: "DARK_TOP DARK_PICTURE DARK_BOTTOM MEAN TEXT_LEFT TEXT_RIGHT LEAF% GATE X0 Y0 X1 Y1 FILL% WHITE% TOP BOTTOM WIDTH"
    python3 - "$1" <<'PY'
import sys
d = open(sys.argv[1], 'rb').read()
w, h = d[12] | d[13] << 8, d[14] | d[15] << 8
bp = d[16] // 8
top = d[17] & 0x20
def px(x, y):
    row = y if top else h - 1 - y
    o = 18 + d[0] + (row * w + x) * bp
    return d[o + 2], d[o + 1], d[o]
def dark(y0, y1):
    n = [max(px(x, y)) <= 12 for y in range(y0, y1, 3) for x in range(0, w, 3)]
    return 100 * sum(n) // len(n)
mean = sum(sum(px(x, y)) / 3 for y in range(0, h, 4) for x in range(0, w, 4)) / ((h // 4) * (w // 4))
cols = [x for x in range(w) if any(min(px(x, y)) >= 200 for y in range(415, 450))] or [0]
rows = [y for y in range(h) if 2 * sum(max(px(x, y)) > 12 for x in range(0, w, 8)) > len(range(0, w, 8))] or [0, h - 1]
y0, y1 = rows[0], rows[-1]
cells = [(x, y) for y in range(y0, y1 + 1, 2) for x in range(0, w, 2)]
leaf = sum(1 for x, y in cells if (lambda r, g, b: g >= 90 and g >= r + 50 and g >= b + 60)(*px(x, y)))
gate = [(x, y) for x, y in cells if (lambda r, g, b: r >= 170 and 110 <= g <= 200 and b <= 120 and r - b >= 90)(*px(x, y))]
if gate:
    gx0, gy0 = min(x for x, y in gate), min(y for x, y in gate)
    gx1, gy1 = max(x for x, y in gate), max(y for x, y in gate)
else:
    gx0 = gy0 = gx1 = gy1 = 0
box = [(x, y) for x, y in cells if gx0 <= x <= gx1 and gy0 <= y <= gy1]
white = sum(1 for x, y in box if min(px(x, y)) >= 190)
print(dark(0, 20), dark(150, 330), dark(460, 480), int(mean), min(cols), max(cols), 100 * leaf // len(cells), len(gate),
      gx0, gy0, gx1, gy1, 100 * len(gate) // max(len(box), 1), 100 * white // max(len(box), 1), y0, y1, w)
PY
}
read -r top picture bottom mean left right _ < <(tga "$work/line/frame.tga")
check "shot 1: the letterbox bars (dark: ${top:-?}% at the top, ${bottom:-?}% at the bottom, ${picture:-?}% between)" \
    test "${top:-0}" -ge 95 -a "${bottom:-0}" -ge 95 -a "${picture:-100}" -le 30
check "shot 1: the line's subtitle on the bottom bar (text from x ${left:-?} to ${right:-?})" \
    test "${left:-999}" -lt 200 -a "${right:-0}" -gt 440
# The guard's taunt grunts (its own subtitle) just before his line: the
# grunt's end, under the line, leaves the line's subtitle on for its time
# (it ended the line's at once, a few frames after it showed).
read -r top picture bottom mean left right _ < <(tga "$work/watch/s185.tga")
check "shot 1: the line's subtitle still shows 1.5 s on (text from x ${left:-?} to ${right:-?})" \
    test "${left:-999}" -lt 200 -a "${right:-0}" -gt 440
read -r top picture bottom ended_mean left right _ < <(tga "$work/ended/frame.tga")
read -r top picture bottom later_mean left right _ < <(tga "$work/watch/s418.tga")
check "after it the HUD fades in from black (mean brightness ${ended_mean:-?} just after, ${later_mean:-?} later)" \
    test "${ended_mean:-999}" -lt 30 -a "${later_mean:-0}" -gt $(( ${ended_mean:-999} + 40 ))
check "later: no letterbox bars (${top:-?}% dark at the top)" test "${top:-100}" -le 50

# Shot 0 flies over the hamlet clear of the tree: leaves never fill a tenth
# of the picture (flying through the crown they filled half of it).
for f in $flight; do
    read -r _ _ _ _ _ _ leaf _ < <(tga "$work/watch/s$f.tga")
    check "shot 0, frame $f: no leaves filling the picture (${leaf:-?}% leaf green)" test "${leaf:-100}" -lt 10
done
# Shot 2 shows the gate: as it starts to rise and at the top of its rise its
# panel lies whole in the picture (its box clear of the bars and the sides,
# the panel filling at least 70% of its box), no one stands before it (no
# near white in its box), and it is seen to rise.
for f in 256 300; do
    read -r _ _ _ _ _ _ _ gate x0 y0 x1 y1 fill white ptop pbottom w < <(tga "$work/watch/s$f.tga")
    eval "gate_top_$f=\${y0:-0}"
    check "shot 2, frame $f: the whole gate in the picture (${gate:-?} samples, box ${x0:-?},${y0:-?} to ${x1:-?},${y1:-?} between rows ${ptop:-?} and ${pbottom:-?}, filled ${fill:-?}%)" \
        test "${gate:-0}" -ge 2000 -a "${x0:-0}" -gt 2 -a "${x1:-999}" -lt $(( ${w:-0} - 3 )) \
        -a "${y0:-0}" -gt $(( ${ptop:-999} + 2 )) -a "${y1:-999}" -lt $(( ${pbottom:-0} - 2 )) -a "${fill:-0}" -ge 70
    check "shot 2, frame $f: no one before the gate (${white:-?}% near white in its box)" test "${white:-100}" -le 2
done
check "shot 2: the gate rises in the picture (its top at row ${gate_top_256:-?}, then ${gate_top_300:-?})" \
    test "${gate_top_300:-0}" -gt 0 -a "${gate_top_300:-999}" -le $(( ${gate_top_256:-0} - 40 ))

# Skipped: use pressed at frame 5 ends it there (no shot 1); its actions
# jump to their ends, the player stands at his start.
check "use in shot 0 skips it at frame 5" test "$(at skip skip)" = 5 -a -n "$(at skip end)" -a -z "$(at skip "shot 1")"
check "skipped: the globals got its end" test -n "$(frame_of skip 'the globals got "Cinema Finished" from "Hamlet Opening"')"
check "skipped: the player stands at his start" grep -q -E '^dumkin: player at -?0\.[0-9] 1\.1 -300\.0 in STATE_IDLE' "$work/skip/out.txt"
# The cinema holds the player while it runs: the stick held forward and
# sideways, jump and the lock pressed (frames 0 to 300, all inside it)
# neither move him nor lock on.
check "held: the player stays at his start" grep -q -E '^dumkin: player at -?0\.[0-9] 1\.1 -300\.0 in ' "$work/held/out.txt"
check "held: no lock" test -z "$(out held | grep -E '^dumkin: frame [0-9]+: lock on ')"

# The save test: use skips the opening before the save, so the state saved
# holds it done. In the reloaded level it begins with the level's load; the
# restore of the saved state ends it, keeps it done, and it does not begin
# again.
reloaded=$(out restore | sed -n '/^dumkin: level "Hamlet" loaded/=' | sed -n 2p)
check "the level was loaded again and its state restored" \
    test -n "$reloaded" -a -n "$(out restore | grep -F 'save test: save yes, thumbnail yes, reloaded yes, restored yes')"
after=$(out restore | sed -n "${reloaded:-1},\$p" | grep -E '^dumkin: cinema "Hamlet Opening" (begin|end)' | sed -E 's/ at level frame [0-9]+$//; s/^dumkin: cinema "Hamlet Opening" //' | tr '\n' ' ')
all=$(out restore | grep -E '^dumkin: cinema "Hamlet Opening" (begin|end)' | sed -E 's/ at level frame [0-9]+$//; s/^dumkin: cinema "Hamlet Opening" //' | tr '\n' ' ')
check "skipped, then begun with the reloaded level (begins and ends: ${all:-none})" test "$all" = "begin end begin end "
check "the restore ended it, kept done, and it never began again (after the reload: ${after:-nothing})" test "$after" = "end "

# No shot: it ends in the frame it begins; the globals hear its end and the
# link's "Cinema Finished" trigger fires; the player, handed back, runs off
# his start (frames 20 to 50) and stands idle, not held listening.
check "no shot: it ends as it begins (frames $(at noshot begin), $(at noshot end))" \
    test -n "$(at noshot begin)" -a "$(at noshot end)" = "$(at noshot begin)"
check "no shot: a line names it" \
    grep -q -F 'cinema::OnImport: "Hamlet Opening" has no shot: it plays nothing and ends as it starts' "$work/noshot/err.txt"
check "no shot: the globals got its end" \
    test -n "$(frame_of noshot 'the globals got "Cinema Finished" from "Hamlet Opening"')"
check "no shot: its end fires the link's trigger" \
    grep -q -E '^dumkin: frame [0-9]+: AITrigger: OpeningOver triggered \(Link#7\)$' "$work/noshot/out.txt"
check "no shot: the player stands idle at the end" grep -q -E '^dumkin: player at .* in STATE_IDLE after' "$work/noshot/out.txt"
check "no shot: the player ran off his start" \
    bash -c "grep -q -E '^dumkin: player at ' '$work/noshot/out.txt' && ! grep -q -E '^dumkin: player at -?0\.[0-9] 1\.1 -300\.0 ' '$work/noshot/out.txt'"

if [ "$fail" -ne 0 ]; then
    for name in watch line skip restore noshot; do
        echo "--- $name (last lines)"
        tail -15 "$work/$name/out.txt"
        tail -5 "$work/$name/err.txt"
    done
fi
exit $fail
